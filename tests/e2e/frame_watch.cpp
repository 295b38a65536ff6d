#include "frame_watch.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <stdexcept>

#include "x_display.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whether every pixel of the image has one colour.
bool one_colour(XImage& image) {
  const unsigned long first = XGetPixel(&image, 0, 0) & 0xffffff;
  if (image.bits_per_pixel == 32) {
    for (int y = 0; y < image.height; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(image.data + y * image.bytes_per_line);
      for (int x = 0; x < image.width; ++x)
        if ((row[x] & 0xffffff) != first) return false;
    }
    return true;
  }
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if ((XGetPixel(&image, x, y) & 0xffffff) != first) return false;
  return true;
}

bool has_wm_state(Display* dpy, Window w, Atom wm_state) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(dpy, w, wm_state, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                     &data);
  if (data) XFree(data);
  return type != None;
}

// The client inside a frame a manager maps on the root: the first window
// down from it that has WM_STATE; 0 if none has (no manager runs).
Window client_in(Display* dpy, Window w, Atom wm_state, int depth = 0) {
  if (has_wm_state(dpy, w, wm_state)) return w;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (depth < 4 && XQueryTree(dpy, w, &root, &parent, &children, &n))
    for (unsigned int i = 0; i < n && !found; ++i)
      found = client_in(dpy, children[i], wm_state, depth + 1);
  if (children) XFree(children);
  return found;
}

}  // namespace

struct FrameWatch::Shown {
  std::string name;
  Window client = 0;          // what is read: the window itself, or the client a manager framed
  int x = 0, y = 0;           // the client's place on the root
  int dx = 0, dy = 0;         // and its offset from the window mapped on the root
  int width = 0, height = 0;  // the client's
  bool complete = false;      // read once with more than one colour
  int blank_reads = 0;
  Clock::time_point first_blank{};
  double blank_ms = 0;
};

FrameWatch::FrameWatch(const std::string& display) {
  dpy_ = XOpenDisplay(display.c_str());
  if (!dpy_) throw std::runtime_error("cannot open X display " + display);
  // A window that goes while it is read fails the read; that read is dropped.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  int error_base = 0;
  if (!XDamageQueryExtension(dpy_, &damage_event_, &error_base)) {
    XCloseDisplay(dpy_);
    throw std::runtime_error("the X server has no DAMAGE extension");
  }
  XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
  // Non-empty reports: one event until the damage is taken away, so that the
  // reads go at the pace the server can answer them.
  damage_ = XDamageCreate(dpy_, DefaultRootWindow(dpy_), XDamageReportNonEmpty);
  XSync(dpy_, False);
  thread_ = std::thread([this] { run(); });
}

FrameWatch::~FrameWatch() {
  stop();
  XCloseDisplay(dpy_);
}

std::vector<FrameWatch::Blank> FrameWatch::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  return blanks_;
}

