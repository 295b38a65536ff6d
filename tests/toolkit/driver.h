// What the contract suite needs of a binding to act as a player would and to
// look at the result. Each binding's test executable defines make_driver().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

class Driver {
 public:
  virtual ~Driver() = default;

  // Real input, delivered as the binding delivers it from a player.
  virtual void click(tk::Button& b) = 0;
  virtual void click(tk::Window& w) = 0;  // on its background, away from every control
  virtual void close_box(tk::Window& w) = 0;
  virtual void mouse_down(tk::Picture& p, float x, float y) = 0;
  // A key pressed and released where the window's keyboard focus is, with
  // the modifiers of the Shift bits held.
  virtual void key(tk::Window& w, std::int16_t key_code, std::int16_t shift = 0) = 0;
  // Lets ms of time pass with the event loop running: timers tick.
  virtual void wait(int ms) = 0;
  // Lets ms of time pass inside the running handler, the event loop blocked.
  virtual void stall(int ms) = 0;
  // The binding's clock in milliseconds: real time, or the virtual clock.
  virtual double now_ms() = 0;
  // Waits with the event loop running until pred() holds or max_ms have
  // passed; says whether it held. Deadlines are generous: a loaded machine
  // may run a timer late, never early.
  bool wait_until(const std::function<bool()>& pred, int max_ms) {
    const double until = now_ms() + max_ms;
    while (!pred()) {
      if (now_ms() >= until) return false;
      wait(5);
    }
    return true;
  }

  // The retained image of a surface, one logical pixel, read back from
  // what the binding keeps (not from a screen capture).
  virtual tk::Color pixel(const tk::Surface& s, int x, int y) = 0;
  // The smallest rectangle holding every pixel of colour c in the retained
  // image, where the binding draws text as pixels; for a binding that keeps
  // text as records, the anchor of the print with that colour as a 1x1 rect.
  virtual tk::Rect ink(const tk::Surface& s, tk::Color c) = 0;
  // Whether the picture area shows a focus mark now, on screen and not in
  // its retained image.
  virtual bool focus_mark_drawn(const tk::Picture& p) = 0;
  // The texts printed on the window that the binding keeps for readers, in
  // printed order.
  virtual std::vector<std::string> printed(const tk::Window& w) = 0;
  // The window's outer size in pixels, as the binding took it from twips.
  virtual tk::Rect outer_size(const tk::Window& w) = 0;
  // Whether the binding has the window on screen now.
  virtual bool on_screen(const tk::Window& w) = 0;
  // The caption of the window that owns the modal window `modal`, or with
  // nullptr the message box up now (call it from answer); "" for none.
  virtual std::string owner_caption(const tk::Window* modal) = 0;
  // Whether the program has ended (the binding's event loop was told to quit).
  virtual bool ended() = 0;

  // The player, called from inside modal loops: answers a message box
  // (return vbOK, vbYes or vbNo), acts on a modal window (click or close it,
  // or wait). Set before the action that opens them.
  std::function<int(const std::string& text)> answer;
  std::function<void(tk::Window& modal)> act;
};

// A fresh binding installed as tk::platform(), with the lifecycle reset.
std::unique_ptr<Driver> make_driver();
