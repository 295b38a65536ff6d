// The real program's windows on a private X server, with and without a window
// manager, at the scale a HiDPI desktop sets: what the retained drawings show
// once the manager's frame has come, what is left of them after someone else
// resized a window, and a game played with the keyboard alone.
//
//   x11_windows SCENARIO GAME SHOTS_DIR
//
//   framed SCALE      the title window under openbox equals, pixel for pixel,
//                     the same window with no manager, and its outer size is
//                     400 x 300 times SCALE, frame included
//   resized SCALE     with no manager, the title window resized to 50 x 50
//                     from outside comes back to its size with all it showed
//   blink             with no manager, a press on the blinking start label
//                     released after the blink hid it starts the game
//   raised            with no manager, the start box comes back above the title
//                     window raised over it
//   keyboard          with no manager, a game from the start box to the title
//                     window again with keys only: Return on each focused
//                     button, Alt+C after the paint rule's box
//   icon              with no manager, the title window and the start box
//                     each carry the icon file's pixels in _NET_WM_ICON at 1,
//                     2, 4 and 8 times its size, in that order, each repeated
//
// Exit status 0 when the scenario passed, 1 when it failed (the windows on
// screen are then saved to SHOTS_DIR), 77 when Xvfb or openbox is missing.

// Qt before Xlib, whose macros (Status, CursorShape) clash with its names.
// clang-format off
#include <QImage>
#include <QString>
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/window_map.h"
#include "tests/support/x/session.h"
#include "tests/support/x/wait.h"
#include "tests/support/x/x_display.h"

namespace {

namespace wm = window_map;

constexpr int kSkipped = 77;
// Deadlines for a sanitizer build on two busy cores; a quiet machine takes a
// fraction of each.
constexpr double kFirstWindowTimeout = 60;
constexpr double kTimeout = 20;

std::string size_text(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// What a player's desktop knows of a client window beyond what XDisplay
// offers: the manager's list of clients and their frames, the input focus,
// resizing, and keys sent wherever the focus is.
class Desk : public XConnection {
 public:
  explicit Desk(const std::string& display) : XConnection(display) {}

  bool manager_running() {
    return !cardinals(root(), atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW).empty();
  }

  // Mapped clients with a name, as the player sees them: the manager's list
  // when one runs, the root's children without; positions on the root.
  std::vector<TopWindow> clients() {
    std::vector<Window> ids;
    if (manager_running()) {
      for (const unsigned long id : cardinals(root(), atom("_NET_CLIENT_LIST"), XA_WINDOW))
        ids.push_back(static_cast<Window>(id));
    } else {
      Window up = 0, parent = 0, *children = nullptr;
      unsigned int n = 0;
      if (XQueryTree(dpy(), root(), &up, &parent, &children, &n))
        ids.assign(children, children + n);
      if (children) XFree(children);
    }
    std::vector<TopWindow> result;
    for (const Window id : ids) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(dpy(), id, &a) || a.map_state != IsViewable) continue;
      std::string name = window_name(id);
      if (name.empty()) continue;
      int x = 0, y = 0;
      Window child;
      XTranslateCoordinates(dpy(), id, root(), 0, 0, &x, &y, &child);
      result.push_back({id, std::move(name), x, y, a.width, a.height});
    }
    return result;
  }

