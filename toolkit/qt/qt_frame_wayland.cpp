// The frame keeper on Wayland. The compositor decides a window's size and
// its minimizing there and tells the client little of either; where it
// draws no frames itself (weston, mutter), Qt draws them, with a minimize
// box on every window.
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "toolkit/qt/qt_frame.h"
#include "toolkit/qt/qt_window_system.h"

namespace qtk {
namespace {

// Set on a Wayland window once it has had the keyboard since it was shown.
constexpr const char* had_keyboard = "pennavel_had_keyboard";
// How long a box waits for its owner to be on screen, at most.
constexpr int kOwnerWait = 2000;

// Ends a loop once a window is exposed: the filter sees the expose before the
// window paints for it, and the loop returns once that paint is done.
class ExposeWatch : public QObject {
 public:
  ExposeWatch(QWindow& window, QEventLoop& loop) : loop_(loop) { window.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) loop_.quit();
    return false;
  }

 private:
  QEventLoop& loop_;
};

// Beside what every keeper does, this one keeps the window's size itself,
// and answers the minimizing Qt's frame offers.
class WaylandFrameKeeper : public FrameKeeper {
 public:
  WaylandFrameKeeper(QWidget& window, FrameRules rules) : FrameKeeper(window, rules) {}
  void fixed() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void before_map() override;
  void activated() override;
  // A Wayland client cannot undo a minimize (see watch_minimize).
  Qt::WindowStates refused() const override { return sized_by_platform; }
  // Until the compositor confirms the normal state, the window must keep
  // the size it was given.
  void leaving(Qt::WindowStates now) override {
    if (now & sized_by_platform) restoring_ = !size_.isEmpty();
  }

 private:
  void resized();
  bool drawn_by_qt() const;  // the frame, by Qt's Wayland decoration
  void watch_minimize();

  QSize size_;                        // the fixed size the platform must not hold the window to
  bool restoring_ = false;            // asked to leave maximized or full screen, not yet back
  bool painted_ = false;              // shown at least once
  const QWindow* watched_ = nullptr;  // whose minimizing is answered
};

// A Wayland client must take the size that a maximized or full-screen
// configure gives it: one held to a fixed size commits the old one, and
// weston ends the connection with a protocol error (and the program with it).
// A window whose frame the compositor draws keeps its maximum equal to its
// minimum: that is how a compositor learns that the window has one size, so
// that sway floats it at that size instead of tiling and stretching it, and
// KWin offers no maximizing. Where Qt draws the frame, the compositor may be
// weston, which maximizes any window: from its first frame on, only the
// minimum stays there, and the keeper puts the size back. (Until then the
// maximum stays too, so that a compositor deciding at mapping time sees one
// size.)
void WaylandFrameKeeper::fixed() {
  if (window_.minimumSize() != window_.maximumSize()) return;
  size_ = window_.minimumSize();
  if (painted_ && drawn_by_qt()) window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

bool WaylandFrameKeeper::drawn_by_qt() const {
  const QWindow* handle = window_.windowHandle();
  return handle && !handle->frameMargins().isNull();
}

bool WaylandFrameKeeper::eventFilter(QObject* watched, QEvent* e) {
  if (watched != &window_) return false;
  switch (e->type()) {
    case QEvent::LayoutRequest:  // a message box fixes its size again after this
      QTimer::singleShot(0, this, [this] { fixed(); });
      break;
    case QEvent::Paint:  // queued: the frame goes out after the paint
      if (!painted_) {
        painted_ = true;
        QTimer::singleShot(0, this, [this] { fixed(); });
      }
      break;
    case QEvent::Resize:
      resized();
      break;
    default:
      break;
  }
  return FrameKeeper::eventFilter(watched, e);
}

// The X11 keeper's taskbar states have no counterpart on Wayland.
void WaylandFrameKeeper::before_map() {
  window_.setProperty(had_keyboard, false);
  QTimer::singleShot(0, this, [this] { fixed(); });
  watch_minimize();
}

// A Wayland compositor tells a client nothing of a minimize it made itself
// (KWin's, from its own frame or keys), and the protocol has no way back but
// activation, which KWin and mutter answer by bringing the window back: a
// blocked window that has the keyboard asks for its box to be activated.
// Only a box that has had the keyboard itself: the owner may hear of the
// keyboard it had before the box was mapped after the box is shown, and a
// compositor such as sway marks a window urgent for a request it need not.
void WaylandFrameKeeper::activated() {
  window_.setProperty(had_keyboard, true);
  QWidget* box = blocking_box();
  if (box && box->property(had_keyboard).toBool()) box->activateWindow();
}

// Qt's own Wayland frame offers minimizing on every window, and a window so
// minimized cannot be brought back by the client: it is asked for once, the
// platform then reports the normal state again. A window with no minimize box
// is made anew at once instead, as its own new surface, which the compositor
// shows; hidden and shown again, it stays the same window for the game.
void WaylandFrameKeeper::watch_minimize() {
  QWindow* handle = window_.windowHandle();
  if (rules_.minimize_box || !handle || watched_ == handle) return;
  watched_ = handle;
  connect(handle, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
    if (state != Qt::WindowMinimized) return;
    QTimer::singleShot(0, this, [this] {
      if (!window_.isVisible()) return;
      window_.hide();
      window_.show();
    });
  });
}

void WaylandFrameKeeper::resized() {
  if (size_.isEmpty()) return;
  if (window_.size() == size_) {
    restoring_ = false;
    return;
  }
  QTimer::singleShot(0, this, [this] {
    if (restoring_ || (window_.windowState() & sized_by_platform)) return;
    if (!size_.isEmpty() && window_.size() != size_) window_.resize(size_);
  });
}

}  // namespace

FrameKeeper* keep_wayland_frame(QWidget& window, FrameRules rules) {
  return new WaylandFrameKeeper(window, rules);
}

void wait_until_on_screen(QWidget* owner) {
  if (!on_wayland() || !owner || !owner->isVisible()) return;
  QWindow* window = owner->windowHandle();
  if (!window || window->isExposed()) return;
  QEventLoop loop;
  ExposeWatch watch(*window, loop);
  QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
  QTimer::singleShot(kOwnerWait, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace qtk
