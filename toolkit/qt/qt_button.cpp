#include "toolkit/qt/qt_button.h"

#include "toolkit/form.h"
#include "toolkit/qt/qt_fonts.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/qt/qt_window.h"

namespace qtk {

Button::Button(Window& owner, const std::string& name)
    : Control(owner, name, new QPushButton(owner.client())), font_(owner.design().font) {
  QObject::connect(&w(), &QPushButton::clicked, &w(), [this] {
    tk::Lifecycle::input(owner_, [this] {
      if (on_click) on_click();
    });
  });
}

void Button::set_caption(const std::string& text) {
  caption_ = text;
  w().setText(to_qt(text));
}

void Button::set_font(const tk::Font& f) {
  font_ = f;
  tk::Font resolved = f;
  if (resolved.face.empty()) resolved.face = owner_.design().font.face;
  w().setFont(to_qfont(resolved));
}

}  // namespace qtk