  // For a failure's message: every top-level window, mapped or not, with the
  // manager's list.
  std::string survey() {
    std::string s = "clients:";
    for (const unsigned long id : cardinals(root(), atom("_NET_CLIENT_LIST"), XA_WINDOW))
      s += " " + std::to_string(id);
    Window up = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    s += "; root children:";
    if (XQueryTree(dpy(), root(), &up, &parent, &children, &n))
      for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy(), children[i], &a)) continue;
        const std::string nm = window_name(children[i]);
        s += " " + std::to_string(children[i]) + (nm.empty() ? "" : " \"" + nm + "\"") +
             (a.map_state == IsViewable ? " mapped " : " unmapped ") + size_text(a.width, a.height);
        Window r2, p2, *kids = nullptr;
        unsigned int k = 0;
        if (XQueryTree(dpy(), children[i], &r2, &p2, &kids, &k))
          for (unsigned int j = 0; j < k; ++j)
            if (const std::string kn = window_name(kids[j]); !kn.empty())
              s += " [child \"" + kn + "\"]";
        if (kids) XFree(kids);
      }
    if (children) XFree(children);
    return s;
  }

  // Left, right, top, bottom, in device pixels; nothing before the manager set it.
  std::optional<std::vector<long>> frame(Window id) {
    const std::vector<unsigned long> v = cardinals(id, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL);
    if (v.size() != 4) return std::nullopt;
    return std::vector<long>(v.begin(), v.end());
  }

  Window focus() {
    Window w = None;
    int revert = 0;
    XGetInputFocus(dpy(), &w, &revert);
    return w;
  }
  bool focus_is_on(Window id) {
    // Qt gives the focus to the client window itself or to a child of it.
    for (Window w = focus(); w != None && w != PointerRoot;) {
      if (w == id) return true;
      Window up = 0, parent = 0, *children = nullptr;
      unsigned int n = 0;
      if (!XQueryTree(dpy(), w, &up, &parent, &children, &n)) return false;
      if (children) XFree(children);
      if (parent == up) return false;
      w = parent;
    }
    return false;
  }

  void resize(Window id, int width, int height) {
    XResizeWindow(dpy(), id, static_cast<unsigned>(width), static_cast<unsigned>(height));
    sync();
  }

  void button(bool down) {
    XTestFakeButtonEvent(dpy(), Button1, down ? True : False, CurrentTime);
    sync();
  }

  // A key as a keyboard sends it: to wherever the focus is, nothing moved.
  void key(KeySym key, KeySym modifier = NoSymbol) {
    const KeyCode mod = modifier == NoSymbol ? 0 : XKeysymToKeycode(dpy(), modifier);
    const KeyCode code = XKeysymToKeycode(dpy(), key);
    if (mod) XTestFakeKeyEvent(dpy(), mod, True, CurrentTime);
    XTestFakeKeyEvent(dpy(), code, True, CurrentTime);
    XTestFakeKeyEvent(dpy(), code, False, CurrentTime);
    if (mod) XTestFakeKeyEvent(dpy(), mod, False, CurrentTime);
    sync();
  }
};

// One run of the game on a server of its own, with or without openbox.
class Run {
 public:
  // The manager's messages go to `manager_log`.
  Run(const std::string& game, double scale, bool manager, const std::string& manager_log = "")
      : scale_(scale), x_(server_.display()), desk_(server_.display()) {
    set_game_environment(server_.display(), runtime_);
    if (manager) {
      // Openbox owns the screen before it has finished starting, and a window
      // mapped meanwhile may never be managed: the game starts once openbox
      // frames a window of its own.
      manager_ = start_child({"openbox", "--sm-disable"}, manager_log);
      wait("openbox to start", [&] { return x_.manager_frames_new_windows(1000); });
    }
    char text[16];
    std::snprintf(text, sizeof text, "%g", scale);
    game_.emplace(std::vector<std::string>{game}, -1, -1, Child::Env{{"QT_SCALE_FACTOR", text}});
  }

  XDisplay& x() { return x_; }
  Desk& desk() { return desk_; }
  double scale() const { return scale_; }
  int device(int logical) const { return static_cast<int>(std::lround(logical * scale_)); }

  void wait(const std::string& what, const std::function<bool()>& done, double timeout = kTimeout) {
    const bool held = ::wait_for(timeout, [&] {
      if (done()) return true;
      if (game_)
        if (const auto status = game_->poll())
          throw Failure("the game " + describe_status(*status) + " while waiting for " + what);
      if (manager_)
        if (const auto status = manager_->poll())
          throw Failure("openbox " + describe_status(*status) + " while waiting for " + what);
      return false;
    });
    if (!held)
      throw Failure("waited " + std::to_string(static_cast<int>(timeout)) + " s for " + what);
  }

  // The newest client with this caption (and this client size in logical
  // pixels, when given).
  std::optional<TopWindow> find(const std::string& caption, int width = 0, int height = 0) {
    const std::vector<TopWindow> all = desk_.clients();
    for (auto w = all.rbegin(); w != all.rend(); ++w)
      if (w->name == caption &&
          (width == 0 || (w->width == device(width) && w->height == device(height))))
        return *w;
    return std::nullopt;
  }

