/*
 * Pings a window with a _NET_WM_PING client message, waits on this connection for the echo, and
 * looks up the process id a window states. While it waits, ping() takes events off the queue and
 * drops those that don't match.
 */
#include "tests/support/x/x_probe.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>

XProbe::XProbe(const std::string& display) : XConnection(display) {
  // The answer to a ping goes to the root window, to whoever listens there
  // for structure changes.
  XSelectInput(dpy(), root(), StructureNotifyMask | SubstructureNotifyMask);
  sync();
}

std::optional<double> XProbe::ping(Window w, double timeout) {
  using Clock = std::chrono::steady_clock;
  // A new number per ping keeps a late echo apart: if ping 1 times out, its echo carries 1, and
  // ping 2, looking for 2, skips it.
  const long serial = ++serial_;
  const Atom protocols = atom("WM_PROTOCOLS"), ping = atom("_NET_WM_PING");
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(ping);
  e.xclient.data.l[1] = serial;  // stands for the timestamp; comes back unchanged
  e.xclient.data.l[2] = static_cast<long>(w);
  XSendEvent(dpy(), w, False, NoEventMask, &e);
  XFlush(dpy());
  const auto start = Clock::now();
  const auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  while (since() < timeout) {
    // Empties Xlib's own queue before polling, since poll() sees only the socket and not events
    // already read from it.
    while (XPending(dpy()) > 0) {
      XEvent r;
      XNextEvent(dpy(), &r);
      if (r.type == ClientMessage && r.xclient.message_type == protocols &&
          static_cast<Atom>(r.xclient.data.l[0]) == ping && r.xclient.data.l[1] == serial &&
          static_cast<Window>(r.xclient.data.l[2]) == w)
        return since();
    }
    pollfd p{ConnectionNumber(dpy()), POLLIN, 0};
    ::poll(&p, 1, 10);
  }
  return std::nullopt;
}

long XProbe::pid_of(Window w) {
  const auto pid = cardinals(w, atom("_NET_WM_PID"), XA_CARDINAL);
  return pid.size() == 1 ? static_cast<long>(pid[0]) : 0;
}
