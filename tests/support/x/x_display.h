// What a player does on an X display with no window manager, through the
// harness's connection: see the top-level windows (name, place, size), read
// their pixels, move the pointer, click, press keys and use a window's close
// box. A top-level window is then a child of the root, unframed, and its outer
// size is its client area.
#pragma once

#include <string>
#include <vector>

#include "tests/support/x/x_connection.h"

// A mapped top-level window as the server reports it.
struct TopWindow {
  Window id = 0;
  std::string name;  // _NET_WM_NAME, else WM_NAME
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int root_x, int root_y) const {
    return root_x >= x && root_x < x + width && root_y >= y && root_y < y + height;
  }
};

class XDisplay : public XConnection {
 public:
  explicit XDisplay(const std::string& name) : XConnection(name) {}  // throws std::runtime_error

  // Mapped, named top-level windows, bottom of the stack first.
  std::vector<TopWindow> top_windows();
  // The window's pixels, or nothing if it went away meanwhile. Parts that
  // another window covers show that window or nothing useful.
  using XConnection::grab;
  std::optional<Image> grab(const TopWindow& w);

  // Positions are relative to the window's top-left corner.
  void move_pointer(const TopWindow& w, int x, int y);
  void click(const TopWindow& w, int x, int y);
  using XConnection::key;
  void key(const TopWindow& w, KeySym key);  // pointer and focus into the window first
  using XConnection::close_box;
  void close_box(const TopWindow& w) { close_box(w.id); }
};
