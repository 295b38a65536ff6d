// Keeps a top-level window to the frame its design asks for. The flags and
// hints ask a window manager for it; some managers still offer a minimize or
// maximize box (openbox draws both on every window, Qt's Wayland decoration
// too), and a compositor may maximize any window. The keeper answers what
// they do: it puts back a window minimized that has no minimize box, and
// every window maximized or made full-screen, and keeps the window's size.
#pragma once

#include <QObject>
#include <QSize>

class QWidget;
class QWindow;

namespace qtk {

struct FrameRules {
  bool minimize_box = false;
  bool taskbar = false;
};

class FrameKeeper : public QObject {
 public:
  // A child of the window, and the filter of its events.
  FrameKeeper(QWidget& window, FrameRules rules);

  // The window has just fixed its size (QWidget::setFixedSize).
  void fixed();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void before_map();
  void state_changed();
  void resized();
  bool drawn_by_qt() const;  // the frame, by Qt's Wayland decoration
  void modal_back();
  void watch_minimize();

  QWidget& window_;
  FrameRules rules_;
  QSize size_;              // the fixed size where the platform must not hold the window to it
  bool restoring_ = false;  // asked to leave maximized or full screen, not yet back
  bool painted_ = false;    // shown at least once
  const QWindow* watched_ = nullptr;  // whose minimizing is answered
};

// On Wayland, waits a little while at most for a window just shown to be on
// screen, before a box of its own is shown. A compositor maps windows in the
// order their first frames arrive and gives each new one the keyboard: a box
// that arrived first would lose it to its owner at once.
void wait_until_on_screen(QWidget* owner);

// Puts a window back on screen and gives it the focus if a manager has
// minimized it: the owner of a box that has just been answered, which some
// managers leave minimized when the player minimized it under its box.
void bring_back(QWidget* window);
// Raises the window and asks for the focus until it has it, `tries` times.
void take_focus(QWidget* window, int tries);

}  // namespace qtk