  TopWindow wait_for(const std::string& caption, int width = 0, int height = 0,
                     double timeout = kTimeout) {
    std::optional<TopWindow> w;
    try {
      wait(
          "a window \"" + caption + "\"" + (width ? " of " + size_text(width, height) : ""),
          [&] { return (w = find(caption, width, height)).has_value(); }, timeout);
    } catch (const Failure& f) {
      std::string seen;
      for (const TopWindow& c : desk_.clients())
        seen += " \"" + c.name + "\" " + size_text(c.width, c.height);
      throw Failure(f.what() + std::string("; on screen:") + (seen.empty() ? " nothing" : seen) +
                    "; " + desk_.survey());
    }
    return *w;
  }

  void wait_gone(const TopWindow& w) {
    wait("\"" + w.name + "\" to close", [&] {
      const std::vector<TopWindow> all = desk_.clients();
      return std::none_of(all.begin(), all.end(), [&](const TopWindow& o) { return o.id == w.id; });
    });
  }

  // The window's client area once it has stopped changing: the same size
  // and the same pixels, the blinking label left out, in two grabs in a row.
  Image settled(const std::string& caption, const std::function<bool(int, int)>& ignored) {
    std::optional<Image> last;
    std::optional<Image> result;
    wait("the " + caption + " window to settle", [&] {
      const std::optional<TopWindow> w = find(caption);
      if (!w) return false;
      std::optional<Image> now = x_.grab(*w);
      if (!now) return false;
      const bool same = last && differing_pixels(*last, *now, ignored) == 0 &&
                        last->width() == now->width() && last->height() == now->height();
      last = std::move(now);
      if (same) result = last;
      pause_ms(150);
      return same;
    });
    return *result;
  }

  // Device pixels that differ where both images have them, outside `ignored`.
  static int differing_pixels(const Image& a, const Image& b,
                              const std::function<bool(int, int)>& ignored) {
    int differ = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
      for (int x = 0; x < std::min(a.width(), b.width()); ++x)
        if (!ignored(x, y) && !(a.at(x, y) == b.at(x, y))) ++differ;
    return differ;
  }

  void expect_exit() {
    const auto status = game_->wait_for_exit(kTimeout);
    if (!status) throw Failure("the game was still running after its title window was closed");
    if (*status != 0) throw Failure("the game " + describe_status(*status) + " at its end");
  }

  void save_screens(const std::string& dir, const std::string& prefix) {
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    int n = 0;
    for (const TopWindow& w : desk_.clients())
      if (const auto image = x_.grab(w)) {
        const std::string path = dir + "/" + prefix + "-" + std::to_string(++n) + ".ppm";
        if (image->save_ppm(path))
          std::fprintf(stderr, "  saved %s: \"%s\" %s\n", path.c_str(), w.name.c_str(),
                       size_text(w.width, w.height).c_str());
      }
  }

 private:
  double scale_;
  XServer server_;
  TempDir runtime_;
  XDisplay x_;
  Desk desk_;
  std::unique_ptr<Child> manager_;
  std::optional<Child> game_;  // after the manager, so that it goes first
};

// The title window's "Click to Start" label blinks: its place is left out
// of every comparison, one device pixel round it for antialiased edges.
std::function<bool(int, int)> title_label(const Run& run) {
  const int left = run.device(128) - 1, top = run.device(160) - 1;
  const int right = run.device(128 + 161) + 1, bottom = run.device(160 + 36) + 1;
  return [=](int x, int y) { return x >= left && x < right && y >= top && y < bottom; };
}

// ---- scenarios ----

