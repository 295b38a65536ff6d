#include "toolkit/qt/qt_native_frame.h"

#include <QGuiApplication>
#include <QWidget>
#include <cmath>
#include <cstring>

#if QTK_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace qtk {

#if QTK_HAVE_XCB
std::optional<QMargins> native_frame(const QWidget& top_level) {
  // The offscreen platform offers an X11 interface too, with no connection.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection() || !top_level.windowHandle()) return std::nullopt;
  xcb_connection_t* c = x11->connection();
  static const xcb_atom_t extents = [c] {
    constexpr const char* name = "_NET_FRAME_EXTENTS";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  }();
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
#else
std::optional<QMargins> native_frame(const QWidget&) { return std::nullopt; }
#endif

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
