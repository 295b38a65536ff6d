// Watches what the X server really shows of every top-level window while a
// game runs: after each change on screen (an XDamage report on the root) it
// reads every mapped window's pixels, and counts the reads in which a window
// shows nothing but one colour, its background without a line of its text.
// Under a window manager it reads the client inside each frame. It runs on a
// thread and a connection of its own, so that the reads follow the screen
// while the player waits for windows.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class FrameWatch {
 public:
  // One showing of a window in which it was read empty at least once.
  struct Blank {
    std::string window;  // its name and size
    int reads = 0;       // reads that found it one colour
    double ms = 0;       // from the first such read to the first with more
  };

  explicit FrameWatch(const std::string& display);  // throws std::runtime_error
  ~FrameWatch();
  FrameWatch(const FrameWatch&) = delete;
  FrameWatch& operator=(const FrameWatch&) = delete;

  // Stops watching; what was seen, in the order the showings ended.
  std::vector<Blank> stop();
  int reads() const { return reads_; }        // window reads judged
  int showings() const { return showings_; }  // windows mapped meanwhile

 private:
  struct Shown;
  void run();

  Display* dpy_ = nullptr;
  unsigned long damage_ = 0;  // the root's
  int damage_event_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> reads_{0}, showings_{0};
  std::vector<Blank> blanks_;
  std::thread thread_;
};
