#include "toolkit/qt/qt_button.h"

#include <QKeyEvent>

#include "toolkit/form.h"
#include "toolkit/qt/qt_fonts.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/qt/qt_window.h"

namespace qtk {

// Outside a dialog a QPushButton leaves Return and Enter alone. They press it
// at once, as a dialog's default button is pressed; a key held down presses
// nothing more, or it would go on to the buttons that the press brings up.
// Arrows stay on the button: Qt would move the focus on as Tab does, to the
// board's grid while 憶えた！ waits for Return.
void ButtonWidget::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      e->accept();
      if (!e->isAutoRepeat()) click();
      return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      e->ignore();
      return;
    default:
      QPushButton::keyPressEvent(e);
  }
}

Button::Button(Window& owner, const std::string& name)
    : Control(owner, name, new ButtonWidget(owner.client())), font_(owner.design().font) {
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

// A window gives the focus to its first control that takes it when it is
// activated; the board's button is hidden then and shown later, so it takes
// the focus itself where no control has it, and Return reaches it.
void Button::set_visible(bool visible) {
  Control::set_visible(visible);
  if (visible && !w().window()->focusWidget()) w().setFocus(Qt::OtherFocusReason);
}

void Button::set_font(const tk::Font& f) {
  font_ = f;
  tk::Font resolved = f;
  if (resolved.face.empty()) resolved.face = owner_.design().font.face;
  w().setFont(to_qfont(resolved));
}

}  // namespace qtk
