// Where a top-level window goes: centred on its owner's frame or on the
// screen, by its outer size, frame included. An X window manager frames a
// window only after it is mapped, so the first placement cannot know the
// frame; once the manager reports it, the window is placed again by its
// client position, which stays right whatever Qt believes of the frame.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace qtk {

// The frame rectangle of a top-level widget as the platform reports it now
// (the client area alone while no frame is reported).
QRect frame_rect(const QWidget& top);

// The top-left corner that centres a frame of `outer` size on `owner`'s
// frame, or on the screen with no visible owner; kept on the screen, the
// caption bar first.
QPoint centred(const QWidget& top, QSize outer, const QWidget* owner);

// Moves a top-level widget so that its frame's top-left corner is at `at`.
void move_frame_to(QWidget& top, QPoint at);

// Keeps a window centred on its owner (the screen with none) while its frame
// and its size settle: a message box, which Qt places itself, and every
// window of the game. A move by the player or the manager afterwards is
// left alone.
void keep_centred(QWidget& top, const QWidget* owner);

// Centres again the boxes kept centred on `owner`, which has just been
// placed again: a box the board opens while it loads is up before the
// manager has framed the board.
void recentre_boxes_on(const QWidget& owner);

}  // namespace qtk
