// One connection to an X server as every test and benchmark of the real
// program uses it: opened with XTEST checked and X errors left to each caller
// (windows come and go while we look at them), properties and names read,
// pixels grabbed, real XTEST input sent, and client messages to a window or to
// the manager on the root. XDisplay (no manager), WmDisplay (a manager at
// work) and XProbe (what only a second client does) are built on it.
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
// _NET_FRAME_EXTENTS, or reparents it where it publishes none), at most ms
// milliseconds. A manager names itself on the root window before its start-up
// is over, and one (openbox) drops a window mapped in between: a probe window,
// mapped again until it is framed, tells that the manager is at work.
bool manager_frames_new_windows(Display* dpy, int ms);

class XConnection {
 public:
  explicit XConnection(const std::string& name);  // throws std::runtime_error
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  Display* dpy() const { return dpy_; }
  Window root() const { return DefaultRootWindow(dpy_); }
  Atom atom(const char* name);
  // Sends what is queued and waits until the server has done it.
  void sync();

  // 32-bit items of a property (CARDINAL, WINDOW, ATOM...), all of them.
  std::vector<unsigned long> cardinals(Window w, Atom property, Atom type);
  // _NET_WM_NAME, else WM_NAME; "" for none.
  std::string window_name(Window w);
  bool manager_frames_new_windows(int ms) { return ::manager_frames_new_windows(dpy_, ms); }

  // The screen as the player sees it, clipped to the screen.
  std::optional<Image> grab_screen(int x, int y, int width, int height);
  std::optional<Image> grab(Drawable d, int x, int y, int width, int height) {
    return grab_area(dpy_, d, x, y, width, height);
  }

  // XTEST input, at root coordinates; keys go where the focus is, or to
  // `focus` given the focus first (as a manager would on a click).
  void pointer_to(int root_x, int root_y);
  void click_at(int root_x, int root_y);
  void key(KeySym key, Window focus = 0);
  void alt_key(KeySym key, Window focus = 0);  // Alt held around the key

  // WM_DELETE_WINDOW to the window, as a frame's close box sends it.
  void close_box(Window w);
  // A client message about the window to the root, where the manager reads it.
  void ask_manager(Window w, const char* message, long l0, long l1 = 0);

 private:
  Display* dpy_ = nullptr;
};
