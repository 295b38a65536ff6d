#include "toolkit/qt/qt_frame.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "toolkit/qt/qt_native_frame.h"
#include "toolkit/qt/qt_window_system.h"

namespace qtk {
namespace {

// A manager gives no focus to a window it has not mapped again yet: asked
// every 100 ms, for two seconds at most.
constexpr int kFocusTries = 20;
constexpr int kFocusUnheard = 8;

}  // namespace

FrameKeeper* FrameKeeper::keep(QWidget& window, FrameRules rules) {
  if (on_wayland()) return keep_wayland_frame(window, rules);
  return new FrameKeeper(window, rules);
}

FrameKeeper::FrameKeeper(QWidget& window, FrameRules rules)
    : QObject(&window), window_(window), rules_(rules) {
  window.installEventFilter(this);
}

bool FrameKeeper::eventFilter(QObject* watched, QEvent* e) {
  if (watched != &window_) return false;
  switch (e->type()) {
    case QEvent::Show:  // sent before the native window is mapped
      before_map();
      break;
    case QEvent::WindowStateChange:
      state_changed();
      break;
    case QEvent::WindowActivate:
      activated();
      break;
    default:
      break;
  }
  return false;
}

void FrameKeeper::before_map() {
  if (!rules_.taskbar) stay_off_taskbar(window_);
}

Qt::WindowStates FrameKeeper::refused() const {
  return rules_.minimize_box ? sized_by_platform : sized_by_platform | Qt::WindowMinimized;
}

// Queued: the platform is still in the middle of the change when it reports it.
void FrameKeeper::state_changed() {
  const Qt::WindowStates refused = this->refused();
  if (!(window_.windowState() & refused)) return;
  QTimer::singleShot(0, this, [this, refused] {
    const Qt::WindowStates now = window_.windowState();
    if (!(now & refused)) return;
    leaving(now);
    window_.setWindowState(now & ~refused);
    // The minimize took the focus with it, and a manager that maps the
    // window again gives it none (KWin): keys would reach nothing.
    if (now & Qt::WindowMinimized) take_focus(&window_, kFocusTries);
  });
}

QWidget* FrameKeeper::blocking_box() const {
  QWidget* modal = QApplication::activeModalWidget();
  return modal && modal != &window_ && modal->isVisible() ? modal : nullptr;
}

// A window activated while the box that blocks it is minimized (a manager
// that minimized the box alone, or with its owner and brought back only the
// owner) brings the box back: the player has nothing else to answer.
void FrameKeeper::activated() {
  QWidget* box = blocking_box();
  if (!box || !(box->windowState() & Qt::WindowMinimized)) return;
  bring_back(box);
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

void bring_back(QWidget* window) {
  if (!window || !window->isVisible() || !(window->windowState() & Qt::WindowMinimized)) return;
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  take_focus(window, kFocusTries);
}

}  // namespace qtk
