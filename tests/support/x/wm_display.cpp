/*
 * Reads windows from the properties a manager publishes on the root and on its clients, falling
 * back to the window tree where some are missing. A lookup turns an id into a snapshot of name,
 * client area and frame, and the listing and the drag build on it. A snapshot does not follow its
 * window, so look it up again after a move. Requests reach the manager as client messages and it
 * acts in its own time: activating and dragging poll for the outcome, while closing and minimizing
 * return at once.
 */
#include "tests/support/x/wm_display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <thread>

// The root's property holds the id of a window the manager owns, and the name is read from that
// window, not from the root.
std::string WmDisplay::manager() {
  const auto check = cardinals(root(), atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
  if (check.empty()) return "";
  return text_property(dpy(), static_cast<Window>(check[0]), atom("_NET_WM_NAME"));
}

// Gives nothing for a window that is gone or not viewable, so a window the manager has unmapped to
// minimize it drops out here and from the listing.
std::optional<Managed> WmDisplay::find(Window id) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy(), id, &a) || a.map_state != IsViewable) return std::nullopt;
  Managed m;
  m.id = id;
  m.name = text_property(dpy(), id, atom("_NET_WM_NAME"));
  if (m.name.empty()) m.name = text_property(dpy(), id, XA_WM_NAME);
  Window child = 0;
  // The attributes give a position relative to the parent, which is the frame once the client is
  // reparented, so the origin is translated to the root instead.
  if (!XTranslateCoordinates(dpy(), id, root(), 0, 0, &m.x, &m.y, &child)) return std::nullopt;
  m.width = a.width;
  m.height = a.height;
  const auto extents = cardinals(id, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL);
  // The property lists left, right, top, bottom in that order. Without all four the window stays
  // unframed with zero extents, unless the manager does not support the hint.
  if (extents.size() == 4) {
    m.framed = true;
    m.left = static_cast<int>(extents[0]);
    m.right = static_cast<int>(extents[1]);
    m.top = static_cast<int>(extents[2]);
    m.bottom = static_cast<int>(extents[3]);
  } else if (!supports("_NET_FRAME_EXTENTS")) {
    // The frame is the root's child the client was reparented into.
    const Window top = top_level(id);
    XWindowAttributes f;
    if (top != id && XGetWindowAttributes(dpy(), top, &f)) {
      const int fx = f.x - f.border_width, fy = f.y - f.border_width;
      const int fw = f.width + 2 * f.border_width, fh = f.height + 2 * f.border_width;
      m.framed = true;
      // For a borderless frame at (100,50) of 400x300 round a client at (104,74) of 392x272, this
      // gives left 4, top 24, right 500-496=4 and bottom 350-346=4.
      m.left = m.x - fx;
      m.top = m.y - fy;
      m.right = fx + fw - (m.x + m.width);
      m.bottom = fy + fh - (m.y + m.height);
    }
  }
  return m;
}

bool WmDisplay::supports(const std::string& name) {
  // The list is read on the first call and kept for the life of the object, even when empty, so
  // the manager must have published it before anything asks.
  if (!supported_) supported_ = atom_names(root(), "_NET_SUPPORTED");
  return std::find(supported_->begin(), supported_->end(), name) != supported_->end();
}

Window WmDisplay::top_level(Window w) {
  const Window root_window = root();
  while (true) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy(), w, &root, &parent, &children, &n)) return w;
    if (children) XFree(children);
    // A parent of 0 means w is the root itself. If a window vanishes during the climb, the last
    // one reached is returned.
    if (parent == root_window || parent == 0) return w;
    w = parent;
  }
}

