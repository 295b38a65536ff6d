/*
 * Holds its own X connection from constructor to destructor. The constructor looks up the atoms
 * that ping() and pid_of() need and subscribes to the root window's events, without which ping()
 * would see no replies. The key methods set the focus and then inject input, with alt_key()
 * wrapping key().
 */
#include "tests/monkey/XProbe.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <stdexcept>

namespace {

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

XProbe::XProbe(const std::string& display) {
  dpy_ = XOpenDisplay(display.c_str());
  if (!dpy_) throw std::runtime_error("cannot open X display " + display);
  // Xlib's default handler ends the process on an error such as a window that has just closed. The
  // replacement applies to every X connection in the process.
  XSetErrorHandler(ignore_x_error);
  wm_protocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  net_wm_ping_ = XInternAtom(dpy_, "_NET_WM_PING", False);
  net_wm_pid_ = XInternAtom(dpy_, "_NET_WM_PID", False);
  // The answer to a ping goes to the root window, to whoever listens there
  // for structure changes.
  XSelectInput(dpy_, DefaultRootWindow(dpy_), StructureNotifyMask | SubstructureNotifyMask);
  XSync(dpy_, False);
}

XProbe::~XProbe() { XCloseDisplay(dpy_); }

std::optional<double> XProbe::ping(Window w, double timeout) {
  using Clock = std::chrono::steady_clock;
  // A fresh serial keeps a late reply to an earlier, timed-out ping from counting for this one.
  const long serial = ++serial_;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = wm_protocols_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(net_wm_ping_);
  e.xclient.data.l[1] = serial;  // stands for the timestamp; comes back unchanged
  e.xclient.data.l[2] = static_cast<long>(w);
  XSendEvent(dpy_, w, False, NoEventMask, &e);
  XFlush(dpy_);
  const auto start = Clock::now();
  const auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  while (since() < timeout) {
    // Events that do not match are dropped, which also empties the queue.
    while (XPending(dpy_) > 0) {
      XEvent r;
      XNextEvent(dpy_, &r);
      if (r.type == ClientMessage && r.xclient.message_type == wm_protocols_ &&
          static_cast<Atom>(r.xclient.data.l[0]) == net_wm_ping_ && r.xclient.data.l[1] == serial &&
          static_cast<Window>(r.xclient.data.l[2]) == w)
        return since();
    }
    pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
    ::poll(&p, 1, 10);
  }
  return std::nullopt;
}

long XProbe::pid_of(Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  // Xlib hands over format 32 data as an array of long, even where long has 64 bits, hence the
  // cast below.
  if (XGetWindowProperty(dpy_, w, net_wm_pid_, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32 && count == 1)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

void XProbe::key(Window focus, KeySym key) {
  XSetInputFocus(dpy_, focus, RevertToPointerRoot, CurrentTime);
  const KeyCode code = XKeysymToKeycode(dpy_, key);
  XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
  XSync(dpy_, False);
}

void XProbe::alt_key(Window focus, KeySym key) {
  const KeyCode alt = XKeysymToKeycode(dpy_, XK_Alt_L);
  XSetInputFocus(dpy_, focus, RevertToPointerRoot, CurrentTime);
  XTestFakeKeyEvent(dpy_, alt, True, CurrentTime);
  // The qualifier is needed because the parameter hides the method of the same name. Alt stays
  // down until key() has pressed and released its key.
  this->key(focus, key);
  XTestFakeKeyEvent(dpy_, alt, False, CurrentTime);
  XSync(dpy_, False);
}
