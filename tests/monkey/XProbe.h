// A second connection to the X server for what a player cannot do through
// XDisplay: ask a window whether its program still answers (_NET_WM_PING,
// the round trip a window manager uses to spot a hung program), read which
// process owns a window, and press a key with Alt held.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

class XProbe {
 public:
  explicit XProbe(const std::string& display);  // throws std::runtime_error
  ~XProbe();
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;

  // Seconds until the window's program answered a ping, or nothing when it
  // did not within `timeout` (or the window went away meanwhile).
  std::optional<double> ping(Window w, double timeout);
  // _NET_WM_PID of the window, 0 if it has none.
  long pid_of(Window w);
  // Keys as real XTEST input, to the window given the focus first (as a
  // window manager would on a click); Alt held down around the key.
  void key(Window focus, KeySym key);
  void alt_key(Window focus, KeySym key);

 private:
  Display* dpy_ = nullptr;
  Atom wm_protocols_, net_wm_ping_, net_wm_pid_;
  long serial_ = 0;
};
