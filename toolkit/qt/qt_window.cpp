#include "toolkit/qt/qt_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "toolkit/form.h"
#include "toolkit/qt/qt_binding.h"
#include "toolkit/qt/qt_button.h"
#include "toolkit/qt/qt_fonts.h"
#include "toolkit/qt/qt_frame.h"
#include "toolkit/qt/qt_images.h"
#include "toolkit/qt/qt_keys.h"
#include "toolkit/qt/qt_label.h"
#include "toolkit/qt/qt_native_frame.h"
#include "toolkit/qt/qt_picture.h"
#include "toolkit/qt/qt_placement.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/qt/qt_timer.h"
#include "toolkit/qt/qt_window_system.h"

namespace qtk {
namespace {

Qt::WindowFlags frame_flags(const tk::WindowDesign& design) {
  // The Motif hints Qt makes of these flags leave out the boxes the window
  // has none of; a fixed size takes maximizing away on most managers. What
  // a manager still offers, the frame keeper answers.
  const bool dialog = design.frame == tk::Frame::dialog || !design.taskbar;
  Qt::WindowFlags f = (dialog ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                      Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (design.frame == tk::Frame::single) f |= Qt::WindowMinimizeButtonHint;
  return f;
}

// The window shown last, until the event loop next runs.
const Window* shown_last = nullptr;

}  // namespace

// ---- WindowWidget ------------------------------------------------------------

WindowWidget::WindowWidget(Window& owner)
    : QWidget(nullptr, frame_flags(owner.design())), owner_(owner) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void WindowWidget::paintEvent(QPaintEvent* e) { owner_.paint(*this, e->rect()); }

// The close box never closes by itself: the lifecycle unloads the form, which
// hides the window, or ignores it while another window is modal.
void WindowWidget::closeEvent(QCloseEvent* e) {
  e->ignore();
  tk::Lifecycle::close_box(owner_);
}

void WindowWidget::mousePressEvent(QMouseEvent* e) { click_.press(e); }

void WindowWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!click_.release(e, *this)) return;
  Window& w = owner_;
  tk::Lifecycle::input(w, [&w] {
    if (w.on_click) w.on_click();
  });
}

// Keys of a window where no control has the focus. A key that a focused
// control passes on (a digit on a button) is no key of the window's.
void WindowWidget::keyPressEvent(QKeyEvent* e) {
  const QWidget* focus = focusWidget();
  if ((focus && focus != this) || !hand_key(*e, key_code(*e), owner_, owner_.on_key_down))
    QWidget::keyPressEvent(e);
}

// The frame is known only once the window is mapped: at once on Wayland and
// offscreen, later under an X window manager (see Window::paint).
void WindowWidget::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  owner_.fit_frame();
}

void WindowWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  owner_.keep_size();
}

void WindowWidget::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  owner_.fit_frame();
}

bool WindowWidget::event(QEvent* e) {
  if (e->type() == frame_changed_event()) {
    owner_.fit_frame();
    owner_.ask_size_again();
    return true;
  }
  return QWidget::event(e);
}

// ---- Window ------------------------------------------------------------------

Window::Window(const tk::WindowDesign& design)
    : design_(design), caption_(design.caption), widget_(std::make_unique<WindowWidget>(*this)) {
  set_font(design.font);
  widget_->setWindowTitle(to_qt(caption_));
  widget_->setFont(to_qfont(design.font));
  // A window without an icon of its own shows the application's, which Qt
  // hands to the window system as it creates the window: setting the same
  // one again would send the window system every size of it twice over.
  // Told by name, the application's icon is not read and made up before the
  // first window's first frame, which does not show it.
  if (design.icon != tk::WindowDesign{}.icon)
    if (const QIcon& icon = shared_icon(design.icon); !icon.isNull()) widget_->setWindowIcon(icon);
  keeper_ = FrameKeeper::keep(*widget_, {design.frame == tk::Frame::single, design.taskbar});
  apply_size();
}

Window::~Window() {
  if (shown_last == this) shown_last = nullptr;
}

QWidget* Window::client() const { return widget_.get(); }

