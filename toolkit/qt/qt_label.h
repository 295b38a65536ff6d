// A label: a plain-text QLabel, word-wrapped at its width, that reports clicks.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QWindow>
#include <functional>

#include "toolkit/qt/qt_control.h"

namespace qtk {

// A QLabel that takes its clicks instead of passing them to the window. The
// release is watched on the window: Qt drops it when the label was hidden
// after the press (a blink), and the click would be lost.
//
// A plain label can also be hidden by painting: it stays a shown widget but
// paints nothing, lets the mouse through to the window and tells screen
// readers it is hidden. A blink hides and shows its label twice a second,
// and each QWidget::show costs a round trip to the X server (Qt asks where
// the pointer is, for enter and leave events) and two timers.
class LabelWidget : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> clicked;
  void set_painted(bool painted);
  bool painted() const { return painted_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPointer<QWindow> watched_;  // the window whose next release ends the press
  bool painted_ = true;
};

class Label : public Control<tk::Label, LabelWidget> {
 public:
  Label(Window& owner, const std::string& name);
  void set_caption(const std::string& text) override;
  std::string caption() const override { return caption_; }
  void set_fore_color(tk::Color c) override;
  tk::Color fore_color() const override { return fore_; }
  void set_font(const tk::Font& f) override;
  tk::Font font() const override { return font_; }
  void set_boxed(bool boxed) override;
  void set_visible(bool visible) override;
  bool visible() const override;
  void set_focus() override;

 private:
  // Hidden by painting only while nothing shows or reaches a hidden widget
  // that a painted one would still have: a fill, the keyboard focus.
  bool plain() const;
  void hidden_as_widget();
  bool boxed_ = false;
  std::string caption_;
  tk::Color fore_;
  tk::Font font_;
};

}  // namespace qtk
