#include "toolkit/qt/qt_picture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <utility>

#include "toolkit/form.h"
#include "toolkit/qt/qt_fonts.h"
#include "toolkit/qt/qt_images.h"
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

std::optional<KeyCode> key_code(const QKeyEvent& e) {
  const Qt::KeyboardModifiers m = e.modifiers();
  const auto shift = static_cast<std::int16_t>((m & Qt::ShiftModifier ? tk::vbShiftMask : 0) |
                                               (m & Qt::ControlModifier ? tk::vbCtrlMask : 0) |
                                               (m & Qt::AltModifier ? tk::vbAltMask : 0));
  const int key = e.key();
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return KeyCode{static_cast<std::int16_t>(tk::vbKey0 + (key - Qt::Key_0)), shift};
  std::int16_t code = 0;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      code = tk::vbKeyReturn;
      break;
    case Qt::Key_Space:
      code = tk::vbKeySpace;
      break;
    case Qt::Key_Left:
      code = tk::vbKeyLeft;
      break;
    case Qt::Key_Up:
      code = tk::vbKeyUp;
      break;
    case Qt::Key_Right:
      code = tk::vbKeyRight;
      break;
    case Qt::Key_Down:
      code = tk::vbKeyDown;
      break;
    default:
      return std::nullopt;
  }
  // A press acts once however long the key is held, as on a button: held
  // longer, it would go on to whatever the press brought up.
  if ((code == tk::vbKeyReturn || code == tk::vbKeySpace) && e.isAutoRepeat()) return KeyCode{0, 0};
  return KeyCode{code, shift};
}

bool hand_key(QKeyEvent& e, const std::optional<KeyCode>& k, tk::Window& window,
              const tk::KeyDown& handler) {
  if (!k || !handler) return false;
  e.accept();
  if (k->code == 0) return true;
  tk::Lifecycle::input(window, [&handler, k] {
    if (handler) handler(k->code, k->shift);
  });
  return true;
}

void PictureWidget::keyPressEvent(QKeyEvent* e) {
  const std::optional<KeyCode> k = key_code(*e);
  // Alt alone, on its way to a button's mnemonic, is no play on the area.
  if (k && !(k->shift & (tk::vbAltMask | tk::vbCtrlMask))) owner_.set_keyed(true);
  if (!hand_key(*e, k, owner_.owner(), owner_.on_key_down)) QWidget::keyPressEvent(e);
}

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
  owner_.set_keyed(false);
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

bool Picture::focus_mark_shown() const {
  const tk::Rect m = focus_mark();
  return m.width > 0 && m.height > 0 && keyed_ && w().hasFocus();
}

// A mark taken away ends what the keys were for (the paint phase): the next
// mark shows from the next key, not for a player who goes on with the mouse.
void Picture::focus_mark_changed() {
  const tk::Rect m = focus_mark();
  if (m.width <= 0 || m.height <= 0) keyed_ = false;
  w().update();
}

void Picture::set_keyed(bool keyed) {
  if (keyed == keyed_) return;
  keyed_ = keyed;
  w().update();
}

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

std::int16_t shift_code(Qt::KeyboardModifiers m) {
  return static_cast<std::int16_t>((m & Qt::ShiftModifier ? 1 : 0) |
                                   (m & Qt::ControlModifier ? 2 : 0) |
                                   (m & Qt::AltModifier ? 4 : 0));
}

}  // namespace

// Positions stay unrounded: fractional at 150 %, and the game rounds them itself.
void Picture::mouse_down(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPointF at) {
  const double b = tk::border_width(border_);
  const auto x = static_cast<float>(at.x() - b), y = static_cast<float>(at.y() - b);
  const std::int16_t code = button_code(button), shift = shift_code(mods);
  tk::Lifecycle::input(owner_, [this, code, shift, x, y] {
    if (on_mouse_down) on_mouse_down(code, shift, x, y);
  });
}

}  // namespace qtk
