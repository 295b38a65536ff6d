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
class LabelWidget : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> clicked;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPointer<QWindow> watched_;  // the window whose next release ends the press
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

 private:
  std::string caption_;
  tk::Color fore_;
  tk::Font font_;
};

}  // namespace qtk
