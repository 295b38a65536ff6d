#include "toolkit/qt/qt_native_frame.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstring>

#if QTK_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "toolkit/qt/qt_messages.h"
#endif

namespace qtk {

#if QTK_HAVE_XCB
namespace {

xcb_connection_t* x_connection() {
  // The offscreen platform offers an X11 interface too, with no connection.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// Every atom the binding names itself, asked for together on first use: one
// round trip to the server instead of one each.
struct Atoms {
  xcb_atom_t frame_extents, wm_state, skip_taskbar, skip_pager;
};

const Atoms& atoms(xcb_connection_t* c) {
  static const Atoms a = [c] {
    constexpr const char* names[] = {"_NET_FRAME_EXTENTS", "_NET_WM_STATE",
                                     "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
    constexpr std::size_t n = std::size(names);
    xcb_intern_atom_cookie_t cookies[n];
    for (std::size_t i = 0; i < n; ++i)
      cookies[i] =
          xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    xcb_atom_t got[n];
    for (std::size_t i = 0; i < n; ++i) {
      const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
          xcb_intern_atom_reply(c, cookies[i], nullptr), &std::free);
      got[i] = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return Atoms{got[0], got[1], got[2], got[3]};
  }();
  return a;
}

// Our top-level widget whose own X window this is; none for windows Qt has
// already destroyed itself (it forgets the id first).
QWidget* own_top_level(xcb_window_t w) {
  QWidget* widget = QWidget::find(static_cast<WId>(w));
  return widget && widget->isWindow() ? widget : nullptr;
}

class FrameWatch : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    switch (e->response_type & 0x7f) {
      case XCB_REPARENT_NOTIFY: {
        const auto* r = reinterpret_cast<const xcb_reparent_notify_event_t*>(e);
        if (r->event == r->window) tell(r->window);
        break;
      }
      case XCB_PROPERTY_NOTIFY: {
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (xcb_connection_t* c = x_connection(); c && p->atom == atoms(c).frame_extents)
          tell(p->window);
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
        if (c->event == c->window) keep_modal_on_top(c->window);
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const auto* d = reinterpret_cast<const xcb_destroy_notify_event_t*>(e);
        if (d->event == d->window && own_top_level(d->window))
          messages::end_with_line("its window was destroyed by another program");
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  // With no manager to keep a box above its owner, a window raised over the
  // box that blocks it (xdotool windowraise, another program's restack)
  // would hide the one thing the player can answer: the box goes back on
  // top. Under a manager, which keeps it there itself, nothing is done.
  static void keep_modal_on_top(xcb_window_t w) {
    QWidget* top = own_top_level(w);
    QWidget* modal = QApplication::activeModalWidget();
    if (!top || !modal || modal == top || !modal->isVisible() || !top->windowHandle() ||
        !top->windowHandle()->frameMargins().isNull())
      return;
    QTimer::singleShot(0, modal, [modal] { modal->raise(); });
  }

  static void tell(xcb_window_t w) {
    if (QWidget* top = own_top_level(w))
      QCoreApplication::postEvent(top, new QEvent(frame_changed_event()));
  }
};

}  // namespace

void watch_frames() {
  if (!x_connection()) return;
  static FrameWatch* const watch = [] {
    auto* w = new FrameWatch;  // for the whole run: Qt may deliver up to its end
    QCoreApplication::instance()->installNativeEventFilter(w);
    return w;
  }();
  (void)watch;
}

bool pointer_button_held() {
  xcb_connection_t* c = x_connection();
  const xcb_screen_t* screen = c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data : nullptr;
  if (!screen) return false;
  const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> r(
      xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr), &std::free);
  constexpr std::uint16_t buttons =
      XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 | XCB_KEY_BUT_MASK_BUTTON_3;
  return r && (r->mask & buttons) != 0;
}

std::optional<QMargins> native_frame(const QWidget& top_level) {
  xcb_connection_t* c = x_connection();
  if (!c || !top_level.windowHandle()) return std::nullopt;
  const xcb_atom_t extents = atoms(c).frame_extents;
  if (extents == XCB_ATOM_NONE) return std::nullopt;
  const auto window = static_cast<xcb_window_t>(top_level.winId());
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4),
                             nullptr),
      &std::free);
  if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) != 16) return std::nullopt;
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
  // Left, right, top, bottom.
  return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                  static_cast<int>(v[3]));
}

