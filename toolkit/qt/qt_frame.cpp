#include "toolkit/qt/qt_frame.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "toolkit/qt/qt_native_frame.h"
#include "toolkit/qt/qt_window_system.h"

namespace qtk {
namespace {

constexpr Qt::WindowStates sized_by_platform = Qt::WindowMaximized | Qt::WindowFullScreen;
// A manager gives no focus to a window it has not mapped again yet: asked
// every 100 ms, for two seconds at most.
constexpr int kFocusTries = 20;
constexpr int kFocusUnheard = 8;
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

}  // namespace

FrameKeeper::FrameKeeper(QWidget& window, FrameRules rules)
    : QObject(&window), window_(window), rules_(rules) {
  window.installEventFilter(this);
}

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
void FrameKeeper::fixed() {
  if (!on_wayland() || window_.minimumSize() != window_.maximumSize()) return;
  size_ = window_.minimumSize();
  if (painted_ && drawn_by_qt()) window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

bool FrameKeeper::drawn_by_qt() const {
  const QWindow* handle = window_.windowHandle();
  return handle && !handle->frameMargins().isNull();
}

bool FrameKeeper::eventFilter(QObject* watched, QEvent* e) {
  if (watched != &window_) return false;
  switch (e->type()) {
    case QEvent::Show:  // sent before the native window is mapped
      before_map();
      break;
    case QEvent::LayoutRequest:  // a message box fixes its size again after this
      if (on_wayland()) QTimer::singleShot(0, this, [this] { fixed(); });
      break;
    case QEvent::Paint:  // queued: the frame goes out after the paint
      if (on_wayland() && !painted_) {
        painted_ = true;
        QTimer::singleShot(0, this, [this] { fixed(); });
      }
      break;
    case QEvent::WindowStateChange:
      state_changed();
      break;
    case QEvent::WindowActivate:
      if (on_wayland()) window_.setProperty(had_keyboard, true);
      modal_back();
      break;
    case QEvent::Resize:
      resized();
      break;
    default:
      break;
  }
  return false;
}

void FrameKeeper::before_map() {
  if (on_wayland()) {
    window_.setProperty(had_keyboard, false);
    QTimer::singleShot(0, this, [this] { fixed(); });
    watch_minimize();
    return;
  }
  if (!rules_.taskbar) stay_off_taskbar(window_);
}

// Queued: the platform is still in the middle of the change when it reports it.
void FrameKeeper::state_changed() {
  Qt::WindowStates refused = sized_by_platform;
  // A Wayland client cannot undo a minimize (see watch_minimize).
  if (!rules_.minimize_box && !on_wayland()) refused |= Qt::WindowMinimized;
  if (!(window_.windowState() & refused)) return;
  QTimer::singleShot(0, this, [this, refused] {
    const Qt::WindowStates now = window_.windowState();
    if (!(now & refused)) return;
    // Until the compositor confirms the normal state, the window must keep
    // the size it was given.
    if (now & sized_by_platform) restoring_ = !size_.isEmpty();
    window_.setWindowState(now & ~refused);
    // The minimize took the focus with it, and a manager that maps the
    // window again gives it none (KWin): keys would reach nothing.
    if (now & Qt::WindowMinimized) take_focus(&window_, kFocusTries);
  });
}

// A window activated while the box that blocks it is minimized (a manager
// that minimized the box alone, or with its owner and brought back only the
// owner) brings the box back: the player has nothing else to answer.
// A Wayland compositor tells a client nothing of a minimize it made itself
// (KWin's, from its own frame or keys), and the protocol has no way back but
// activation, which KWin and mutter answer by bringing the window back: a
// blocked window that has the keyboard asks for its box to be activated.
// Only a box that has had the keyboard itself: the owner may hear of the
// keyboard it had before the box was mapped after the box is shown, and a
// compositor such as sway marks a window urgent for a request it need not.
void FrameKeeper::modal_back() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == &window_ || !modal->isVisible()) return;
  if (on_wayland()) {
    if (modal->property(had_keyboard).toBool()) modal->activateWindow();
    return;
  }
  if (!(modal->windowState() & Qt::WindowMinimized)) return;
  bring_back(modal);
}

// Qt's own Wayland frame offers minimizing on every window, and a window so
// minimized cannot be brought back by the client: it is asked for once, the
// platform then reports the normal state again. A window with no minimize box
// is made anew at once instead, as its own new surface, which the compositor
// shows; hidden and shown again, it stays the same window for the game.
void FrameKeeper::watch_minimize() {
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

void take_focus(QWidget* window, int tries) {
  if (tries <= 0 || !window || !window->isVisible()) return;
  // Qt hears of a lost focus a few hundred milliseconds late, and calls the
  // window active until then: it is asked regardless for the first tries.
  if (tries <= kFocusTries - kFocusUnheard && window->isActiveWindow()) return;
  window->raise();
  window->activateWindow();
  QTimer::singleShot(100, window,
                     [w = QPointer<QWidget>(window), tries] { take_focus(w, tries - 1); });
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

void bring_back(QWidget* window) {
  if (!window || !window->isVisible() || !(window->windowState() & Qt::WindowMinimized)) return;
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  take_focus(window, kFocusTries);
}

void FrameKeeper::resized() {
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

}  // namespace qtk