void framed(const std::string& game, double scale, const std::string& shots) {
  // No manager: the client area is the outer size, and it is drawn right.
  Image bare(1, 1);
  {
    Run run(game, scale, false);
    run.wait_for("Pennavel", 400, 300, kFirstWindowTimeout);
    bare = run.settled("Pennavel", title_label(run));
  }
  Run run(game, scale, true, shots + "/openbox-" + std::to_string(scale) + ".log");
  const TopWindow first = run.wait_for("Pennavel", 0, 0, kFirstWindowTimeout);
  // The manager's frame comes after the window is shown; the client area
  // shrinks to make room for it.
  run.wait("the title window's frame", [&] { return run.desk().frame(first.id).has_value(); });
  const Image shown = run.settled("Pennavel", title_label(run));
  const TopWindow w = *run.find("Pennavel");
  const std::vector<long> f = *run.desk().frame(w.id);
  const int outer_w = w.width + static_cast<int>(f[0] + f[1]);
  const int outer_h = w.height + static_cast<int>(f[2] + f[3]);
  std::printf("framed at %g: client %s, frame %ld+%ld by %ld+%ld: outer %s\n", scale,
              size_text(w.width, w.height).c_str(), f[0], f[1], f[2], f[3],
              size_text(outer_w, outer_h).c_str());
  std::string faults;
  // A client area is a whole number of logical pixels: with a frame of an
  // odd number of device pixels the exact size cannot be had at 200 %.
  if (std::abs(outer_w - run.device(400)) > 1 || std::abs(outer_h - run.device(300)) > 1)
    faults += "outer size " + size_text(outer_w, outer_h) + " (client " +
              size_text(w.width, w.height) + ", frame " + std::to_string(f[0]) + "+" +
              std::to_string(f[1]) + " by " + std::to_string(f[2]) + "+" + std::to_string(f[3]) +
              "), expected " + size_text(run.device(400), run.device(300)) + "; ";
  if (shown.width() < run.device(390) || shown.height() < run.device(270))
    faults += "client area only " + size_text(shown.width(), shown.height()) + "; ";
  if (const int differ = Run::differing_pixels(bare, shown, title_label(run)); differ > 0)
    faults +=
        std::to_string(differ) + " device pixels differ from the same window without a manager; ";
  if (!faults.empty()) {
    shown.save_ppm(shots + "/framed-title.ppm");
    bare.save_ppm(shots + "/framed-title-unframed.ppm");
    throw Failure(faults + "saved framed-title.ppm and framed-title-unframed.ppm");
  }
}

void resized(const std::string& game, double scale, const std::string& shots) {
  Run run(game, scale, false);
  const TopWindow w = run.wait_for("Pennavel", 400, 300, kFirstWindowTimeout);
  const Image before = run.settled("Pennavel", title_label(run));
  // With no manager the server resizes at once: the window is 50 x 50 when
  // the request has gone through, before the game can answer.
  run.desk().resize(w.id, 50, 50);
  std::string faults;
  try {
    run.wait_for("Pennavel", 400, 300, 5);
  } catch (const Failure&) {
    const TopWindow now = run.wait_for("Pennavel");
    faults += "it stayed at " + size_text(now.width, now.height) + "; ";
    run.desk().resize(w.id, w.width, w.height);
    run.wait_for("Pennavel", 400, 300);
  }
  const Image after = run.settled("Pennavel", title_label(run));
  if (const int differ = Run::differing_pixels(before, after, title_label(run)); differ > 0)
    faults += std::to_string(differ) + " device pixels of its drawing lost; ";
  if (!faults.empty()) {
    after.save_ppm(shots + "/resized-title.ppm");
    before.save_ppm(shots + "/resized-title-before.ppm");
    throw Failure("after a resize to 50x50 from outside: " + faults +
                  "saved resized-title.ppm and resized-title-before.ppm");
  }
}

// The title's "Click to Start" label in red, shown or hidden by its blink.
bool start_label_shown(Run& run, const TopWindow& title) {
  const std::optional<Image> image = run.x().grab(title);
  if (!image) return false;
  int red = 0;
  for (int y = run.device(160); y < run.device(196); ++y)
    for (int x = run.device(128); x < run.device(289); ++x)
      red += image->at(x, y) == Rgb{255, 0, 0};
  return red > 50;
}

// A press on the label while it is shown, released once its blink has hidden
// it: the release is the label's, and the game starts.
void blink(const std::string& game, double scale, const std::string&) {
  Run run(game, scale, false);
  const TopWindow title = run.wait_for("Pennavel", 400, 300, kFirstWindowTimeout);
  run.x().move_pointer(title, run.device(128 + 80), run.device(160 + 18));
  run.wait("the start label shown", [&] { return start_label_shown(run, title); });
  run.desk().button(true);
  run.wait("the start label hidden by its blink", [&] { return !start_label_shown(run, title); });
  run.desk().button(false);
  try {
    run.wait_for("最初に", 0, 0, 5);
  } catch (const Failure&) {
    throw Failure("a press on the start label released after it blinked away started nothing");
  }
}

