// A push button: a QPushButton, whose "&" mnemonics Qt handles itself, and
// which Return and Enter press when it has the focus, as Space does.
#pragma once

#include <QPushButton>

#include "toolkit/qt/qt_control.h"

namespace qtk {

class ButtonWidget : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

class Button : public Control<tk::Button, ButtonWidget> {
 public:
  Button(Window& owner, const std::string& name);
  void set_caption(const std::string& text) override;
  std::string caption() const override { return caption_; }
  void set_font(const tk::Font& f) override;
  tk::Font font() const override { return font_; }
  void set_visible(bool visible) override;

 private:
  std::string caption_;
  tk::Font font_;
};

}  // namespace qtk
