// The window manager's frame round a top-level window in device pixels, as
// X11 managers publish it. Qt gives it in logical pixels only, each side
// rounded on its own: at 200 % a one-pixel edge reads as a whole logical
// pixel, and a client area sized from it comes out short.
#pragma once

#include <QColor>
#include <QMargins>
#include <QSize>
#include <optional>

class QWidget;

namespace qtk {

// _NET_FRAME_EXTENTS of the widget's window; nothing off X11 or before the
// manager has set it.
std::optional<QMargins> native_frame(const QWidget& top_level);

// Puts the skip-taskbar and skip-pager states in the widget's _NET_WM_STATE,
// which Qt has no call for; nothing off X11. For a window about to be mapped.
void stay_off_taskbar(const QWidget& top_level);

// Has the X server fill the widget's window with `colour` as it maps it, so
// that the window shows its background at once, before its first paint has
// reached the server; nothing off X11 or on a window with an alpha channel.
// background_painted() hands the window back to Qt's way, where the server
// leaves the window's contents alone on an exposure and Qt repaints them.
void background_on_map(const QWidget& top_level, QColor colour);
void background_painted(const QWidget& top_level);

// The logical client size whose device size, with `frame` device pixels
// round it, comes nearest to `outer` logical pixels at `ratio`; the larger
// of two equally near.
QSize client_within(QSize outer, QSize frame, double ratio);

}  // namespace qtk
