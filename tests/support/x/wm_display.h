// What a test sees of the game's windows under a real window manager, through
// the harness's connection: the manager's list of the windows it manages,
// each one's client area on the root and the frame the manager reports round
// it, the actions it allows, its state, its icons and its pixels; and a
// player's input as XTest sends it, with activation and closing asked of the
// manager as a pager would.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/x/x_connection.h"

struct Managed {
  Window id = 0;
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;  // client area on the root
  // _NET_FRAME_EXTENTS; a window the manager has not framed yet has none.
  bool framed = false;
  int left = 0, right = 0, top = 0, bottom = 0;
  int outer_x() const { return x - left; }
  int outer_y() const { return y - top; }
  int outer_width() const { return width + left + right; }
  int outer_height() const { return height + top + bottom; }
};

struct Icon {
  int width = 0, height = 0;
  std::vector<unsigned long> argb;  // row by row
};

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

class WmDisplay : public XConnection {
 public:
  explicit WmDisplay(const std::string& name) : XConnection(name) {}  // throws std::runtime_error

  // The running manager's name (_NET_SUPPORTING_WM_CHECK), "" until one runs.
  std::string manager();
  // The managed windows that are mapped, bottom of the stack first
  // (_NET_CLIENT_LIST_STACKING, or _NET_CLIENT_LIST in the server's stacking
  // order of their frames where a manager keeps no stacking list).
  std::vector<Managed> windows();
  std::optional<Managed> find(Window id);
  // Names of the atoms a window's ATOM-list property holds.
  std::vector<std::string> atom_names(Window w, const char* property);
  // Whether the running manager names the hint in _NET_SUPPORTED. Where it
  // leaves out _NET_FRAME_EXTENTS (i3), a window's frame is the window it
  // reparents the client into.
  bool supports(const std::string& name);
  std::vector<Icon> icons(Window w);
  Area workarea();
  // Top-level windows of the program in the server, mapped or not: the
  // root's children whose WM_CLASS names it.
  int program_windows(const std::string& wm_class);

  // The client area of a window, from its own contents.
  std::optional<Image> grab_client(const Managed& w);

  void move_pointer(int root_x, int root_y) { pointer_to(root_x, root_y); }
  void click(int root_x, int root_y) { click_at(root_x, root_y); }
  // The window the manager reports active (_NET_ACTIVE_WINDOW); 0 for none.
  Window active();
  // Asks the manager to activate the window; true once it reports it active.
  bool activate(const Managed& w, double seconds);
  // Asks the manager to close the window, as its close box would.
  void close(const Managed& w);
  // Drags the window by its caption bar, as a player moves it.
  void drag(const Managed& w, int dx, int dy);
  // Asks the manager to minimize the window, as a taskbar would.
  void minimize(const Managed& w);

 private:
  // One drag; false where the window never moved.
  bool drag_once(const Managed& w, int dx, int dy);
  // The root's child that holds the window: the frame of a managed one.
  Window top_level(Window w);

  std::optional<std::vector<std::string>> supported_;  // read once the manager runs
};