tk::Label& Window::add_label(const std::string& name) {
  controls_.push_back(std::make_unique<Label>(*this, name));
  return static_cast<tk::Label&>(*controls_.back());
}

tk::Button& Window::add_button(const std::string& name) {
  controls_.push_back(std::make_unique<Button>(*this, name));
  return static_cast<tk::Button&>(*controls_.back());
}

tk::Picture& Window::add_picture(const std::string& name) {
  controls_.push_back(std::make_unique<Picture>(*this, name));
  return static_cast<tk::Picture&>(*controls_.back());
}

tk::Timer& Window::add_timer(const std::string& name) {
  timers_.push_back(std::make_unique<Timer>(*this, name));
  return *timers_.back();
}

std::vector<tk::Control*> Window::controls() const {
  std::vector<tk::Control*> v;
  for (const auto& c : controls_) v.push_back(c.get());
  return v;
}

std::vector<tk::Timer*> Window::timers() const {
  std::vector<tk::Timer*> v;
  for (const auto& t : timers_) v.push_back(t.get());
  return v;
}

// Qt's coordinates are 1/96-inch pixels whatever the screen's scale, and the
// binding reports 15 twips for each of them.
void Window::set_outer_size_twips(int width, int height) {
  const tk::PixelSize outer = tk::outer_pixels(tk::platform(), width, height);
  outer_ = QSize(outer.width, outer.height);
  apply_size();
}

void Window::set_caption(const std::string& text) {
  caption_ = text;
  widget_->setWindowTitle(to_qt(text));
}

// Never smaller than the pictures and buttons need, whatever frame the
// platform claims; labels may reach past the edge by design.
QSize Window::least_client() const {
  QSize least(1, 1);
  for (const auto& c : controls_) {
    if (!dynamic_cast<const tk::Picture*>(c.get()) && !dynamic_cast<const tk::Button*>(c.get()))
      continue;
    const tk::Rect r = c->geometry();
    least = least.expandedTo(QSize(r.left + r.width, r.top + r.height));
  }
  return least;
}

QSize client_area(QSize outer, QSize frame, QSize least, QRect ink) {
  QSize client = (outer - frame).expandedTo(least);
  if (ink.isEmpty()) return client;
  return client.expandedTo(
      QSize(std::min(ink.right() + 1, outer.width()), std::min(ink.bottom() + 1, outer.height())));
}

void Window::apply_size() {
  // The printed text's extent is asked only where a frame takes room: it
  // renders the text, and a window with no frame shows it whole anyway.
  const QRect ink = frame_.isNull() ? QRect() : canvas_.printed_ink();
  const QSize client = client_area(outer_, frame_, least_client(), ink);
  if (client != client_) {
    given_up_ = client_;
    undone_resizes_ = 0;
  }
  client_ = client;
  widget_->setFixedSize(client_);
  // Qt asks the window manager for sizes in steps of one logical pixel,
  // two device pixels at 150 %, counted from the base size: from zero, an
  // odd number of device pixels is refused. Counted from the size itself,
  // it is the one size allowed.
  widget_->setBaseSize(client_);
  keeper_->fixed();
  fit_canvas();
}

void Window::fit_canvas() {
  canvas_.resize(client_.width(), client_.height(), widget_->devicePixelRatioF(),
                 design_.background);
}