void FrameWatch::run() {
  const Window root = DefaultRootWindow(dpy_);
  const int screen_w = DisplayWidth(dpy_, DefaultScreen(dpy_));
  const int screen_h = DisplayHeight(dpy_, DefaultScreen(dpy_));
  const Atom net_wm_name = XInternAtom(dpy_, "_NET_WM_NAME", False);
  const Atom wm_state = XInternAtom(dpy_, "WM_STATE", False);
  std::map<Window, Shown> shown;
  std::deque<XEvent> queue;
  const auto pull = [&] {
    while (XEventsQueued(dpy_, QueuedAfterReading) > 0) {
      XEvent e;
      XNextEvent(dpy_, &e);
      queue.push_back(e);
    }
  };
  const auto finish = [&](Window w) {
    const auto it = shown.find(w);
    if (it == shown.end()) return;
    if (it->second.blank_reads > 0) {
      if (!it->second.complete)
        it->second.blank_ms =
            std::chrono::duration<double, std::milli>(Clock::now() - it->second.first_blank)
                .count();
      const Shown& s = it->second;
      blanks_.push_back({s.name + " " + std::to_string(s.width) + "x" + std::to_string(s.height),
                         s.blank_reads, s.blank_ms});
    }
    shown.erase(it);
  };
  // A window that moved, changed or went between the read and its answer was
  // read in a state no longer known: that read is not judged.
  const auto changed = [&](Window w) {
    return std::any_of(queue.begin(), queue.end(), [w](const XEvent& e) {
      return (e.type == UnmapNotify && e.xunmap.window == w) ||
             (e.type == DestroyNotify && e.xdestroywindow.window == w) ||
             (e.type == ConfigureNotify && e.xconfigure.window == w);
    });
  };
  const auto read_all = [&] {
    for (auto& [id, s] : shown) {
      if (s.complete) continue;  // only a window's first frames are in doubt
      const int left = std::max(0, s.x), top = std::max(0, s.y);
      const int right = std::min(screen_w, s.x + s.width),
                bottom = std::min(screen_h, s.y + s.height);
      if (right <= left || bottom <= top) continue;
      XImage* image =
          XGetImage(dpy_, s.client, left - s.x, top - s.y, static_cast<unsigned>(right - left),
                    static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
      pull();
      if (!image) {
        // A framed client resized inside its frame tells only the frame's
        // listeners: its size is asked again for the next read.
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy_, s.client, &a)) {
          s.width = a.width;
          s.height = a.height;
        }
        continue;
      }
      if (!changed(id)) {
        ++reads_;
        if (!one_colour(*image)) {
          if (s.blank_reads > 0)
            s.blank_ms =
                std::chrono::duration<double, std::milli>(Clock::now() - s.first_blank).count();
          s.complete = true;
        } else if (s.blank_reads++ == 0) {
          s.first_blank = Clock::now();
        }
      }
      XDestroyImage(image);
    }
  };
  while (!stopping_) {
    pull();
    if (queue.empty()) {
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, 20);
      continue;
    }
    bool damaged = false;
    while (!queue.empty()) {
      const XEvent e = queue.front();
      queue.pop_front();
      if (e.type == damage_event_ + XDamageNotify) {
        damaged = true;
      } else if (e.type == MapNotify && e.xmap.event == root) {
        XWindowAttributes top, a;
        if (e.xmap.override_redirect || !XGetWindowAttributes(dpy_, e.xmap.window, &top)) continue;
        Window client = client_in(dpy_, e.xmap.window, wm_state);
        if (!client) client = e.xmap.window;
        int x = 0, y = 0;
        Window child = 0;
        if (!XGetWindowAttributes(dpy_, client, &a) ||
            !XTranslateCoordinates(dpy_, client, root, 0, 0, &x, &y, &child))
          continue;
        std::string name = text_property(dpy_, client, net_wm_name);
        if (name.empty()) name = text_property(dpy_, client, XA_WM_NAME);
        shown[e.xmap.window] = Shown{name, client, x, y, x - top.x, y - top.y, a.width, a.height};
        ++showings_;
        damaged = true;
      } else if (e.type == ConfigureNotify && e.xconfigure.event == root) {
        if (const auto it = shown.find(e.xconfigure.window); it != shown.end()) {
          Shown& w = it->second;
          w.x = e.xconfigure.x + w.dx;
          w.y = e.xconfigure.y + w.dy;
          if (w.client == e.xconfigure.window) {
            w.width = e.xconfigure.width;
            w.height = e.xconfigure.height;
          }
        }
      } else if (e.type == UnmapNotify && e.xunmap.event == root) {
        finish(e.xunmap.window);
      } else if (e.type == DestroyNotify && e.xdestroywindow.event == root) {
        finish(e.xdestroywindow.window);
      }
    }
    if (!damaged) continue;
    XDamageSubtract(dpy_, damage_, None, None);
    read_all();
  }
  for (auto it = shown.begin(); it != shown.end(); it = shown.begin()) finish(it->first);
}
