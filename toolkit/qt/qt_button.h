// A push button: a QPushButton, whose "&" mnemonics Qt handles itself.
#pragma once

#include <QPushButton>

#include "toolkit/qt/qt_control.h"

namespace qtk {

class Button : public Control<tk::Button, QPushButton> {
 public:
  Button(Window& owner, const std::string& name);
  void set_caption(const std::string& text) override;
  std::string caption() const override { return caption_; }
  void set_font(const tk::Font& f) override;
  tk::Font font() const override { return font_; }

 private:
  std::string caption_;
  tk::Font font_;
};

}  // namespace qtk
