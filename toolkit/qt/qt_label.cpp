#include "toolkit/qt/qt_label.h"

#include <QMouseEvent>

#include "toolkit/form.h"
#include "toolkit/qt/qt_fonts.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/qt/qt_window.h"

namespace qtk {

void LabelWidget::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton || !window()->windowHandle()) return;
  watched_ = window()->windowHandle();
  watched_->installEventFilter(this);
}

// The window's filter below decides; the label only keeps the release from
// reaching the window behind it.
void LabelWidget::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

// A click as a push button takes it, the left button released over the place
// where it was pressed, whether the label is still shown there or not.
bool LabelWidget::eventFilter(QObject* watched, QEvent* e) {
  if (watched != watched_ || e->type() != QEvent::MouseButtonRelease) return false;
  const auto* m = static_cast<QMouseEvent*>(e);
  if (m->button() != Qt::LeftButton) return false;
  watched_->removeEventFilter(this);
  watched_ = nullptr;
  // The window's coordinates are those of its top-level widget.
  const QPoint at = mapFrom(window(), m->position().toPoint());
  if (rect().contains(at) && clicked) clicked();
  return false;
}

Label::Label(Window& owner, const std::string& name)
    : Control(owner, name, new LabelWidget(owner.client())), font_(owner.design().font) {
  w().setTextFormat(Qt::PlainText);
  w().setWordWrap(true);
  w().setAlignment(Qt::AlignLeft | Qt::AlignTop);
  w().clicked = [this] {
    tk::Lifecycle::input(owner_, [this] {
      if (on_click) on_click();
    });
  };
}

void Label::set_caption(const std::string& text) {
  caption_ = text;
  w().setText(with_line_breaks(text));
}

void Label::set_fore_color(tk::Color c) {
  fore_ = c;
  QPalette p = w().palette();
  p.setColor(QPalette::WindowText, to_qt(c));
  w().setPalette(p);
}

void Label::set_font(const tk::Font& f) {
  font_ = f;
  w().setFont(to_qfont(f));
}

void Label::set_boxed(bool boxed) {
  w().setFrameStyle(boxed ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
  w().setLineWidth(1);
  w().setAutoFillBackground(boxed);
  if (boxed) {
    QPalette p = w().palette();
    p.setColor(QPalette::Window, to_qt(tk::system_color(tk::SysColor::button_face)));
    w().setPalette(p);
  }
}

}  // namespace qtk
