/*
 * Wraps one Xlib connection: properties are read, pixels are copied into images, and input and
 * client messages are sent. Opening it installs an error handler that swallows X errors for the
 * whole process, so a request about a vanished window shows up as a failed or empty result that
 * each reader turns into an empty string, list or optional. The free functions take a bare display
 * and rely on that handler being in place. Input and messages end in a sync, which means the
 * server has processed them, not that a client has reacted.
 */
#include "tests/support/x/x_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <stdexcept>

namespace {

// Windows come and go while we look at them; a request about one that has just
// gone fails with BadWindow or BadMatch, which the default handler would turn
// into an exit. Each caller checks its own result instead.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Scales a colour field of any width to 0..255. With a green mask of 0x07e0 the shift is 5 and the
// maximum 63, so a field value of 32 becomes 32*255/63 = 129.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
  // An empty mask would make the shift as wide as the type, which is undefined, and the maximum
  // zero.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long max = mask >> shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

std::string to_string(Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

bool Image::save_ppm(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", width_, height_);
  for (const Rgb& p : pixels_) {
    const unsigned char rgb[3] = {p.r, p.g, p.b};
    std::fwrite(rgb, 1, 3, f);
  }
  // Output is buffered, so a full disk may only show when closing flushes it; hence the result
  // comes from the close.
  return std::fclose(f) == 0;
}

std::optional<Image> grab_area(Display* dpy, Drawable d, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  // The server refuses a window that is not viewable or a rectangle reaching outside it; the null
  // result then becomes an empty optional.
  XImage* xi = XGetImage(dpy, d, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                         AllPlanes, ZPixmap);
  if (!xi) return std::nullopt;
  Image image(width, height);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const unsigned long p = XGetPixel(xi, col, row);
      image.set(col, row,
                {channel(p, xi->red_mask), channel(p, xi->green_mask), channel(p, xi->blue_mask)});
    }
  // Frees the pixel data along with the image structure.
  XDestroyImage(xi);
  return image;
}

std::string text_property(Display* dpy, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  // The length is in 32-bit units, so at most 4096 bytes are read and longer text is cut. Any type
  // is accepted, which lets UTF8_STRING and STRING both through, without conversion.
  if (XGetWindowProperty(dpy, w, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 8)
    text.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return text;
}

bool manager_frames_new_windows(Display* dpy, int ms) {
  const Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
  const auto framed = [&](Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(dpy, w, extents, 0, 4, False, AnyPropertyType, &type,
                                        &format, &count, &after, &data) == Success &&
                     count > 0;
    if (data) XFree(data);
    if (has) return true;
    // i3 publishes no frame extents: its frame is the window it reparents
    // the client into.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return false;
    if (children) XFree(children);
    return parent != root;
  };
  // Each probe gets up to 20 looks 50 ms apart, then is replaced by a new one. With ms at 2500 the
  // probes last 1000, 1000 and 500 ms; with ms at zero none is mapped and the answer is false.
  for (int waited = 0; waited < ms;) {
    const Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(dpy, probe);
    XFlush(dpy);
    bool done = false;
    for (int tried = 0; tried < 1000 && waited < ms && !done; tried += 50, waited += 50) {
      done = framed(probe);
      if (!done) usleep(50 * 1000);
    }
    XDestroyWindow(dpy, probe);
    // Makes sure the server has removed the probe before the next one is mapped or the caller goes
    // on.
    XSync(dpy, False);
    if (done) return true;
  }
  return false;
}

XConnection::XConnection(const std::string& name) {
  dpy_ = XOpenDisplay(name.c_str());
  if (!dpy_) throw std::runtime_error("cannot open X display " + name);
  // Xlib keeps one error handler per process, so this affects every other connection too.
  XSetErrorHandler(ignore_x_error);
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(dpy_, &event_base, &error_base, &major, &minor)) {
    // A constructor that throws never gets its destructor run, so the connection is closed by
    // hand.
    XCloseDisplay(dpy_);
    throw std::runtime_error("the X server has no XTEST extension");
  }
}

XConnection::~XConnection() { XCloseDisplay(dpy_); }

Atom XConnection::atom(const char* name) { return XInternAtom(dpy_, name, False); }

void XConnection::sync() { XSync(dpy_, False); }

std::vector<unsigned long> XConnection::cardinals(Window w, Atom property, Atom type) {
  std::vector<unsigned long> values;
  long offset = 0;
  while (true) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int ok = XGetWindowProperty(dpy_, w, property, offset, 1 << 16, False, type, &actual,
                                      &format, &count, &after, &data);
    // A property that does not exist comes back with format 0, and a vanished window fails the
    // call. Either way the loop ends with what was read so far, usually nothing.
    if (ok != Success || format != 32) {
      if (data) XFree(data);
      break;
    }
    // Xlib hands 32-bit items over as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    values.insert(values.end(), items, items + count);
    XFree(data);
    if (after == 0) break;
    // Offsets count 32-bit items, as the returned count does: of 100000 items the first read
    // brings 65536 and the second starts there.
    offset += static_cast<long>(count);
  }
  return values;
}

