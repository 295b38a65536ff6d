// Where a top-level window goes: centred on its owner's frame or on the
// screen, by its outer size, frame included. An X window manager frames a
// window only after it is mapped, so the first placement can only guess the
// frame; once the manager reports it, the window is placed again by its
// client position, which stays right whatever Qt believes of the frame.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace qtk {

// The top-left corner that centres a frame of `outer` size on `owner`'s
// frame, or on the screen with no visible owner; kept on the screen, the
// caption bar first.
QPoint centred(const QWidget& top, QSize outer, const QWidget* owner);

// Whether `point` is on `r`, or further on along the way `r` last `moved`:
// where the pointer is after dragging a window whose steps are reported late.
bool on_or_ahead(QPoint point, const QRect& r, QPoint moved);

// Whether the manager's frame takes its room from the window's size (a
// window of the game keeps its outer size, its client area giving way) or
// adds to it (a message box).
enum class FrameFits { within, around };

// Places a window about to be shown centred on `owner` (the screen with
// none), and keeps it there while its frame, its size and its owner's place
// settle: every window of the game and every message box, which Qt would
// place itself. A move by the player or the manager afterwards is left
// alone. Called again at each showing.
void keep_centred(QWidget& top, const QWidget* owner, FrameFits fits);

}  // namespace qtk