// Qt reads what a window that is not yet mapped holds in _NET_WM_STATE and
// adds its own states to it when it maps the window, so these are set just
// before. The property is written whole, not read first: a manager removes it
// when the window is withdrawn, and with none the states it still holds are
// ours and those Qt adds again anyway. Every showing sets it again.
void stay_off_taskbar(const QWidget& top_level) {
  xcb_connection_t* c = x_connection();
  if (!c) return;
  const Atoms& a = atoms(c);
  if (a.wm_state == XCB_ATOM_NONE) return;
  std::vector<xcb_atom_t> states;
  for (const xcb_atom_t s : {a.skip_taskbar, a.skip_pager})
    if (s != XCB_ATOM_NONE) states.push_back(s);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(top_level.winId()),
                      a.wm_state, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(states.size()),
                      states.data());
  xcb_flush(c);
}
namespace {

// A colour as a pixel of the screen's own visual, the one Qt gives a window
// without an alpha channel; none unless that is true colour.
std::optional<std::uint32_t> true_colour_pixel(xcb_connection_t* c, QColor colour) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return std::nullopt;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      const xcb_visualtype_t& t = *v.data;
      if (t.visual_id != screen->root_visual) continue;
      if (t._class != XCB_VISUAL_CLASS_TRUE_COLOR) return std::nullopt;
      const auto channel = [](int value, std::uint32_t mask) -> std::uint32_t {
        if (mask == 0) return 0;
        int shift = 0;
        while (!(mask >> shift & 1)) ++shift;
        const std::uint32_t most = mask >> shift;
        return (static_cast<std::uint32_t>(value) * most + 127) / 255 << shift;
      };
      return channel(colour.red(), t.red_mask) | channel(colour.green(), t.green_mask) |
             channel(colour.blue(), t.blue_mask);
    }
  return std::nullopt;
}

}  // namespace

void background_on_map(const QWidget& top_level, QColor colour) {
  xcb_connection_t* c = x_connection();
  const QWindow* handle = top_level.windowHandle();
  if (!c || !handle || handle->format().hasAlpha()) return;
  const std::optional<std::uint32_t> pixel = true_colour_pixel(c, colour);
  if (!pixel) return;
  xcb_change_window_attributes(c, static_cast<xcb_window_t>(top_level.winId()), XCB_CW_BACK_PIXEL,
                               &*pixel);
}

void background_painted(const QWidget& top_level) {
  xcb_connection_t* c = x_connection();
  if (!c || !top_level.windowHandle()) return;
  const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
  xcb_change_window_attributes(c, static_cast<xcb_window_t>(top_level.winId()), XCB_CW_BACK_PIXMAP,
                               &none);
}
#else
void watch_frames() {}
bool pointer_button_held() { return false; }
std::optional<QMargins> native_frame(const QWidget&) { return std::nullopt; }
void stay_off_taskbar(const QWidget&) {}
void background_on_map(const QWidget&, QColor) {}
void background_painted(const QWidget&) {}
#endif

QEvent::Type frame_changed_event() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QSize client_within(QSize outer, QSize frame, double ratio) {
  // Qt makes a logical size L into qRound(L * ratio) device pixels.
  const auto nearest = [ratio](int outer_px, int frame_px) {
    const double want = outer_px * ratio - frame_px;
    const int low = static_cast<int>(std::floor(want / ratio));
    const auto error = [&](int l) { return std::abs(std::round(l * ratio) - want); };
    return error(low + 1) <= error(low) ? low + 1 : low;
  };
  return {nearest(outer.width(), frame.width()), nearest(outer.height(), frame.height())};
}

}  // namespace qtk
