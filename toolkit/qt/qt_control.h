// What every control of the Qt binding shares: a child widget of its window's
// client area, placed in device-independent pixels.
#pragma once

#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>

#include "toolkit/qt/qt_text.h"
#include "toolkit/toolkit.h"

namespace qtk {

class Window;

// A click as a push button takes it: the left button pressed, then released
// over the same widget.
class ClickTracker {
 public:
  void press(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
  }
  bool release(QMouseEvent* e, const QWidget& over) {
    const bool click =
        pressed_ && e->button() == Qt::LeftButton && over.rect().contains(e->position().toPoint());
    pressed_ = false;
    e->accept();
    return click;
  }

 private:
  bool pressed_ = false;
};

// The Qt widget behind a toolkit object, for the binding and its tests.
class HasWidget {
 public:
  virtual ~HasWidget() = default;
  virtual QWidget* widget() const = 0;
};

template <class Base, class W>
class Control : public Base, public HasWidget {
 public:
  // Takes the widget, already a child of the window's client area.
  Control(Window& owner, const std::string& name, W* widget)
      : Base(name), owner_(owner), w_(widget) {
    w_->setGeometry(0, 0, 0, 0);
    w_->show();  // shown with the window unless hidden
  }
  void move(int left, int top) override { move(left, top, rect_.width, rect_.height); }
  void move(int left, int top, int width, int height) override {
    rect_ = {left, top, width, height};
    w_->setGeometry(left, top, std::max(0, width), std::max(0, height));
    resized();
  }
  tk::Rect geometry() const override { return rect_; }
  void set_visible(bool visible) override { w_->setVisible(visible); }
  bool visible() const override { return !w_->isHidden(); }
  void set_focus() override {
    if (w_->focusPolicy() == Qt::NoFocus) w_->setFocusPolicy(Qt::StrongFocus);
    w_->setFocus(Qt::OtherFocusReason);
  }
  bool has_focus() const override { return w_->hasFocus(); }
  QWidget* widget() const override { return w_.get(); }
  Window& owner() const { return owner_; }

 protected:
  virtual void resized() {}
  W& w() const { return *w_; }
  // Qt tells readers of a new name itself.
  void accessible_changed(int part, tk::Told what) override {
    if (part < 0 && what == tk::Told::name) w_->setAccessibleName(to_qt(this->accessible_name()));
  }

  Window& owner_;
  tk::Rect rect_;

 private:
  std::unique_ptr<W> w_;
};

}  // namespace qtk
