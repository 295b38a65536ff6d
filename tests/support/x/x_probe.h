// What only a second client can do, on a connection of its own beside the
// player's: ask a window whether its program still answers (_NET_WM_PING, the
// round trip a window manager uses to spot a hung program), read which process
// owns a window, and press keys to a window given the focus first, with Alt
// held too.
#pragma once

#include <optional>
#include <string>

#include "tests/support/x/x_connection.h"

class XProbe : public XConnection {
 public:
  explicit XProbe(const std::string& display);  // throws std::runtime_error

  // Seconds until the window's program answered a ping, or nothing when it
  // did not within `timeout` (or the window went away meanwhile).
  std::optional<double> ping(Window w, double timeout);
  // _NET_WM_PID of the window, 0 if it has none.
  long pid_of(Window w);
  // Keys as real XTEST input, to the window given the focus first (as a
  // window manager would on a click); Alt held down around the key.
  void key(Window focus, KeySym key) { XConnection::key(key, focus); }
  void alt_key(Window focus, KeySym key) { XConnection::alt_key(key, focus); }

 private:
  long serial_ = 0;
};
