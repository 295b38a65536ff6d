// Keeps a top-level window to the frame its design asks for. The flags and
// hints ask a window manager for it; some managers still offer a minimize or
// maximize box (openbox draws both on every window, Qt's Wayland decoration
// too), and a compositor may maximize any window. The keeper answers what
// they do: it puts back a window minimized that has no minimize box, and
// every window maximized or made full-screen. This file holds what it does
// on X11 and where no manager runs; qt_frame_wayland.cpp what it does on
// Wayland instead.
#pragma once

#include <QObject>

class QWidget;

namespace qtk {

struct FrameRules {
  bool minimize_box = false;
  bool taskbar = false;
};

class FrameKeeper : public QObject {
 public:
  // A child of the window, and the filter of its events: the Wayland keeper
  // on Wayland, this one elsewhere.
  static FrameKeeper* keep(QWidget& window, FrameRules rules);

  // The window has just fixed its size (QWidget::setFixedSize).
  virtual void fixed() {}

 protected:
  static constexpr Qt::WindowStates sized_by_platform = Qt::WindowMaximized | Qt::WindowFullScreen;

  FrameKeeper(QWidget& window, FrameRules rules);
  bool eventFilter(QObject* watched, QEvent* e) override;

  virtual void before_map();
  virtual void activated();
  // The states the window is put back from.
  virtual Qt::WindowStates refused() const;
  // Just before the window is put back from `now`.
  virtual void leaving(Qt::WindowStates) {}
  // The shown box that blocks this window, if any.
  QWidget* blocking_box() const;

  QWidget& window_;
  const FrameRules rules_;

 private:
  void state_changed();
};

// The keeper of a window on Wayland (qt_frame_wayland.cpp).
FrameKeeper* keep_wayland_frame(QWidget& window, FrameRules rules);

// On Wayland, waits a little while at most for a window just shown to be on
// screen, before a box of its own is shown. A compositor maps windows in the
// order their first frames arrive and gives each new one the keyboard: a box
// that arrived first would lose it to its owner at once. Elsewhere it
// returns at once.
void wait_until_on_screen(QWidget* owner);

// Puts a window back on screen and gives it the focus if a manager has
// minimized it: the owner of a box that has just been answered, which some
// managers leave minimized when the player minimized it under its box.
void bring_back(QWidget* window);
// Raises the window and asks for the focus until it has it, `tries` times.
void take_focus(QWidget* window, int tries);

}  // namespace qtk