std::string XConnection::window_name(Window w) {
  for (const Atom property : {atom("_NET_WM_NAME"), static_cast<Atom>(XA_WM_NAME)})
    if (std::string name = text_property(dpy_, w, property); !name.empty()) return name;
  return "";
}

// The result may be smaller than asked for, and its first pixel is the clipped corner: x=-10 with
// width 100 gives 90 columns starting at screen column 0.
std::optional<Image> XConnection::grab_screen(int x, int y, int width, int height) {
  const int screen_w = DisplayWidth(dpy_, DefaultScreen(dpy_));
  const int screen_h = DisplayHeight(dpy_, DefaultScreen(dpy_));
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + width, screen_w), bottom = std::min(y + height, screen_h);
  if (right <= left || bottom <= top) return std::nullopt;
  return grab_area(dpy_, root(), left, top, right - left, bottom - top);
}

void XConnection::pointer_to(int root_x, int root_y) {
  XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), root_x, root_y, CurrentTime);
  sync();
}

void XConnection::click_at(int root_x, int root_y) {
  pointer_to(root_x, root_y);
  XTestFakeButtonEvent(dpy_, Button1, True, CurrentTime);
  XTestFakeButtonEvent(dpy_, Button1, False, CurrentTime);
  sync();
}

void XConnection::key(KeySym key, Window focus) {
  if (focus) XSetInputFocus(dpy_, focus, RevertToPointerRoot, CurrentTime);
  // Only the keycode is sent, with no modifiers, so a keysym that needs Shift arrives as its
  // unshifted key.
  const KeyCode code = XKeysymToKeycode(dpy_, key);
  XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
  sync();
}

void XConnection::alt_key(KeySym key, Window focus) {
  const KeyCode alt = XKeysymToKeycode(dpy_, XK_Alt_L);
  // Focus moves before Alt goes down, so the window sees the Alt press as well as the key.
  if (focus) XSetInputFocus(dpy_, focus, RevertToPointerRoot, CurrentTime);
  XTestFakeKeyEvent(dpy_, alt, True, CurrentTime);
  this->key(key, focus);
  XTestFakeKeyEvent(dpy_, alt, False, CurrentTime);
  sync();
}

void XConnection::close_box(Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = atom("WM_PROTOCOLS");
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // bypassing the manager.
  XSendEvent(dpy_, w, False, NoEventMask, &e);
  sync();
}

void XConnection::ask_manager(Window w, const char* message, long l0, long l1) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = atom(message);
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  // A manager selects substructure redirection on the root, so this mask is what gets the message
  // to it. Callers that need the effect must poll for it.
  XSendEvent(dpy_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  sync();
}