std::vector<Managed> WmDisplay::windows() {
  auto ids = cardinals(root(), atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
  if (ids.empty()) {
    // Managers that keep no stacking list (xfwm4) stack the frames, the
    // root's children, bottom first.
    ids = cardinals(root(), atom("_NET_CLIENT_LIST"), XA_WINDOW);
    Window r = 0, p = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    std::vector<Window> order;
    if (XQueryTree(dpy(), root(), &r, &p, &children, &n)) order.assign(children, children + n);
    if (children) XFree(children);
    std::map<unsigned long, long> depth;
    for (const unsigned long id : ids) {
      const auto at = std::find(order.begin(), order.end(), top_level(static_cast<Window>(id)));
      // A client whose frame is not among the root's children gets the index past the end and so
      // sorts as topmost; the stable sort keeps the client list's order among equals.
      depth[id] = at - order.begin();
    }
    std::stable_sort(ids.begin(), ids.end(),
                     [&](unsigned long a, unsigned long b) { return depth[a] < depth[b]; });
  }
  std::vector<Managed> result;
  for (const unsigned long id : ids)
    if (auto m = find(static_cast<Window>(id))) result.push_back(std::move(*m));
  return result;
}

std::vector<std::string> WmDisplay::atom_names(Window w, const char* property) {
  std::vector<std::string> names;
  for (const unsigned long a : cardinals(w, atom(property), XA_ATOM)) {
    char* name = XGetAtomName(dpy(), static_cast<Atom>(a));
    if (name) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  return names;
}

// The property packs icons back to back, each as width, height, then width*height pixels: a 16x16
// icon takes 258 items and the next starts at item 258. A bad size or a truncated icon ends the
// parse, keeping those already read.
std::vector<Icon> WmDisplay::icons(Window w) {
  const auto data = cardinals(w, atom("_NET_WM_ICON"), XA_CARDINAL);
  std::vector<Icon> result;
  for (size_t at = 0; at + 2 <= data.size();) {
    Icon icon;
    icon.width = static_cast<int>(data[at]);
    icon.height = static_cast<int>(data[at + 1]);
    const size_t n = static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height);
    if (icon.width <= 0 || icon.height <= 0 || at + 2 + n > data.size()) break;
    icon.argb.assign(data.begin() + static_cast<long>(at) + 2,
                     data.begin() + static_cast<long>(at + 2 + n));
    // Where long has 64 bits, Xlib sign-extends each item, so an opaque pixel 0xff102030 arrives
    // as 0xffffffffff102030; the mask restores the 32-bit value.
    for (auto& v : icon.argb) v &= 0xffffffffUL;
    result.push_back(std::move(icon));
    at += 2 + n;
  }
  return result;
}

Area WmDisplay::workarea() {
  // The property holds four values per desktop, and the first desktop's are used. With no such
  // property the whole screen counts as the work area.
  const auto v = cardinals(root(), atom("_NET_WORKAREA"), XA_CARDINAL);
  if (v.size() >= 4)
    return {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
            static_cast<int>(v[3])};
  return {0, 0, DisplayWidth(dpy(), DefaultScreen(dpy())),
          DisplayHeight(dpy(), DefaultScreen(dpy()))};
}

int WmDisplay::program_windows(const std::string& wm_class) {
  Window root_return, parent_return;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(dpy(), root(), &root_return, &parent_return, &children, &count)) return 0;
  // The manager reparents a mapped window into its frame: look one level down
  // as well, where a frame holds the client.
  int found = 0;
  // Either half of WM_CLASS may match. Xlib allocates both strings, so they are freed after the
  // comparison and before returning.
  const auto of_program = [&](Window w) {
    XClassHint hint{};
    if (!XGetClassHint(dpy(), w, &hint)) return false;
    const bool match = (hint.res_name && wm_class == hint.res_name) ||
                       (hint.res_class && wm_class == hint.res_class);
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return match;
  };
  for (unsigned int i = 0; i < count; ++i) {
    if (of_program(children[i])) {
      ++found;
      // A matching child is counted once and not searched, so a frame carrying its client's class
      // does not count twice.
      continue;
    }
    Window r2, p2;
    Window* inner = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy(), children[i], &r2, &p2, &inner, &n)) {
      for (unsigned int k = 0; k < n; ++k) found += of_program(inner[k]);
      if (inner) XFree(inner);
    }
  }
  if (children) XFree(children);
  return found;
}

std::optional<Image> WmDisplay::grab_client(const Managed& w) {
  return grab_area(dpy(), w.id, 0, 0, w.width, w.height);
}

Window WmDisplay::active() {
  const auto v = cardinals(root(), atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
  return v.empty() ? 0 : static_cast<Window>(v[0]);
}

// The state is checked before each request, so an already active window is sent nothing. Otherwise
// the request is repeated about every 50 ms until the manager reports the window or the time is
// up.
bool WmDisplay::activate(const Managed& w, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    if (active() == w.id) return true;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w.id;
    e.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // from a pager: managers honour it at once
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy(), root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    sync();
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// This message carries the time first and the source second, the reverse of the activation
// message.
void WmDisplay::close(const Managed& w) {
  ask_manager(w.id, "_NET_CLOSE_WINDOW", CurrentTime, 2);  // 2: from a pager
}

// All tries reuse the same snapshot, which works because a try only counts as failed when the
// window is still at its old place. Nothing is returned after the third failure, so the caller has
// to check the position itself.
void WmDisplay::drag(const Managed& w, int dx, int dy) {
  // A manager may drop the grab of a window it is still bringing back from
  // the taskbar: a player whose window did not follow tries again.
  for (int tries = 0; tries < 3 && !drag_once(w, dx, dy); ++tries)
    std::fprintf(stderr, "the window did not follow the drag; again\n");
}

bool WmDisplay::drag_once(const Managed& w, int dx, int dy) {
  // A point of the caption bar clear of the icon and the buttons.
  const int x = w.outer_x() + w.outer_width() / 3, y = w.outer_y() + std::max(w.top / 2, 1);
  // XTEST presses the button wherever the pointer is, so the pointer must reach the caption first.
  // With no top extent, the point is one pixel below the window's top edge.
  move_pointer(x, y);
  XTestFakeButtonEvent(dpy(), Button1, True, CurrentTime);
  sync();
  // In steps, with time between them: managers start a move once the
  // pointer has gone a few pixels with the button down.
  constexpr int steps = 10;
  for (int i = 1; i <= steps; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Multiplying before dividing makes the last step land exactly on the target: for dx=25 the
    // first offset is 2 and the tenth is 25.
    move_pointer(x + dx * i / steps, y + dy * i / steps);
  }
  // Held until the window has followed, as a player holds the button.
  bool followed = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!followed && std::chrono::steady_clock::now() < end) {
    const std::optional<Managed> now = find(w.id);
    // A window that can no longer be found ends the wait as well; otherwise both outer coordinates
    // must be within 2 pixels of the target.
    followed = !now || (std::abs(now->outer_x() - w.outer_x() - dx) <= 2 &&
                        std::abs(now->outer_y() - w.outer_y() - dy) <= 2);
    if (!followed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XTestFakeButtonEvent(dpy(), Button1, False, CurrentTime);
  sync();
  if (followed) return true;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::optional<Managed> now = find(w.id);
  // After the release any change of place counts as success, even short of the target, since
  // another try from the old snapshot would press where the caption no longer is.
  return !now || now->outer_x() != w.outer_x() || now->outer_y() != w.outer_y();
}

// The iconify request of ICCCM: the wanted state travels in the first data item.
void WmDisplay::minimize(const Managed& w) { ask_manager(w.id, "WM_CHANGE_STATE", IconicState); }