// The board's button, drawn: its face differs from the window's background.
bool button_shown(Run& run, const TopWindow& board) {
  const std::optional<Image> image = run.x().grab(board);
  if (!image) return false;
  const Rgb background = image->at(run.device(5), run.device(295));
  int face = 0;
  for (int y = run.device(160); y < run.device(208); ++y)
    for (int x = run.device(192); x < run.device(288); ++x)
      face += !(image->at(x, y) == background);
  return face > run.device(96);
}

// Keys go wherever the focus is, as on a desktop; nothing here moves the
// pointer or sets the focus after the one click on the title window.
void play_by_keys(Run& run) {
  const TopWindow title = run.wait_for("Pennavel", 400, 300, kFirstWindowTimeout);
  run.x().click(title, run.device(wm::title_start.x), run.device(wm::title_start.y));
  const auto box = [&](const std::string& caption, KeySym key, const std::string& why) {
    const TopWindow b = run.wait_for(caption);
    run.wait("the focus on \"" + caption + "\" (" + why + ")",
             [&] { return run.desk().focus_is_on(b.id); });
    run.desk().key(key);
    run.wait_gone(b);
  };
  const auto board_focused = [&](const std::string& after) {
    const TopWindow board = run.wait_for("Pennavel", 300, 300);
    run.wait("the focus back on the board after " + after,
             [&] { return run.desk().focus_is_on(board.id); });
    return board;
  };
  const std::string boss = "親方のせりふ";
  box("最初に", XK_Escape, "the start box");  // no story
  // A phase that runs out opens the next box by itself, 10 and 30 seconds
  // after its box closed, and never sooner however slow the machine: a box
  // that comes later than that may not have been the key's doing.
  const auto by_key_not_time_out = [&](Clock::time_point phase_start, double phase,
                                       const std::string& key) {
    run.wait_for(boss);
    if (seconds_since(phase_start) >= phase - 0.5)
      throw Failure(key + " did nothing: the next box came with the time-out");
  };
  box(boss, XK_Return, "the memorize rule");
  const auto memorize_start = Clock::now();
  const TopWindow board = board_focused("the memorize rule");
  run.wait("the memorize button", [&] { return button_shown(run, board); });
  run.desk().key(XK_Return);  // 憶えた！, the focused button
  by_key_not_time_out(memorize_start, 10, "Return on the focused memorize button");
  box(boss, XK_Return, "the paint rule");
  const auto paint_start = Clock::now();
  board_focused("the paint rule");
  run.desk().key(XK_c, XK_Alt_L);  // 判定 by its mnemonic
  by_key_not_time_out(paint_start, 30, "Alt+C after the paint rule");
  box(boss, XK_Return, "the rule of the check");
  box(boss, XK_Return, "the verdict");  // nothing painted: fired
  for (const char* scene : {"dismay", "game over"}) {
    const TopWindow d = run.wait_for("Pennavel", 300, 192);
    run.wait(std::string("the focus on the scene of ") + scene,
             [&] { return run.desk().focus_is_on(d.id); });
    run.desk().key(XK_Return);  // ▼
    run.wait_gone(d);
  }
  run.x().close_box(run.wait_for("Pennavel", 400, 300));
  run.expect_exit();
}

void keyboard(const std::string& game, double scale, const std::string& shots) {
  Run run(game, scale, false);
  try {
    play_by_keys(run);
  } catch (const Failure&) {
    run.save_screens(shots, "keyboard");
    throw;
  }
}

// With no manager, the title window raised over the start box by another
// client: the box, which blocks the title, comes back on top, or the player
// would have nothing to answer.
void raised(const std::string& game, double scale, const std::string&) {
  Run run(game, scale, false);
  const TopWindow title = run.wait_for("Pennavel", 400, 300, kFirstWindowTimeout);
  run.x().click(title, run.device(wm::title_start.x), run.device(wm::title_start.y));
  const TopWindow box = run.wait_for("最初に");
  XRaiseWindow(run.x().dpy(), title.id);
  run.x().sync();
  run.wait("the start box back above the title window", [&] {
    const std::vector<TopWindow> windows = run.x().top_windows();
    const auto at = [&](Window id) {
      return std::find_if(windows.begin(), windows.end(),
                          [id](const TopWindow& w) { return w.id == id; });
    };
    return at(box.id) != windows.end() && at(box.id) > at(title.id);
  });
}

