#include "toolkit/qt/qt_picture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <utility>

#include "toolkit/form.h"
#include "toolkit/qt/qt_fonts.h"
#include "toolkit/qt/qt_images.h"
#include "toolkit/qt/qt_keys.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/qt/qt_window.h"

namespace qtk {

PictureWidget::PictureWidget(Picture& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureWidget::paintEvent(QPaintEvent*) {
  owner_.follow_ratio();
  QPainter p(this);
  const int b = tk::border_width(owner_.border());
  // Strips, not a pen, so that each line stays one logical pixel wide and
  // covers every device pixel of it at any ratio: qDrawWinPanel's pen lines
  // leave some unpainted at 200 %, and they show whatever was there before.
  const int w = width(), h = height();
  if (owner_.border() == tk::Border::flat) {
    for (const QRect r :
         {QRect(0, 0, w, 1), QRect(0, h - 1, w, 1), QRect(0, 0, 1, h), QRect(w - 1, 0, 1, h)})
      p.fillRect(r, Qt::black);
  } else if (owner_.border() == tk::Border::sunken) {
    // A client edge: dark over light outside, the shadow over the midlight
    // inside; the bottom and right strips go over the corners.
    const QPalette& pal = palette();
    const std::pair<QRect, QPalette::ColorRole> strips[] = {
        {QRect(0, 0, w - 1, 1), QPalette::Dark},
        {QRect(0, 0, 1, h - 1), QPalette::Dark},
        {QRect(0, h - 1, w, 1), QPalette::Light},
        {QRect(w - 1, 0, 1, h), QPalette::Light},
        {QRect(1, 1, w - 3, 1), QPalette::Shadow},
        {QRect(1, 1, 1, h - 3), QPalette::Shadow},
        {QRect(1, h - 2, w - 2, 1), QPalette::Midlight},
        {QRect(w - 2, 1, 1, h - 2), QPalette::Midlight},
    };
    for (const auto& [r, role] : strips) p.fillRect(r, pal.color(role));
  }
  const Canvas& c = owner_.canvas();
  if (c.blank())
    p.fillRect(QRect(b, b, c.width(), c.height()), to_qt(c.background()));
  else
    p.drawImage(QPointF(b, b), c.image());
  if (owner_.focus_mark_shown()) {
    // Over the image, never into it: a broad ring in the selection colour,
    // then a white and a black one inside it, so that the mark stands out on
    // every colour the drawing may have under it, black frames included.
    const tk::Rect m = owner_.focus_mark();
    const QRect outer(b + m.left, b + m.top, m.width, m.height);
    const auto ring = [&p](QRect r, int width, const QColor& colour) {
      p.fillRect(QRect(r.left(), r.top(), r.width(), width), colour);
      p.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), colour);
      p.fillRect(QRect(r.left(), r.top(), width, r.height()), colour);
      p.fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), colour);
    };
    ring(outer, 3, palette().color(QPalette::Active, QPalette::Highlight));
    ring(outer.adjusted(3, 3, -3, -3), 1, Qt::white);
    ring(outer.adjusted(4, 4, -4, -4), 1, Qt::black);
  }
}

void PictureWidget::keyPressEvent(QKeyEvent* e) {
  const std::optional<KeyCode> k = key_code(*e);
  if (k) owner_.key_pressed(k->shift);
  if (!hand_key(*e, k, owner_.owner(), owner_.on_key_down)) QWidget::keyPressEvent(e);
}

// The focus arriving shows no mark, whatever its reason: Qt moves the focus
// "by Tab" itself when the focused button is hidden after a click.
void PictureWidget::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
  // After Qt has told readers of the area itself, or they settle on the area
  // and never say the part that has the focus.
  QTimer::singleShot(0, this, [this] {
    if (owner_.focus_part() >= 0) tell_readers(*this, owner_.focus_part(), tk::Told::focus);
  });
}

void PictureWidget::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

void PictureWidget::mousePressEvent(QMouseEvent* e) {
  e->accept();
  owner_.mouse_pressed();
  owner_.mouse_down(e->button(), e->modifiers(), e->position());
}

Picture::Picture(Window& owner, const std::string& name)
    : Control(owner, name, new PictureWidget(*this, owner.client())) {
  resize_canvas(w().devicePixelRatioF());
}

void Picture::resize_canvas(double ratio) {
  const int b = tk::border_width(border_);
  canvas_.resize(rect_.width - 2 * b, rect_.height - 2 * b, ratio, background_);
}

void Picture::resized() {
  resize_canvas(canvas_.ratio());
  w().update();
}

void Picture::follow_ratio() {
  if (w().devicePixelRatioF() != canvas_.ratio()) resize_canvas(w().devicePixelRatioF());
}

void Picture::set_border(tk::Border b) {
  border_ = b;
  resized();
}

void Picture::set_image(const std::string& name) {
  image_name_ = name;
  image_ = named_image(name);
  canvas_.draw_image(image_);
  w().update();
}

void Picture::clear() {
  canvas_.clear(background_);
  canvas_.draw_image(image_);  // the image is the ground that clearing returns to
  w().update();
}

// Only what a drawing changed is painted again: a press on the board fills
// one cell, and repainting the whole area made every press wait for it.
void Picture::damage(tk::Point a, tk::Point b) {
  const int border = tk::border_width(border_);
  w().update(Canvas::touched(a, b).translated(border, border));
}

void Picture::draw_line(tk::Point a, tk::Point b, tk::Color c) {
  canvas_.line(a, b, c);
  damage(a, b);
}

void Picture::draw_box(tk::Point a, tk::Point b, tk::Color c) {
  canvas_.box(a, b, c);
  damage(a, b);
}

void Picture::draw_fill(tk::Point a, tk::Point b, tk::Color c) {
  canvas_.fill(a, b, c);
  damage(a, b);
}

void Picture::draw_text(tk::Point at, const std::string& text, const tk::Font& f, tk::Color c) {
  canvas_.text(at, text, f, c);
  w().update();
}

void Picture::focus_mark_changed() { w().update(); }

void Picture::accessible_changed(int part, tk::Told what) {
  // A table of cells is in the Tab order from the start, so that readers
  // reach its cells whatever phase the game is in.
  if (parts() == tk::Picture::Parts::table && w().focusPolicy() == Qt::NoFocus)
    w().setFocusPolicy(Qt::StrongFocus);
  if (part < 0 && what == tk::Told::name)
    Control::accessible_changed(part, what);
  else
    tell_readers(w(), part, what);
}

namespace {

std::int16_t button_code(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return 1;
    case Qt::RightButton:
      return 2;
    case Qt::MiddleButton:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

// Positions stay unrounded: fractional at 150 %, and the game rounds them itself.
void Picture::mouse_down(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPointF at) {
  const double b = tk::border_width(border_);
  const auto x = static_cast<float>(at.x() - b), y = static_cast<float>(at.y() - b);
  const std::int16_t code = button_code(button), shift = shift_bits(mods);
  tk::Lifecycle::input(owner_, [this, code, shift, x, y] {
    if (on_mouse_down) on_mouse_down(code, shift, x, y);
  });
}

}  // namespace qtk
