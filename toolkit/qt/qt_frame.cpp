#include "toolkit/qt/qt_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if QTK_HAVE_XCB && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#define QTK_SETS_X_STATES 1
#endif

namespace qtk {
namespace {

constexpr Qt::WindowStates sized_by_platform = Qt::WindowMaximized | Qt::WindowFullScreen;

#if QTK_SETS_X_STATES
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Qt has no call for these states. It reads what a window that is not yet
// mapped holds in _NET_WM_STATE and adds its own states to it when it maps
// the window, so they are set here, just before. A manager removes the
// property when the window is withdrawn; every showing sets it again.
void stay_off_taskbar(const QWidget& w) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  static const xcb_atom_t state = intern(c, "_NET_WM_STATE");
  static const xcb_atom_t skip[] = {intern(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                    intern(c, "_NET_WM_STATE_SKIP_PAGER")};
  if (state == XCB_ATOM_NONE) return;
  const auto id = static_cast<xcb_window_t>(w.winId());
  std::vector<xcb_atom_t> atoms;
  const auto cookie = xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64);
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, cookie, nullptr), &std::free);
  if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
    const auto* held = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    atoms.assign(held, held + xcb_get_property_value_length(reply.get()) / 4);
  }
  for (const xcb_atom_t a : skip)
    if (a != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), a) == atoms.end())
      atoms.push_back(a);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(atoms.size()), atoms.data());
  xcb_flush(c);
}
#else
void stay_off_taskbar(const QWidget&) {}
#endif

}  // namespace

bool on_wayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

FrameKeeper::FrameKeeper(QWidget& window, FrameRules rules)
    : QObject(&window), window_(window), rules_(rules) {
  window.installEventFilter(this);
}

// A Wayland client must take the size that a maximized or full-screen
// configure gives it: one held to a fixed size commits the old one, and
// weston ends the connection with a protocol error (and the program with it).
// So on Wayland only the minimum stays, and the keeper puts the size back.
void FrameKeeper::fixed() {
  if (!on_wayland() || window_.minimumSize() != window_.maximumSize()) return;
  size_ = window_.minimumSize();
  window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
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
    case QEvent::WindowStateChange:
      state_changed();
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
    QTimer::singleShot(0, this, [this] { fixed(); });
    return;
  }
  if (!rules_.taskbar && QGuiApplication::platformName() == QLatin1String("xcb"))
    stay_off_taskbar(window_);
}

// Queued: the platform is still in the middle of the change when it reports it.
void FrameKeeper::state_changed() {
  Qt::WindowStates refused = sized_by_platform;
  if (!rules_.minimize_box) refused |= Qt::WindowMinimized;
  if (!(window_.windowState() & refused)) return;
  QTimer::singleShot(0, this, [this, refused] {
    const Qt::WindowStates now = window_.windowState();
    if (!(now & refused)) return;
    // Until the compositor confirms the normal state, the window must keep
    // the size it was given.
    if (now & sized_by_platform) restoring_ = !size_.isEmpty();
    window_.setWindowState(now & ~refused);
  });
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
