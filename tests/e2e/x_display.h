// What a player does on an X display, through Xlib and XTest: see the
// top-level windows (name, place, size), read their pixels, move the pointer,
// click, press keys and use a window's close box. No window manager runs, so
// a top-level window is a child of the root, unframed, and its outer size is
// its client area.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

std::string to_string(Rgb c);

// A mapped top-level window as the server reports it.
struct TopWindow {
  Window id = 0;
  std::string name;  // _NET_WM_NAME, else WM_NAME
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int root_x, int root_y) const {
    return root_x >= x && root_x < x + width && root_y >= y && root_y < y + height;
  }
};

class Image {
 public:
  Image(int width, int height) : width_(width), height_(height), pixels_(width * height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const { return pixels_[y * width_ + x]; }
  void set(int x, int y, Rgb c) { pixels_[y * width_ + x] = c; }
  bool save_ppm(const std::string& path) const;

 private:
  int width_, height_;
  std::vector<Rgb> pixels_;
};

// A rectangle of a window or of the root, as its pixels are now; nothing for
// an empty rectangle or one the server cannot read.
std::optional<Image> grab_area(Display* dpy, Drawable d, int x, int y, int width, int height);
// A text property of a window (_NET_WM_NAME, WM_NAME); "" where it has none.
std::string text_property(Display* dpy, Window w, Atom property);

// Waits until a window manager frames a window mapped now (it sets
// _NET_FRAME_EXTENTS), at most ms milliseconds. A manager names itself on the
// root window before its start-up is over, and one (openbox) drops a window
// mapped in between: a probe window, mapped again until it is framed, tells
// that the manager is at work.
bool manager_frames_new_windows(Display* dpy, int ms);

class XDisplay {
 public:
  explicit XDisplay(const std::string& name);  // throws std::runtime_error
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Whether a window manager is at work on this display (see above).
  bool manager_frames_new_windows(int ms) { return ::manager_frames_new_windows(dpy_, ms); }
  // Mapped, named top-level windows, bottom of the stack first.
  std::vector<TopWindow> top_windows();
  // The window's pixels, or nothing if it went away meanwhile. Parts that
  // another window covers show that window or nothing useful.
  std::optional<Image> grab(const TopWindow& w);
  // A part of the screen as the player sees it, every window in its place.
  std::optional<Image> grab_screen(int x, int y, int width, int height);

  // Positions are relative to the window's top-left corner.
  void move_pointer(const TopWindow& w, int x, int y);
  void click(const TopWindow& w, int x, int y);
  void key(const TopWindow& w, KeySym key);  // pointer and focus into the window first
  void close_box(const TopWindow& w);        // WM_DELETE_WINDOW, as a frame would send

 private:
  std::string window_name(Window w);
  std::optional<Image> grab_area(Drawable d, int x, int y, int width, int height);
  void flush();

  Display* dpy_ = nullptr;
  Atom net_wm_name_, utf8_string_, wm_protocols_, wm_delete_window_;
};
