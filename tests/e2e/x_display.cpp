/*
 * Reads windows with XQueryTree and XGetImage, and acts on them with XTEST events and a
 * ClientMessage. A TopWindow from top_windows() is a snapshot: the grab and input methods use the
 * position and size stored in it and do not ask the server again, so it must be fetched anew once
 * a window has moved or changed size. The XDisplay methods share one connection, and each input
 * method ends in flush(). X errors are swallowed, so failures show as null, zero or empty results.
 */
#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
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

// Scales one colour field of a pixel to 0..255, whatever its width. With mask 0xf800 the shift is
// 11 and max is 31, so a field of 31 gives 255 and one of 16 gives 131. A zero mask must leave
// early, since max would be 0 and divide.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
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
    // Copied channel by channel, so the file gets bytes in r, g, b order whatever the layout of
    // Rgb.
    const unsigned char rgb[3] = {p.r, p.g, p.b};
    std::fwrite(rgb, 1, 3, f);
  }
  return std::fclose(f) == 0;
}

XDisplay::XDisplay(const std::string& name) {
  dpy_ = XOpenDisplay(name.c_str());
  if (!dpy_) throw std::runtime_error("cannot open X display " + name);
  // Xlib keeps one error handler for the whole process, so this also covers other connections and
  // outlives this object.
  XSetErrorHandler(ignore_x_error);
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(dpy_, &event_base, &error_base, &major, &minor)) {
    // The destructor does not run when a constructor throws, so the connection is closed by hand.
    XCloseDisplay(dpy_);
    throw std::runtime_error("the X server has no XTEST extension");
  }
  net_wm_name_ = XInternAtom(dpy_, "_NET_WM_NAME", False);
  utf8_string_ = XInternAtom(dpy_, "UTF8_STRING", False);
  wm_protocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  wm_delete_window_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
}

XDisplay::~XDisplay() { XCloseDisplay(dpy_); }

std::string XDisplay::window_name(Window w) {
  // An empty _NET_WM_NAME counts as missing and falls through to WM_NAME.
  for (const Atom property : {net_wm_name_, static_cast<Atom>(XA_WM_NAME)})
    if (std::string name = text_property(dpy_, w, property); !name.empty()) return name;
  return "";
}

std::vector<TopWindow> XDisplay::top_windows() {
  Window root_return, parent_return;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<TopWindow> result;
  if (!XQueryTree(dpy_, DefaultRootWindow(dpy_), &root_return, &parent_return, &children, &count))
    return result;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a;
    // A window can vanish between XQueryTree and this call; it is then skipped like an unmapped
    // one.
    if (!XGetWindowAttributes(dpy_, children[i], &a) || a.map_state != IsViewable) continue;
    std::string name = window_name(children[i]);
    if (name.empty()) continue;
    result.push_back({children[i], std::move(name), a.x, a.y, a.width, a.height});
  }
  if (children) XFree(children);
  return result;
}

std::optional<Image> XDisplay::grab_area(Drawable d, int x, int y, int width, int height) {
  return ::grab_area(dpy_, d, x, y, width, height);
}

std::optional<Image> XDisplay::grab(const TopWindow& w) {
  // The rectangle must lie inside the window, so one that has shrunk since it was listed yields
  // nothing.
  return grab_area(w.id, 0, 0, w.width, w.height);
}

std::optional<Image> XDisplay::grab_screen(int x, int y, int width, int height) {
  const int screen_w = DisplayWidth(dpy_, DefaultScreen(dpy_));
  const int screen_h = DisplayHeight(dpy_, DefaultScreen(dpy_));
  // XGetImage refuses a rectangle that leaves the root, so it is clipped first. With x = -10 and
  // width = 100 the image covers 0 to 90: it is 90 wide, and its column 0 is screen column 0, not
  // -10.
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + width, screen_w), bottom = std::min(y + height, screen_h);
  if (right <= left || bottom <= top) return std::nullopt;
  return grab_area(DefaultRootWindow(dpy_), left, top, right - left, bottom - top);
}

// XSync waits until the server has handled the requests, where XFlush would just send them; False
// keeps queued events.
void XDisplay::flush() { XSync(dpy_, False); }

void XDisplay::move_pointer(const TopWindow& w, int x, int y) {
  XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), w.x + x, w.y + y, CurrentTime);
  flush();
}

void XDisplay::click(const TopWindow& w, int x, int y) {
  move_pointer(w, x, y);
  XTestFakeButtonEvent(dpy_, Button1, True, CurrentTime);
  XTestFakeButtonEvent(dpy_, Button1, False, CurrentTime);
  flush();
}

void XDisplay::key(const TopWindow& w, KeySym key) {
  // With no window manager, keys go where the pointer is; but Qt sends them to
  // the window it last saw gain the focus, and a window it has only just
  // mapped may not have it yet. Give it the focus, then the key: the server
  // delivers the two in that order.
  move_pointer(w, w.width / 2, w.height / 2);
  XSetInputFocus(dpy_, w.id, RevertToPointerRoot, CurrentTime);
  // XTEST takes key codes, and no modifier is pressed here, so the keysym should be one the key
  // gives without Shift.
  const KeyCode code = XKeysymToKeycode(dpy_, key);
  XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
  flush();
}

void XDisplay::close_box(const TopWindow& w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w.id;
  e.xclient.message_type = wm_protocols_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(wm_delete_window_);
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window.
  // That client decides what to do, so the window may still be open on return.
  XSendEvent(dpy_, w.id, False, NoEventMask, &e);
  flush();
}

bool manager_frames_new_windows(Display* dpy, int ms) {
  const Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
  const auto framed = [&](Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property also returns Success, with a count of 0, so both are tested.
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
  // Each probe is polled every 50 ms for up to a second, then replaced. With ms = 2500 three
  // probes get 1000, 1000 and 500 ms. Only the sleeps are counted, so the real wait is slightly
  // longer.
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
    XSync(dpy, False);
    if (done) return true;
  }
  return false;
}

std::optional<Image> grab_area(Display* dpy, Drawable d, int x, int y, int width, int height) {
  // Also keeps negative sizes from becoming huge in the unsigned casts below.
  if (width <= 0 || height <= 0) return std::nullopt;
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
  XDestroyImage(xi);
  return image;
}

std::string text_property(Display* dpy, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  // The length 1024 counts 32-bit units, so text is cut at 4096 bytes. Any type is accepted if its
  // items are 8-bit, and the bytes are returned without conversion.
  if (XGetWindowProperty(dpy, w, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 8)
    text.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return text;
}
