#include "toolkit/qt/qt_label.h"

#include <QAccessible>
#include <QMouseEvent>

#include "toolkit/form.h"
#include "toolkit/qt/qt_fonts.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/qt/qt_window.h"

namespace qtk {

void LabelWidget::set_painted(bool painted) {
  if (painted == painted_) return;
  painted_ = painted;
  setAttribute(Qt::WA_TransparentForMouseEvents, !painted);
  update();
  if (!isVisible()) return;
  // What showing and hiding the widget would tell readers.
  QAccessibleEvent told(this, painted ? QAccessible::ObjectShow : QAccessible::ObjectHide);
  QAccessible::updateAccessibility(&told);
}

void LabelWidget::paintEvent(QPaintEvent* e) {
  if (painted_) QLabel::paintEvent(e);
}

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
  if (boxed) hidden_as_widget();
  boxed_ = boxed;
  w().setFrameStyle(boxed ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
  w().setLineWidth(1);
  w().setAutoFillBackground(boxed);
  if (boxed) {
    QPalette p = w().palette();
    p.setColor(QPalette::Window, to_qt(tk::system_color(tk::SysColor::button_face)));
    w().setPalette(p);
  }
}

bool Label::plain() const { return !boxed_ && widget()->focusPolicy() == Qt::NoFocus; }

void Label::hidden_as_widget() {
  if (w().painted()) return;
  widget()->setVisible(false);
  w().set_painted(true);
}

void Label::set_visible(bool visible) {
  if (!plain()) {
    Control::set_visible(visible);
    return;
  }
  w().set_painted(visible);
  if (visible && widget()->isHidden()) widget()->setVisible(true);
}

bool Label::visible() const { return w().painted() && Control::visible(); }

void Label::set_focus() {
  hidden_as_widget();
  Control::set_focus();
}

}  // namespace qtk
