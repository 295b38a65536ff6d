// What the binding asks of the X server itself, where Qt has no call for it,
// and the window manager's frame as X11 managers publish it. The X11 calls do
// nothing off X11, and nothing in a build without xcb's headers: their xcb
// side is qt_native_frame_x11.cpp, and CMake builds qt_native_frame_none.cpp
// in its place where the headers are missing.
//
// The frame comes in device pixels here: Qt gives it in logical pixels only,
// each side rounded on its own, and at 200 % a one-pixel edge reads as a
// whole logical pixel, so a client area sized from it comes out short.
#pragma once

#include <QEvent>
#include <QImage>
#include <QMargins>
#include <QSize>
#include <optional>
#include <vector>

class QWidget;

namespace qtk {

// The event posted to a top-level widget when the X server reports its frame
// changed: reparented into one, or _NET_FRAME_EXTENTS set. Qt learns of both
// without telling the widget, and the window goes by its frame. Posted after
// Qt has taken the news in.
QEvent::Type frame_changed_event();
// Starts the watch for those, once; nothing off X11. It also ends the program
// with one line when another program destroys one of its top-level windows
// (xdotool windowclose): Qt would carry on with a window it can no longer
// show, a modal loop waiting for it for good, and the player would be left
// with a program they can neither see nor close.
void watch_frames();

// Whether a mouse button is held down on the X display now, wherever the
// pointer is: a window moving meanwhile is being dragged by the player, whose
// press the manager holds. False off X11.
bool pointer_button_held();

// _NET_FRAME_EXTENTS of the widget's window; nothing off X11 or before the
// manager has set it.
std::optional<QMargins> native_frame(const QWidget& top_level);

// Puts the skip-taskbar and skip-pager states in the widget's _NET_WM_STATE,
// which Qt has no call for; nothing off X11. For a window about to be mapped.
void stay_off_taskbar(const QWidget& top_level);

// Has the X server show the widget's first frame, rendered here before the
// window is mapped, as it maps the window: the window is whole in its first
// frame on screen, where a paint after mapping would leave the server's own
// fill or nothing there until it arrives. Nothing off X11 or on a window with
// an alpha channel, where a compositor or Wayland shows a window only once
// its first paint has come. background_painted() hands the window back to
// Qt's way, where the server leaves the window's contents alone on an
// exposure and Qt repaints them.
void first_frame_on_map(QWidget& top_level);
void background_painted(const QWidget& top_level);

// Sets the window's _NET_WM_ICON to `base` at each of `multiples` times its
// size, in that order, each pixel repeated: the bytes Qt would send for an
// icon of those sizes, in one request. Qt's way converts every size to 32
// bits a pixel and copies them all into one buffer before it sends them,
// over half a megabyte held for a moment; here each row of each size is
// made once and sent as often as it repeats. False off X11, or where the
// server would not take a request that long.
bool put_icon(const QWidget& top_level, const QImage& base, const std::vector<int>& multiples);

// The program's X connection, nullptr off X11; and whether that connection
// has broken, which xcb tells from any thread: Qt's messages about requests
// failing meanwhile are kept back (qt_messages).
void* x11_connection();
bool x11_broken(void* connection);

// The logical client size whose device size, with `frame` device pixels
// round it, comes nearest to `outer` logical pixels at `ratio`; the larger
// of two equally near.
QSize client_within(QSize outer, QSize frame, double ratio);

}  // namespace qtk
