// The calls of qt_native_frame.h through xcb, on the program's own X
// connection. Built where the xcb headers are; qt_native_frame_none.cpp
// stands in where they are not.
#include <QtGui/qguiapplication_platform.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QSysInfo>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "toolkit/qt/qt_messages.h"
#include "toolkit/qt/qt_native_frame.h"
#include "toolkit/qt/qt_window_system.h"

namespace qtk {
namespace {

xcb_connection_t* x_connection() {
  // The offscreen platform offers an X11 interface too, with no connection.
  if (!on_x11()) return nullptr;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// Every atom the binding names itself, asked for together on first use: one
// round trip to the server instead of one each.
struct Atoms {
  xcb_atom_t frame_extents, wm_state, skip_taskbar, skip_pager, icon;
};

const Atoms& atoms(xcb_connection_t* c) {
  static const Atoms a = [c] {
    constexpr const char* names[] = {"_NET_FRAME_EXTENTS", "_NET_WM_STATE",
                                     "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                     "_NET_WM_ICON"};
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
    return Atoms{got[0], got[1], got[2], got[3], got[4]};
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
        // Qt measures the frame again after each configure where the manager
        // does not publish it by _NET_FRAME_EXTENTS (i3): a frame it measured
        // before the manager had put the window in it reads as none, and
        // nothing of the window's own would ask again.
        const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
        if (c->event == c->window) {
          keep_modal_on_top(c->window);
          tell(c->window);
        }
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
  // For the whole run, since Qt may deliver up to its end; the filter
  // outlives the application, which forgets it first.
  static FrameWatch watch;
  static const bool installed = [] {
    QCoreApplication::instance()->installNativeEventFilter(&watch);
    return true;
  }();
  (void)installed;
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

// The depth and layout of 32-bit RGB images the X server takes as they are:
// the root visual's depth 24 (the one Qt gives a window without an alpha
// channel), true colour with QImage's masks, 32 bits a pixel in the byte
// order of this machine.
bool takes_rgb32(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  if (!screen || screen->root_depth != 24) return false;
  const bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
  if (setup->image_byte_order != (little ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST))
    return false;
  bool format = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == 24) format = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
  if (!format) return false;
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual)
        return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
               v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
  return false;
}

// The image's rows into the pixmap from row `top` down, in requests the
// server takes.
void put_rows(xcb_connection_t* c, xcb_pixmap_t pixmap, xcb_gcontext_t gc, const QImage& image,
              int top) {
  const auto width = static_cast<std::uint16_t>(image.width());
  const auto row_bytes = static_cast<std::uint32_t>(image.bytesPerLine());
  const std::uint32_t room = xcb_get_maximum_request_length(c) * 4 - 64;
  const int rows = static_cast<int>(std::max<std::uint32_t>(1, room / row_bytes));
  for (int y = 0; y < image.height(); y += rows) {
    const int n = std::min(rows, image.height() - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, static_cast<std::uint16_t>(n), 0,
                  static_cast<std::int16_t>(top + y), 0, 24,
                  row_bytes * static_cast<std::uint32_t>(n), image.constScanLine(y));
  }
}

// Logical rows a band of the first frame takes: about 64, and a whole number
// of device rows at the ratio, so that each band meets the next on a device
// row and its pixels are those of the whole window rendered at once; 0 where
// no small band does (the window is then rendered in one piece).
int band_rows(double ratio) {
  for (int step = 1; step <= 16; ++step) {
    const double device = step * ratio;
    if (std::abs(device - std::round(device)) < 1e-9) return step * std::max(1, 64 / step);
  }
  return 0;
}

}  // namespace

void first_frame_on_map(QWidget& top_level) {
  xcb_connection_t* c = x_connection();
  const QWindow* handle = top_level.windowHandle();
  if (!c || !handle || handle->format().hasAlpha() || !takes_rgb32(c)) return;
  // The size Qt gives the native window: each logical length times the
  // ratio, rounded.
  const double ratio = top_level.devicePixelRatioF();
  const QSize size(std::max(1, static_cast<int>(std::lround(top_level.width() * ratio))),
                   std::max(1, static_cast<int>(std::lround(top_level.height() * ratio))));
  const auto window = static_cast<xcb_window_t>(top_level.winId());
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, 24, pixmap, window, static_cast<std::uint16_t>(size.width()),
                    static_cast<std::uint16_t>(size.height()));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  // Band by band, so that the program never holds an image of the whole
  // window beside the buffer Qt paints it in next (half a megabyte more at
  // the title's peak).
  const int rows = band_rows(ratio);
  const int logical_height = rows > 0 ? rows : top_level.height();
  for (int top = 0; top < size.height();) {
    const int logical_top = static_cast<int>(std::lround(top / ratio));
    const int height =
        std::min(static_cast<int>(std::lround(logical_height * ratio)), size.height() - top);
    QImage band(size.width(), height, QImage::Format_RGB32);
    band.setDevicePixelRatio(ratio);
    band.fill(top_level.palette().color(top_level.backgroundRole()));
    top_level.render(&band, QPoint(), QRegion(0, logical_top, top_level.width(), logical_height));
    put_rows(c, pixmap, gc, band, top);
    top += height;
  }
  xcb_free_gc(c, gc);
  // The window holds the pixmap as long as it is its background.
  xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &pixmap);
  xcb_free_pixmap(c, pixmap);
}

void background_painted(const QWidget& top_level) {
  xcb_connection_t* c = x_connection();
  if (!c || !top_level.windowHandle()) return;
  const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
  xcb_change_window_attributes(c, static_cast<xcb_window_t>(top_level.winId()), XCB_CW_BACK_PIXMAP,
                               &none);
}

bool put_icon(const QWidget& top_level, const QImage& base, const std::vector<int>& multiples) {
  xcb_connection_t* c = x_connection();
  if (!c || !top_level.windowHandle() || base.isNull() || multiples.empty()) return false;
  const xcb_atom_t icon_atom = atoms(c).icon;
  if (icon_atom == XCB_ATOM_NONE) return false;
  const QImage argb = base.convertToFormat(QImage::Format_ARGB32);
  const int w = argb.width(), h = argb.height();
  // Per size: its width and height, then each base row widened k times,
  // sent k times over.
  std::vector<std::vector<std::uint32_t>> rows;
  std::vector<std::uint32_t> sizes;
  std::size_t items = 0, parts = 0;
  for (const int k : multiples) {
    sizes.insert(sizes.end(),
                 {static_cast<std::uint32_t>(w * k), static_cast<std::uint32_t>(h * k)});
    for (int y = 0; y < h; ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
      std::vector<std::uint32_t>& row = rows.emplace_back(static_cast<std::size_t>(w * k));
      for (int x = 0; x < w; ++x)
        std::fill_n(row.begin() + x * k, k, static_cast<std::uint32_t>(from[x]));
    }
    items += 2 + static_cast<std::size_t>(w * k) * static_cast<std::size_t>(h * k);
    parts += 1 + static_cast<std::size_t>(h * k);
  }
  // The request's own words, and writev's limit on the parts of one write.
  if (items + 6 > xcb_get_maximum_request_length(c) || parts + 4 > IOV_MAX) return false;
  xcb_change_property_request_t head{};
  head.mode = XCB_PROP_MODE_REPLACE;
  head.window = static_cast<xcb_window_t>(top_level.winId());
  head.property = icon_atom;
  head.type = XCB_ATOM_CARDINAL;
  head.format = 32;
  head.data_len = static_cast<std::uint32_t>(items);
  // xcb takes the two parts before the request for its own use.
  std::vector<iovec> v(2);
  v.push_back({&head, sizeof head});
  v.push_back({nullptr, 0});  // no padding after the header
  std::size_t row = 0;
  for (std::size_t i = 0; i < multiples.size(); ++i) {
    const int k = multiples[i];
    v.push_back({&sizes[2 * i], 2 * sizeof(std::uint32_t)});
    for (int y = 0; y < h; ++y, ++row)
      for (int again = 0; again < k; ++again)
        v.push_back({rows[row].data(), rows[row].size() * sizeof(std::uint32_t)});
  }
  const xcb_protocol_request_t request{v.size() - 2, nullptr, XCB_CHANGE_PROPERTY, 1};
  // xcb writes out whatever it does not copy before it returns.
  xcb_send_request(c, 0, v.data() + 2, &request);
  xcb_flush(c);
  return true;
}

void* x11_connection() { return x_connection(); }

bool x11_broken(void* connection) {
  return connection && xcb_connection_has_error(static_cast<xcb_connection_t*>(connection)) != 0;
}

}  // namespace qtk