// A fixed size is only a hint: with no window manager to hold it, anyone may
// resize the window (xdotool windowsize does). The drawing is kept whole
// meanwhile, and the size goes back; a manager that insists on its own size
// has it after a few tries, and the window shows the drawing's top-left part.
void Window::keep_size() {
  // Maximized or full screen, the window must take the size it is given (a
  // Wayland compositor ends a client that does not); the frame keeper puts
  // the state back, and the size follows.
  if (widget_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  // A manager that gives a window it frames another size (i3 tiling it) goes
  // on giving it: Qt would believe the size it asked for while the server
  // holds the manager's, and leave the rest unpainted on every exposure.
  // The window takes the size; the drawing stays at the top left. (Asked of
  // the window now: the tiling may come before the frame was first seen.)
  // Only the size the window has just given up is asked for again: a manager
  // such as fluxbox may hold the window to it by the size hints it had, when
  // the request for the new size overtakes the new hints.
  if (on_x11())
    if (const QWindow* handle = widget_->windowHandle(); handle && !handle->frameMargins().isNull())
      if (widget_->size() != given_up_ || given_up_ == client_) return;
  if (widget_->size() == client_) {
    undone_resizes_ = 0;
    return;
  }
  if (undone_resizes_ >= 3) return;
  ++undone_resizes_;
  QTimer::singleShot(0, widget_.get(), [this] {
    if (widget_->size() != client_) widget_->resize(client_);
  });
}

// Told after each configure of the window, once the frame is measured
// against the size the server holds. Qt drops a size the server
// reports where it is the one it reported last, even though the window has
// asked for another since: i3 may hold a window it has just framed to the
// size it had, and the widget would go on believing the size it asked for,
// drawn in part. The size is asked for again, a few times at the most.
void Window::ask_size_again() {
  QWindow* handle = widget_->windowHandle();
  if (!on_x11() || !handle || !widget_->isVisible() || widget_->size() != client_ ||
      handle->geometry().size() == client_ || undone_resizes_ >= 3)
    return;
  ++undone_resizes_;
  handle->setGeometry(QRect(widget_->geometry().topLeft(), client_));
}

QSize Window::reported_frame() const {
  const QWindow* handle = widget_->windowHandle();
  if (!handle || !widget_->isVisible()) return frame_;
  // Maximized or full screen, a window loses its frame for a while (and the
  // manager may report the state after the geometry); the frame keeper puts
  // it back, and the size it keeps is the one it had with its frame.
  if (widget_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return frame_;
  const QMargins m = handle->frameMargins();
  if (m.isNull()) return framed_ ? frame_ : QSize(0, 0);
  // In device pixels where the manager says so: the client area that comes
  // nearest to the outer size is then known to the device pixel. (Asked only
  // of a framed window: with no manager it is a round trip to the server on
  // every paint, for nothing.)
  if (const auto device = native_frame(*widget_))
    return outer_ -
           client_within(outer_,
                         {device->left() + device->right(), device->top() + device->bottom()},
                         widget_->devicePixelRatioF());
  return {m.left() + m.right(), m.top() + m.bottom()};
}

void Window::fit_frame() {
  const QSize frame = reported_frame();
  if (frame == frame_ || frame.width() < 0 || frame.height() < 0) return;
  frame_ = frame;
  framed_ = true;
  apply_size();
}

void Window::show(bool modal, tk::Window* owner) {
  if (widget_->isVisible()) {
    // A form that shows itself while it loads is shown once more when the
    // load returns; with no other window shown and no event in between, that
    // changes nothing, and a raise costs the server a restack and Qt a round
    // of questions about where the window now is.
    if (shown_last == this) return;
    widget_->raise();
    if (!on_wayland() || !widget_->isActiveWindow()) widget_->activateWindow();
    return;
  }
  auto* o = static_cast<Window*>(owner);
  widget_->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
  // Placed before its native window is made, the first time, so that the
  // window is made where it goes: a move after that is one more configure
  // for the server and for Qt to follow up with questions of its own.
  placed_on_ = o ? o->widget_.get() : nullptr;
  keep_centred(*widget_, design_.start == tk::StartPos::owner_centre ? placed_on_ : nullptr,
               FrameFits::within);
  const bool made_now = !widget_->testAttribute(Qt::WA_WState_Created);
  // Qt makes a dialog with no transient parent transient for its hidden
  // client leader; mutter calls that invalid at every map and then puts the
  // window in the taskbar. A window with no owner is a plain one: its Motif
  // hints still leave out the boxes it has none of.
  if (made_now && !o && widget_->windowType() == Qt::Dialog)
    widget_->setWindowFlags((widget_->windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
  widget_->winId();
  // The owner as transient parent: Wayland centres a modal window on it and
  // window managers keep it above the owner and off the taskbar.
  if (QWindow* handle = widget_->windowHandle())
    handle->setTransientParent(modal && o ? o->widget_->windowHandle() : nullptr);
  give_window_icon(*widget_);
  // Rendered before the paint that follows the mapping is due to start.
  first_frame_on_map(*widget_);
  background_pending_ = true;
  widget_->show();
  // Where Qt draws the frame on Wayland, the frame is there once the window
  // is shown: the client area shrinks to it before the compositor's first
  // configure is read, or that is answered with the outer size as the
  // window's geometry, which mutter calls invalid.
  if (on_wayland()) fit_frame();
  // A window made just now is already above every other. A Wayland
  // compositor gives a new window the keyboard itself; asked to as well, a
  // compositor such as sway marks it urgent once a box has taken the keyboard
  // before the request arrives.
  if (!made_now) widget_->raise();
  if (!on_wayland()) widget_->activateWindow();
  shown_last = this;
  QTimer::singleShot(0, [] { shown_last = nullptr; });
}

void Window::hide() {
  if (shown_last == this) shown_last = nullptr;
  widget_->hide();
  if (modal_loop_) {
    bring_back(placed_on_);
    modal_loop_->quit();
  }
}

bool Window::shown() const { return widget_->isVisible(); }

void Window::paint(QWidget& on, const QRect& exposed) {
  // An X window manager reports its frame a little after mapping, with no
  // event of its own; the window is painted once it is framed.
  if (reported_frame() != frame_) QTimer::singleShot(0, widget_.get(), [this] { fit_frame(); });
  if (on.devicePixelRatioF() != canvas_.ratio()) fit_canvas();
  if (background_pending_) {
    // Once this paint is on the server, exposures are Qt's to repaint again:
    // a background filled in by the server would flash over the drawing.
    background_pending_ = false;
    QTimer::singleShot(0, widget_.get(), [this] {
      background_painted(*widget_);
      give_application_icon();
    });
  }
  QPainter p(&on);
  if (canvas_.blank() || canvas_.only_printed()) {
    p.fillRect(on.rect(), to_qt(canvas_.background()));
    canvas_.print_on(p, exposed);
    return;
  }
  // The background only where the image does not reach: it has whole device
  // pixels of whole logical ones, and a widget of 399 logical pixels at 150 %
  // is 599 device pixels wide where the image is 598; or the widget was pushed
  // to another size. Under the image it would be painted over at once.
  const QImage& image = canvas_.image();
  const QSizeF covered = image.deviceIndependentSize();
  const QRegion edges = QRegion(on.rect()).subtracted(
      QRect(0, 0, static_cast<int>(covered.width()), static_cast<int>(covered.height())));
  for (const QRect& r : edges) p.fillRect(r, to_qt(canvas_.background()));
  p.drawImage(QPointF(0, 0), image);
}

void Window::accessible_name_changed() {
  widget_->setAccessibleName(to_qt(accessible_name()));
  tell_window_named(*widget_);
}

void Window::accessible_description_changed() {
  widget_->setAccessibleDescription(to_qt(accessible_description()));
}

void Window::announced(const std::string& words) { qtk::announce(*widget_, to_qt(words)); }

void Window::clear() {
  printed_.clear();
  canvas_.clear(design_.background);
  widget_->update();
}

void Window::draw_line(tk::Point a, tk::Point b, tk::Color c) {
  canvas_.line(a, b, c);
  widget_->update(Canvas::touched(a, b));
}

void Window::draw_box(tk::Point a, tk::Point b, tk::Color c) {
  canvas_.box(a, b, c);
  widget_->update(Canvas::touched(a, b));
}

void Window::draw_fill(tk::Point a, tk::Point b, tk::Color c) {
  printed_.fill(a, b);
  canvas_.fill(a, b, c);
  widget_->update(Canvas::touched(a, b));
}

void Window::draw_text(tk::Point at, const std::string& text, const tk::Font& f, tk::Color c) {
  printed_.print({at, text, f, c});
  canvas_.text(at, text, f, c);
  widget_->update();
}

}  // namespace qtk
