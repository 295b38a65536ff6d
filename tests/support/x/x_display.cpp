#include "tests/support/x/x_display.h"

std::vector<TopWindow> XDisplay::top_windows() {
  Window root_return, parent_return;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<TopWindow> result;
  if (!XQueryTree(dpy(), root(), &root_return, &parent_return, &children, &count)) return result;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy(), children[i], &a) || a.map_state != IsViewable) continue;
    std::string name = window_name(children[i]);
    if (name.empty()) continue;
    result.push_back({children[i], std::move(name), a.x, a.y, a.width, a.height});
  }
  if (children) XFree(children);
  return result;
}

std::optional<Image> XDisplay::grab(const TopWindow& w) {
  return XConnection::grab(w.id, 0, 0, w.width, w.height);
}

void XDisplay::move_pointer(const TopWindow& w, int x, int y) { pointer_to(w.x + x, w.y + y); }

void XDisplay::click(const TopWindow& w, int x, int y) { click_at(w.x + x, w.y + y); }

void XDisplay::key(const TopWindow& w, KeySym key) {
  // With no window manager, keys go where the pointer is; but Qt sends them to
  // the window it last saw gain the focus, and a window it has only just
  // mapped may not have it yet. Give it the focus, then the key: the server
  // delivers the two in that order.
  move_pointer(w, w.width / 2, w.height / 2);
  XConnection::key(key, w.id);
}