// _NET_WM_ICON as the icon file makes it: each size's width and height, then
// its pixels as 32-bit ARGB, each of the file's repeated k times each way.
std::vector<unsigned long> icon_property() {
  const QImage base = QImage(QString::fromUtf8(ICON_FILE)).convertToFormat(QImage::Format_ARGB32);
  if (base.isNull()) throw Failure(std::string("cannot read ") + ICON_FILE);
  std::vector<unsigned long> p;
  for (const int k : {1, 2, 4, 8}) {
    const int w = base.width() * k, h = base.height() * k;
    p.insert(p.end(), {static_cast<unsigned long>(w), static_cast<unsigned long>(h)});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.push_back(base.pixel(x / k, y / k));
  }
  return p;
}

void icon(const std::string& game, double scale, const std::string&) {
  Run run(game, scale, false);
  const std::vector<unsigned long> expected = icon_property();
  const auto check = [&](const TopWindow& w, const std::string& what) {
    std::vector<unsigned long> got;
    run.wait(what + "'s icon", [&] {
      got = run.x().cardinals(w.id, run.x().atom("_NET_WM_ICON"), XA_CARDINAL);
      return !got.empty();
    });
    for (unsigned long& v : got) v &= 0xffffffffUL;  // Xlib widens each item to a long
    const auto differ = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    if (differ.first != got.end() || differ.second != expected.end())
      throw Failure(what + "'s _NET_WM_ICON has " + std::to_string(got.size()) +
                    " items where the icon file makes " + std::to_string(expected.size()) +
                    "; the first to differ is item " + std::to_string(differ.first - got.begin()));
  };
  const TopWindow title = run.wait_for("Pennavel", 400, 300, kFirstWindowTimeout);
  check(title, "the title window");
  run.x().click(title, run.device(wm::title_start.x), run.device(wm::title_start.y));
  check(run.wait_for("最初に"), "the start box");
}

struct Scenario {
  const char* name;
  void (*run)(const std::string& game, double scale, const std::string& shots);
  bool takes_scale, needs_manager;
};
const Scenario kScenarios[] = {
    {"framed", framed, true, true},       {"resized", resized, true, false},
    {"blink", blink, false, false},       {"raised", raised, false, false},
    {"keyboard", keyboard, false, false}, {"icon", icon, false, false}};

}  // namespace

int main(int argc, char** argv) {
  const Scenario* scenario = nullptr;
  for (const Scenario& s : kScenarios)
    if (argc >= 2 && std::string(argv[1]) == s.name) scenario = &s;
  if (!scenario || argc != (scenario->takes_scale ? 5 : 4)) {
    std::fprintf(stderr,
                 "usage: x11_windows framed|resized SCALE GAME SHOTS_DIR\n"
                 "       x11_windows blink|raised|keyboard|icon GAME SHOTS_DIR\n");
    return 2;
  }
  const double scale = scenario->takes_scale ? std::atof(argv[2]) : 1.0;
  const std::string game = argv[argc - 2], shots = argv[argc - 1];
  const std::string name =
      std::string(scenario->name) + (scenario->takes_scale ? " " + std::string(argv[2]) : "");
  for (const char* tool : {"Xvfb", "openbox"})
    if (!in_path(tool) && (scenario->needs_manager || std::string(tool) == "Xvfb")) {
      std::printf("%s: skipped, %s is not installed\n", name.c_str(), tool);
      return kSkipped;
    }
  std::error_code ignored;
  std::filesystem::create_directories(shots, ignored);
  const auto start = Clock::now();
  try {
    scenario->run(game, scale, shots);
    std::printf("%s: passed in %.1f s\n", name.c_str(), seconds_since(start));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: FAILED after %.1f s: %s\n", name.c_str(), seconds_since(start),
                 e.what());
    return 1;
  }
}
