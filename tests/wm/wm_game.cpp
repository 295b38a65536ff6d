// The real program under a real window manager on a private Xvfb, at one
// scale factor: a whole perfect game played through XTest, and at every
// window on the way what the manager shows of it, each finding one line of a
// report:
//
//   outer_size  the frame the manager reports plus the client area, in device
//               pixels: the window's logical outer size times the scale
//   placement   the frame centred on the screen, or on the owner's frame
//   actions     no minimize or maximize where the window has neither box (but
//               for openbox, which allows minimize on every window); the
//               board minimizes but does not maximize
//   taskbar     _NET_WM_STATE_SKIP_TASKBAR on every window but the board
//   icon        _NET_WM_ICON at 32, 64, 128 and 256, each a pixel-repeated
//               copy of the 32-pixel icon
//   drawing     the client area's retained drawings at the scale: the board's
//               grid and palette strip against their device pixels, the title
//               window, the results page and the portrait against what the
//               offscreen platform draws at the same scale
//   text        the printed text's ink inside the client area (the title's
//               lines, the results page's): a frame never cuts it off
//   windows     how many top-level windows of the program the server holds
//               while the opening story plays
//
//   wm_game play WM SCALE GAME REFERENCE REPORT SHOTS_DIR [story]
//       plays; exit status 0 when the game was played to its end (whatever
//       the checks found), 1 when it could not be, 77 when Xvfb is missing.
//       A window manager that is missing fails. With "story" the opening
//       story is watched too. Every window is saved to SHOTS_DIR once.
//   wm_game disturb WM GAME REPORT SHOTS_DIR
//       a whole game at scale 1 in which windows are dragged, minimized and
//       closed through the manager on the way (properties moved; minimized:
//       a window with no minimize box comes back with the focus, the board
//       minimized under a box is back once the box is answered; closed; and
//       placement of the boxes on moved owners).
//   wm_game tile i3 GAME REPORT SHOTS_DIR
//       a whole game at scale 1 on a board the player tiles (i3's "floating
//       disable") while its first box is up: where each box, scene and results window stood
//       is the board's background once it has gone, and so is the tile
//       right of the drawing after a workspace switch (property tiled).
//   wm_game verdict REPORT PROPERTY
//       prints the report's lines for that property; 0 when all passed.

#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/Module1.h"
#include "tests/support/window_map.h"
#include "tests/support/x/session.h"
#include "tests/support/x/wait.h"
#include "tests/support/x/wm_display.h"
#include "toolkit/raster.h"

namespace {

namespace wm = window_map;
using wm::Kind;
using wm::Point;

constexpr int kSkipped = 77;
// Deadlines for what must happen; a loaded machine with sanitizers is slow.
constexpr double kFirstWindowTimeout = 60;
constexpr double kWindowTimeout = 30;
constexpr double kLookTimeout = 10;
constexpr double kSettleTimeout = 20;
constexpr double kExitTimeout = 30;
// A window whose frame has stayed where it is this long is where the
// manager and the program leave it; one that looks right is watched a
// little less long.
constexpr double kSettled = 1.5;
constexpr double kHeld = 0.4;

std::string fmt(const char* f, auto... args) {
  char buf[512];
  std::snprintf(buf, sizeof buf, f, args...);
  return buf;
}

// ---- the report ----

struct Finding {
  std::string property, window;
  bool pass;
  std::string detail;
};

class Report {
 public:
  void add(const std::string& property, const std::string& window, bool pass,
           const std::string& detail) {
    findings_.push_back({property, window, pass, detail});
    std::printf("%s %-10s %-28s %s\n", pass ? "PASS" : "FAIL", property.c_str(), window.c_str(),
                detail.c_str());
    std::fflush(stdout);
  }
  bool write(const std::string& path) const {
    std::ofstream out(path);
    for (const Finding& f : findings_)
      out << (f.pass ? "PASS" : "FAIL") << '\t' << f.property << '\t' << f.window << '\t'
          << f.detail << '\n';
    return static_cast<bool>(out);
  }

 private:
  std::vector<Finding> findings_;
};

// ---- images ----

std::optional<Image> read_ppm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (magic != "P6" || w <= 0 || h <= 0 || max != 255) return std::nullopt;
  Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char rgb[3];
      if (!in.read(reinterpret_cast<char*>(rgb), 3)) return std::nullopt;
      image.set(x, y, {rgb[0], rgb[1], rgb[2]});
    }
  return image;
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kPalette[7] = {{255, 255, 255}, {255, 0, 0},   {0, 255, 0},  {0, 0, 255},
                             {0, 255, 255},   {255, 0, 255}, {255, 255, 0}};

int palette_index(Rgb c) {
  for (int k = 0; k < 7; ++k)
    if (kPalette[k] == c) return k;
  return -1;
}

// A rectangle of logical pixels.
struct LRect {
  int x, y, width, height;
};

// ---- the window table, at a scale ----

struct Expect {
  int width, height;  // logical outer size; 0 for a box, whose size is its own
  bool skip_taskbar;
  bool minimize;  // whether the manager may minimize it
  // The client area its pictures and buttons need: a frame taller than the
  // outer size leaves room for makes the window taller instead of cutting
  // off its button.
  int least_width = 0, least_height = 0;
};

Expect expect(Kind kind) {
  switch (kind) {
    case Kind::title:
      return {400, 300, true, false};
    case Kind::board:
      return {300, 300, false, true, 288, 250};
    case Kind::results:
      return {256, 240, true, false, 168, 208};
    case Kind::dialogue:
      return {300, 192, true, false, 218, 152};
    default:
      return {0, 0, true, false};
  }
}

// Controls on the windows whose printed text is checked: the title's
// blinking label and the results window's button.
constexpr LRect kTitleLabel = {128, 160, 161, 36};
constexpr LRect kResultsButton = {72, 168, 96, 40};

// ---- the player ----

using Painting = std::array<int, 25>;

class Player {
 public:
  Player(WmDisplay& x, std::string manager, Child& game, double scale, Report& report,
         std::string shots, std::string reference)
      : x_(x),
        manager_(std::move(manager)),
        game_(game),
        s_(scale),
        report_(report),
        shots_(std::move(shots)),
        reference_(std::move(reference)) {}

  // The kind of a managed window, by caption and by the logical outer size
  // nearest to what it shows (a window not framed yet counts its client
  // area alone).
  Kind kind_of(const Managed& m) const {
    if (m.name == wm::info(Kind::start_box).caption) return Kind::start_box;
    if (m.name == wm::info(Kind::boss_box).caption) return Kind::boss_box;
    if (m.name != "Pennavel") return Kind::unknown;
    Kind best = Kind::unknown;
    double best_d = 1e9;
    for (Kind k : {Kind::title, Kind::board, Kind::results, Kind::dialogue}) {
      const Expect e = expect(k);
      const double d =
          std::abs(m.outer_width() / s_ - e.width) + std::abs(m.outer_height() / s_ - e.height);
      if (d < best_d) best_d = d, best = k;
    }
    return best_d <= 40 ? best : Kind::unknown;
  }

  // The newest window of that kind not seen before.
  Managed wait_for(Kind kind, double timeout = kWindowTimeout) {
    std::vector<Managed> windows;
    std::optional<Managed> found;
    if (!::wait_for(timeout, [&] {
          check_alive(std::string("waiting for the ") + wm::info(kind).name);
          windows = x_.windows();
          const auto w = std::find_if(windows.rbegin(), windows.rend(), [&](const Managed& o) {
            return !seen_.count(o.id) && kind_of(o) == kind;
          });
          if (w != windows.rend()) found = *w;
          return found.has_value();
        }))
      throw Failure(fmt("waited %.0f s for the %s; on screen: %s", timeout, wm::info(kind).name,
                        describe(windows).c_str()));
    seen_.insert(found->id);
    return *found;
  }

  void wait_gone(const Managed& w, double timeout = kWindowTimeout) {
    if (!::wait_for(timeout, [&] {
          if (!x_.find(w.id)) return true;
          check_alive("waiting for a window to close");
          return false;
        }))
      throw Failure(fmt("the window \"%s\" was still open after %.0f s", w.name.c_str(), timeout));
  }

  // Fresh geometry of a window that stays on screen.
  Managed now(const Managed& w) {
    if (auto m = x_.find(w.id)) return *m;
    throw Failure("the window \"" + w.name + "\" went away");
  }

  // Where logical point p of the client area is on the root.
  static int device(double logical, double s) { return static_cast<int>(std::floor(logical * s)); }
  void click(const Managed& w, Point p) {
    const Managed m = now(w);
    x_.click(m.x + device(p.x + 0.5, s_), m.y + device(p.y + 0.5, s_));
    pause_ms(40);
  }

  void press(const Managed& w, Point button) {
    click(w, button);
    wait_gone(w);
  }

  void answer(const Managed& box, KeySym key) {
    if (!x_.activate(now(box), kWindowTimeout))
      throw Failure("the manager did not activate the \"" + box.name + "\" box");
    x_.key(key);
    wait_gone(box);
  }

  void close(const Managed& w) { x_.close(now(w)); }

  void expect_exit(const std::string& after) {
    const auto status = game_.wait_for_exit(kExitTimeout);
    if (!status)
      throw Failure(fmt("the game was still running %.0f s after %s", kExitTimeout, after.c_str()));
    if (*status != 0) throw Failure("after " + after + " the game " + describe_status(*status));
  }

  // ---- the checks of one window ----

  // Frame and placement, once the manager and the program are done with
  // them. `owner` is the window it is centred on; none: the screen.
  Managed check_frame(const Managed& w, Kind kind, const std::string& label, const Managed* owner) {
    const auto start = Clock::now();
    const auto look = [&] {
      return std::make_pair(now(w), owner ? std::optional<Managed>(now(*owner)) : std::nullopt);
    };
    auto [m, o] = look();
    auto last = std::make_pair(m, o);
    auto stable_since = Clock::now();
    std::string size_fault, place_fault;
    while (true) {
      std::tie(m, o) = look();
      if (moved(m, last.first) || (o && moved(*o, *last.second))) stable_since = Clock::now();
      last = {m, o};
      size_fault = size_mismatch(m, kind);
      place_fault = place_mismatch(m, o);
      // A verdict only on what stays: the window or its owner may still be
      // placed again once the manager has framed it.
      const double hold = size_fault.empty() && place_fault.empty() ? kHeld : kSettled;
      if (m.framed && seconds_since(stable_since) > hold) break;
      if (seconds_since(start) > kSettleTimeout) break;
      check_alive("waiting for the " + label + " to settle");
      pause_ms(30);
    }
    if (!m.framed) size_fault = "the manager reported no frame (_NET_FRAME_EXTENTS)";
    const std::string where =
        fmt("outer %dx%d at (%d,%d), frame %d,%d,%d,%d", m.outer_width(), m.outer_height(),
            m.outer_x(), m.outer_y(), m.left, m.right, m.top, m.bottom);
    if (expect(kind).width != 0 && sizes_)
      report_.add("outer_size", label, size_fault.empty(), size_fault.empty() ? where : size_fault);
    report_.add("placement", label, place_fault.empty(),
                place_fault.empty() ? where : place_fault + "; " + where);
    return m;
  }

  void check_hints(const Managed& w, Kind kind, const std::string& label) {
    const Expect e = expect(kind);
    const auto actions = x_.atom_names(w.id, "_NET_WM_ALLOWED_ACTIONS");
    const auto has = [&](const std::vector<std::string>& v, const std::string& a) {
      return std::find(v.begin(), v.end(), a) != v.end();
    };
    std::string fault;
    const bool minimize = has(actions, "_NET_WM_ACTION_MINIMIZE");
    const bool maximize = has(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ") ||
                          has(actions, "_NET_WM_ACTION_MAXIMIZE_VERT");
    // Openbox and KWin let every window be minimized whatever its hints say;
    // a window with no minimize box puts itself back (the frames test and
    // the disturbed game show it).
    const bool may_minimize = e.minimize || manager_ == "openbox" || manager_ == "kwin_x11";
    if (!x_.supports("_NET_WM_ALLOWED_ACTIONS")) {
      // i3 minimizes nothing and says nothing of what it allows.
      report_.add("actions", label, actions.empty(),
                  "the manager publishes no allowed actions, and the window has none");
    } else {
      if (minimize != may_minimize)
        fault = may_minimize ? "minimize is not allowed" : "minimize is allowed";
      if (maximize) fault += std::string(fault.empty() ? "" : ", ") + "maximize is allowed";
      std::string list;
      for (const auto& a : actions) list += (list.empty() ? "" : " ") + a.substr(15);
      report_.add("actions", label, fault.empty(),
                  (fault.empty() ? "" : fault + "; ") + "allowed: " + list);
    }

    const auto state = x_.atom_names(w.id, "_NET_WM_STATE");
    const bool skip = has(state, "_NET_WM_STATE_SKIP_TASKBAR");
    report_.add("taskbar", label, skip == e.skip_taskbar,
                std::string(skip ? "skips" : "is in") + " the taskbar, expected " +
                    (e.skip_taskbar ? "to skip it" : "to be in it"));

    check_icon(w, label);
  }

  void check_icon(const Managed& w, const std::string& label) {
    const std::vector<Icon> icons = x_.icons(w.id);
    std::string sizes, fault;
    const Icon* base = nullptr;
    std::set<int> have;
    for (const Icon& i : icons) {
      sizes +=
          (sizes.empty() ? "" : " ") + std::to_string(i.width) + "x" + std::to_string(i.height);
      if (i.width == i.height) have.insert(i.width);
      if (i.width == 32 && i.height == 32) base = &i;
    }
    for (int size : {32, 64, 128, 256})
      if (!have.count(size)) fault += (fault.empty() ? "no " : ", no ") + std::to_string(size);
    // The larger ones repeat each pixel of the 32-pixel icon: no blur.
    if (base)
      for (const Icon& i : icons) {
        if (i.width != i.height || i.width % 32 != 0 || i.width == 32) continue;
        const int k = i.width / 32;
        for (int y = 0; y < i.height && fault.find("blurred") == std::string::npos; ++y)
          for (int x = 0; x < i.width; ++x)
            if (i.argb[static_cast<size_t>(y * i.width + x)] !=
                base->argb[static_cast<size_t>((y / k) * 32 + x / k)]) {
              fault += (fault.empty() ? "" : ", ") + std::to_string(i.width) +
                       " is not the 32-pixel icon's pixels repeated (blurred)";
              break;
            }
      }
    report_.add(
        "icon", label, fault.empty(),
        (fault.empty() ? "" : fault + "; ") + "offered: " + (sizes.empty() ? "none" : sizes));
  }

  // Grabs the client area until `mismatch` finds nothing wrong, then
  // reports the last finding.
  void check_drawing(const Managed& w, const std::string& label, const std::string& what,
                     const std::function<std::string(const Image&)>& mismatch) {
    const auto start = Clock::now();
    std::string last = "it could not be captured";
    while (true) {
      check_alive("looking at the " + label);
      if (auto m = x_.find(w.id))
        if (auto image = x_.grab_client(*m)) {
          last = mismatch(*image);
          if (last.empty()) break;
        }
      if (seconds_since(start) > kLookTimeout) break;
      pause_ms(100);
    }
    report_.add("drawing", label, last.empty(), last.empty() ? what : what + ": " + last);
  }

  // `first`: the first of its kind, whose hints are checked.
  void check_window(const Managed& w, Kind kind, const std::string& label, const Managed* owner,
                    bool first = true) {
    const Managed m = check_frame(w, kind, label, owner);
    if (first) check_hints(m, kind, label);
    save_shot(m, label);
  }

  // Every window once, frame and all, for a person to look at: a box or the
  // results of one level stand for all levels, the first scene of the story
  // for the story.
  void save_shot(const Managed& m, std::string label) {
    if (const auto at = label.find(".L"); at != std::string::npos) label.erase(at);
    if (label.starts_with("story") && label != "story1") return;
    if (!shot_labels_.insert(label).second) return;
    std::error_code ignored;
    std::filesystem::create_directories(shots_, ignored);
    if (auto image = x_.grab_screen(m.outer_x(), m.outer_y(), m.outer_width(), m.outer_height()))
      image->save_ppm(fmt("%s/%02d-%s.ppm", shots_.c_str(), ++shots_taken_, label.c_str()));
  }

  // ---- drawings at the scale ----

  // The device pixels of the board's grid: a white gap, a black frame and the
  // panel's colour, each logical pixel covering its device span; `panels`
  // gives every panel's palette index.
  std::string grid_mismatch(const Image& img, const Painting& panels) const {
    // The panel area at (16, 48), 162 x 162 with a one-pixel border.
    return area_mismatch(
        img, 16, 48, 160, 160,
        [&](int x, int y) -> Rgb {
          const int u = x % 32, v = y % 32;
          if (u == 0 || u == 31 || v == 0 || v == 31) return kWhite;
          if (u == 1 || u == 30 || v == 1 || v == 30) return kBlack;
          return kPalette[panels[static_cast<size_t>(5 * (y / 32) + x / 32)]];
        },
        "grid");
  }

  std::string strip_mismatch(const Image& img) const {
    // The palette strip at (16, 224), 170 x 26 with a one-pixel border, on
    // the window colour (white here).
    return area_mismatch(
        img, 16, 224, 168, 24,
        [&](int x, int y) -> Rgb {
          const int u = x % 24;
          if (u == 0 || u == 23 || y == 0 || y == 23) return kWhite;
          if (u == 1 || u == 22 || y == 1 || y == 22) return kBlack;
          return kPalette[x / 24];
        },
        "palette strip");
  }

  // A picture area at logical (left, top) with a one-pixel black border and
  // a drawing area of w x h, against model(x, y) in drawing-area pixels.
  std::string area_mismatch(const Image& img, int left, int top, int w, int h,
                            const std::function<Rgb(int, int)>& model, const char* name) const {
    const int ox = device(left, s_), oy = device(top, s_);
    const int border = static_cast<int>(std::lround(s_));
    const int inner_w = tk::raster::device_size(w, s_), inner_h = tk::raster::device_size(h, s_);
    int wrong = 0;
    std::string first;
    for (int dy = 0; dy < inner_h; ++dy)
      for (int dx = 0; dx < inner_w; ++dx) {
        const int px = ox + border + dx, py = oy + border + dy;
        if (px >= img.width() || py >= img.height()) {
          if (wrong++ == 0) first = "outside the client area";
          continue;
        }
        const Rgb want =
            model(tk::raster::logical_pixel(dx, s_), tk::raster::logical_pixel(dy, s_));
        const Rgb got = img.at(px, py);
        if (got != want && wrong++ == 0)
          first = fmt("device (%d,%d) of the %s is %s, expected %s", dx, dy, name,
                      to_string(got).c_str(), to_string(want).c_str());
      }
    if (wrong == 0) return "";
    return fmt("%d device pixels wrong; %s", wrong, first.c_str());
  }

  // Pixel for pixel against the offscreen render at the same scale, over
  // the part of the client area both have, leaving out what may differ.
  std::string reference_mismatch(const Image& img, const std::string& name,
                                 const std::vector<LRect>& only,
                                 const std::vector<LRect>& except) const {
    const auto ref = reference(name);
    if (!ref) return "no reference image " + name;
    const int w = std::min(img.width(), ref->width()), h = std::min(img.height(), ref->height());
    const auto inside = [&](const LRect& r, int x, int y, int slack) {
      return x >= device(r.x, s_) - slack && x < device(r.x + r.width, s_) + slack &&
             y >= device(r.y, s_) - slack && y < device(r.y + r.height, s_) + slack;
    };
    int wrong = 0, compared = 0;
    int min_x = w, min_y = h, max_x = -1, max_y = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!only.empty() && std::none_of(only.begin(), only.end(),
                                          [&](const LRect& r) { return inside(r, x, y, 0); }))
          continue;
        if (std::any_of(except.begin(), except.end(),
                        [&](const LRect& r) { return inside(r, x, y, 1); }))
          continue;
        ++compared;
        if (img.at(x, y) == ref->at(x, y)) continue;
        ++wrong;
        min_x = std::min(min_x, x), min_y = std::min(min_y, y);
        max_x = std::max(max_x, x), max_y = std::max(max_y, y);
      }
    if (wrong == 0) return "";
    return fmt("%d of %d device pixels differ from the offscreen render, within (%d,%d)-(%d,%d)",
               wrong, compared, min_x, min_y, max_x, max_y);
  }

  const Image* reference(const std::string& name) const {
    auto it = references_.find(name);
    if (it == references_.end()) {
      auto image = read_ppm(reference_ + "/" + name + ".ppm");
      it = references_.emplace(name, std::move(image)).first;
    }
    return it->second ? &*it->second : nullptr;
  }

  // The colour in the middle of each panel, read until two reads agree on a
  // picture of this level's number of colours.
  Painting read_target(const Managed& board, int level) {
    const auto start = Clock::now();
    std::optional<Painting> previous;
    while (true) {
      check_alive("reading the target");
      if (auto img = x_.grab_client(now(board))) {
        Painting p{};
        std::set<int> colours;
        bool ok = true;
        for (int i = 0; i < 25 && ok; ++i) {
          const Point c = wm::panel_on_board(i);
          const int x = device(c.x + 0.5, s_), y = device(c.y + 0.5, s_);
          p[static_cast<size_t>(i)] =
              x < img->width() && y < img->height() ? palette_index(img->at(x, y)) : -1;
          ok = p[static_cast<size_t>(i)] >= 0;
          if (ok && p[static_cast<size_t>(i)] != 0) colours.insert(p[static_cast<size_t>(i)]);
        }
        if (ok && static_cast<int>(colours.size()) == level) {
          if (previous == p) return p;
          previous = p;
        }
      }
      if (seconds_since(start) > kLookTimeout)
        throw Failure(fmt("no level-%d target could be read off the board", level));
      pause_ms(100);
    }
  }

  void check_alive(const std::string& doing) { ::check_alive(game_, doing); }

  std::string describe(const std::vector<Managed>& windows) const {
    std::string s;
    for (const Managed& m : windows)
      s += fmt("%s\"%s\" %dx%d at (%d,%d)", s.empty() ? "" : ", ", m.name.c_str(), m.width,
               m.height, m.x, m.y);
    return s.empty() ? "no window" : s;
  }

  // Device pixels from the client area's top left to just past the printed
  // text's ink, as the offscreen render (no frame, nothing cut) draws it:
  // its pixels other than the background, outside the controls. (0, 0)
  // for a window with no printed text or no reference.
  std::pair<int, int> ink_end(Kind kind) const {
    const char* name = kind == Kind::title ? "title" : kind == Kind::results ? "results" : nullptr;
    if (!name || reference_.empty()) return {0, 0};
    const Image* ref = reference(name);
    if (!ref) return {0, 0};
    const LRect control = kind == Kind::title ? kTitleLabel : kResultsButton;
    const Rgb ground = ref->at(0, 0);
    int right = 0, bottom = 0;
    for (int y = 0; y < ref->height(); ++y)
      for (int x = 0; x < ref->width(); ++x) {
        if (x >= device(control.x, s_) - 1 && x < device(control.x + control.width, s_) + 1 &&
            y >= device(control.y, s_) - 1 && y < device(control.y + control.height, s_) + 1)
          continue;
        if (ref->at(x, y) == ground) continue;
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
    return {right, bottom};
  }

  // The printed text's ink inside the client area: nothing of it cut off by
  // a frame that takes room from the outer size.
  void check_text(const Managed& w, Kind kind, const std::string& label) {
    const auto [ink_w, ink_h] = ink_end(kind);
    const Managed m = now(w);
    const bool inside = ink_w <= m.width && ink_h <= m.height && ink_h > 0;
    report_.add("text", label, inside,
                fmt("the ink reaches %dx%d device pixels, the client area is %dx%d", ink_w, ink_h,
                    m.width, m.height));
  }

  WmDisplay& x() { return x_; }
  Report& report() { return report_; }
  double scale() const { return s_; }
  // Sizes are left to the plain game, which knows what the printed text
  // needs from the offscreen render.
  void skip_sizes() { sizes_ = false; }

 private:
  std::string size_mismatch(const Managed& m, Kind kind) const {
    const Expect e = expect(kind);
    if (e.width == 0 || !sizes_) return "";
    const int want_w = std::max(static_cast<int>(std::lround(e.width * s_)),
                                device(e.least_width, s_) + m.left + m.right);
    const int want_h = std::max(static_cast<int>(std::lround(e.height * s_)),
                                device(e.least_height, s_) + m.top + m.bottom);
    // Where the frame would cut the printed text, the client area reaches
    // past the text's ink by the few pixels the program keeps for its
    // antialiased edges.
    const auto [ink_w, ink_h] = ink_end(kind);
    const int slack = static_cast<int>(std::ceil(4 * s_));
    const auto fits = [&](int outer, int want, int frame, int ink) {
      if (ink + frame <= want) return off_by(outer, want, frame) == 0;
      return outer >= ink + frame && outer <= ink + frame + slack;
    };
    if (fits(m.outer_width(), want_w, m.left + m.right, ink_w) &&
        fits(m.outer_height(), want_h, m.top + m.bottom, ink_h))
      return "";
    return fmt("outer size %dx%d (client %dx%d, frame %d,%d,%d,%d), expected %dx%d",
               m.outer_width(), m.outer_height(), m.width, m.height, m.left, m.right, m.top,
               m.bottom, want_w, want_h);
  }

  // How much further from `want` an outer size is than the nearest one the
  // program can reach: its client area is a whole number of logical pixels,
  // qRound(logical * scale) device pixels, so with a frame of the other
  // parity at 200 % (21 device pixels, say) no client area meets the outer
  // size exactly, and one device pixel off is the best there is.
  int off_by(int outer, int want, int frame) const {
    int best = std::abs(outer - want);
    for (int l = static_cast<int>((want - frame) / s_) - 2; l <= (want - frame) / s_ + 2; ++l)
      best = std::min(best, static_cast<int>(std::abs(std::lround(l * s_) + frame - want)));
    return std::abs(outer - want) - best;
  }

  std::string place_mismatch(const Managed& m, const std::optional<Managed>& owner) const {
    // Centres in doubled device pixels, so that halves stay whole.
    int cx2, cy2;
    std::string on;
    if (owner) {
      cx2 = 2 * owner->outer_x() + owner->outer_width();
      cy2 = 2 * owner->outer_y() + owner->outer_height();
      on = "its owner's";
    } else {
      const Area a = x_.workarea();
      cx2 = 2 * a.x + a.width;
      cy2 = 2 * a.y + a.height;
      on = "the screen's";
    }
    const int dx2 = 2 * m.outer_x() + m.outer_width() - cx2;
    const int dy2 = 2 * m.outer_y() + m.outer_height() - cy2;
    // Within one logical pixel: the program places in logical pixels.
    const double tolerance = std::max(1.0, s_);
    if (std::abs(dx2) <= 2 * tolerance && std::abs(dy2) <= 2 * tolerance) return "";
    return fmt("centre off %s by (%.1f,%.1f) device pixels", on.c_str(), dx2 / 2.0, dy2 / 2.0);
  }

  static bool moved(const Managed& a, const Managed& b) {
    return a.outer_x() != b.outer_x() || a.outer_y() != b.outer_y() ||
           a.outer_width() != b.outer_width() || a.outer_height() != b.outer_height() ||
           a.framed != b.framed;
  }

  WmDisplay& x_;
  std::string manager_;
  Child& game_;
  double s_;
  Report& report_;
  std::string shots_, reference_;
  std::set<Window> seen_;
  std::set<std::string> shot_labels_;
  int shots_taken_ = 0;
  bool sizes_ = true;
  mutable std::map<std::string, std::optional<Image>> references_;
};

// ---- a game ----

const std::vector<LRect> kTitleSkip = {kTitleLabel};
// The values a job's timing decides, and the button.
const std::vector<LRect> kResultsSkip = {
    {96, 72, 64, 48}, {160, 48, 96, 72}, {160, 136, 96, 24}, {72, 168, 96, 40}};
const LRect kPortrait = {16, 16, 36, 36};

void title(Player& p, const Managed& t, const std::string& label) {
  p.check_window(t, Kind::title, label, nullptr);
  p.check_text(t, Kind::title, label);
  p.check_drawing(
      t, label, "the printed lines as the offscreen render draws them",
      [&](const Image& img) { return p.reference_mismatch(img, "title", {}, kTitleSkip); });
}

void scene(Player& p, const Managed& owner, const std::string& label, bool portrait) {
  const Managed d = p.wait_for(Kind::dialogue);
  p.check_window(d, Kind::dialogue, label, &owner);
  if (portrait)
    p.check_drawing(
        d, label, "the heroine's portrait as the offscreen render draws it",
        [&](const Image& img) { return p.reference_mismatch(img, "dialogue", {kPortrait}, {}); });
  p.press(d, wm::dialogue_button);
}

void box(Player& p, const Managed& owner, const std::string& label, bool first) {
  const Managed b = p.wait_for(Kind::boss_box);
  p.check_window(b, Kind::boss_box, label, &owner, first);
  p.answer(b, XK_Return);
}

// The opening story: every scene's frame, and the program's windows counted
// as the scenes come and go.
void story(Player& p, const Managed& t) {
  int most = 0, at = 0;
  for (int i = 1; i <= 37; ++i) {
    const std::string label = "story" + std::to_string(i);
    const Managed d = p.wait_for(Kind::dialogue);
    p.check_window(d, Kind::dialogue, label, &t, i == 1);
    const int n = p.x().program_windows("pennavel");
    if (n > most) most = n, at = i;
    p.press(d, wm::dialogue_button);
  }
  // The title window and the scene on screen: each scene's window goes as
  // soon as its showing returns, before the next scene's is made.
  constexpr int kMost = 2;
  p.report().add("windows", "story", most <= kMost,
                 fmt("at most %d top-level windows of the program (at story%d), expected %d or "
                     "fewer",
                     most, at, kMost));
}

// The target painted in, one colour at a time.
void paint(Player& p, const Managed& board, const Painting& target) {
  int last = 0;
  for (int colour = 1; colour < 7; ++colour)
    for (int i = 0; i < 25; ++i) {
      if (target[static_cast<size_t>(i)] != colour) continue;
      if (last != colour) p.click(board, wm::entry_on_board(last = colour));
      p.click(board, wm::panel_on_board(i));
    }
}

int play(Player& p, bool with_story) {
  const Managed t = p.wait_for(Kind::title, kFirstWindowTimeout);
  title(p, t, "title");
  p.click(t, wm::title_start);
  const Managed start = p.wait_for(Kind::start_box);
  p.check_window(start, Kind::start_box, "start-box", &t);
  p.answer(start, with_story ? XK_Return : XK_Escape);  // Return: Yes, the default
  if (with_story) story(p, t);

  const Managed board = p.wait_for(Kind::board);
  p.wait_gone(t);
  for (int level = 1; level <= Module1::jobs_per_game; ++level) {
    const std::string L = ".L" + std::to_string(level);
    box(p, board, "boss-box.memorize" + L, level == 1);
    const Painting target = p.read_target(board, level);
    if (level == 1) p.check_window(board, Kind::board, "board.memorize", nullptr);
    p.check_drawing(board, "board.memorize" + L, "the target in the grid",
                    [&](const Image& img) { return p.grid_mismatch(img, target); });
    p.click(board, wm::board_button);

    box(p, board, "boss-box.paint" + L, level == 1);
    if (level == 1) p.check_window(board, Kind::board, "board.answer", nullptr, false);
    p.check_drawing(board, "board.answer" + L, "a white grid and the palette strip",
                    [&](const Image& img) {
                      std::string f = p.grid_mismatch(img, Painting{});
                      return f.empty() ? p.strip_mismatch(img) : f;
                    });
    paint(p, board, target);
    p.check_drawing(board, "board.painted" + L, "the painting in the grid",
                    [&](const Image& img) { return p.grid_mismatch(img, target); });
    p.click(board, wm::board_button);

    box(p, board, "boss-box.check" + L, level == 1);
    if (level == 1) p.check_window(board, Kind::board, "board.check", nullptr, false);
    p.check_drawing(board, "board.check" + L, "the painting with no cross",
                    [&](const Image& img) { return p.grid_mismatch(img, target); });
    box(p, board, "boss-box.verdict" + L, level == 1);
    if (level < Module1::jobs_per_game) scene(p, board, "clear" + std::to_string(level), true);

    const Managed r = p.wait_for(Kind::results);
    p.check_window(r, Kind::results, "results" + L, &board,
                   level == 1 || level == Module1::jobs_per_game);
    if (level == 1) p.check_text(r, Kind::results, "results" + L);
    p.check_drawing(
        r, "results" + L, "the page as the offscreen render draws it",
        [&](const Image& img) { return p.reference_mismatch(img, "results", {}, kResultsSkip); });
    p.press(r, wm::results_button);
  }
  box(p, board, "boss-box.allclear", true);
  scene(p, board, "allclear", true);

  const Managed again = p.wait_for(Kind::title);
  p.wait_gone(board);
  title(p, again, "title.again");
  p.close(again);
  p.expect_exit("its title window was closed by the manager");
  return 0;
}

// ---- a game the player disturbs through the manager ----

// Where a window is after it has stayed put for a while.
Managed resting(Player& p, const Managed& w) {
  Managed last = p.now(w);
  auto since = Clock::now();
  const auto start = Clock::now();
  while (seconds_since(since) < kSettled && seconds_since(start) < kSettleTimeout) {
    pause_ms(50);
    const Managed m = p.now(w);
    if (m.outer_x() != last.outer_x() || m.outer_y() != last.outer_y()) since = Clock::now();
    last = m;
  }
  return last;
}

// Drags a window soon after it opened, while the program may still be
// placing it, and expects it to stay where the player put it.
Managed drag(Player& p, const Managed& w, const std::string& label, int dx, int dy) {
  const Managed before = p.now(w);
  p.x().drag(before, dx, dy);
  pause_ms(3500);  // time for a re-centring that ignored the drag to show
  const Managed after = resting(p, w);
  const int mx = after.outer_x() - before.outer_x(), my = after.outer_y() - before.outer_y();
  p.report().add("moved", label, std::abs(mx - dx) <= 2 && std::abs(my - dy) <= 2,
                 fmt("dragged by (%d,%d), now (%d,%d) from where it was", dx, dy, mx, my));
  return after;
}

// Whether the window is on screen again within the deadline.
bool back(Player& p, const Managed& w, double timeout) {
  return wait_for(timeout, [&] {
    if (p.x().find(w.id)) return true;
    p.check_alive("waiting for a window to come back");
    return false;
  });
}

bool gone_from_screen(Player& p, const Managed& w, double timeout) {
  return wait_for(timeout, [&] { return !p.x().find(w.id); });
}

// Whether the manager reports the window active within the deadline, the
// player doing nothing for it.
bool focused(Player& p, const Managed& w, double timeout) {
  return wait_for(timeout, [&] {
    if (p.x().active() == w.id) return true;
    p.check_alive("waiting for a window to take the focus");
    return false;
  });
}

// A window with no minimize box, minimized through the manager all the same:
// it comes back with the focus, so that keys work at once. A manager that
// minimizes the owner with it shows both again when the player brings the
// owner back from the taskbar; the box is then in front with the focus.
void minimize_and_back(Player& p, const Managed& w, const Managed* owner,
                       const std::string& label) {
  p.x().minimize(p.now(w));
  pause_ms(500);
  const bool owner_went = owner && !p.x().find(owner->id);
  if (owner_went) p.x().activate(*owner, 2);
  const bool returned = (!owner || back(p, *owner, kWindowTimeout)) && back(p, w, kWindowTimeout);
  const bool focus = returned && focused(p, w, kLookTimeout);
  p.report().add("minimized", label, returned && focus,
                 fmt("%s; back: %s, with the focus: %s",
                     owner_went ? "minimized with its owner" : "minimized alone",
                     returned ? "yes" : "no", focus ? "yes" : "no"));
}

// Its button pressed once the window is where it stays: a click while it is
// still being placed may miss the button.
void press_placed(Player& p, Kind kind, const std::string& label, const Managed& owner) {
  const Managed w = p.wait_for(kind);
  p.check_frame(w, kind, label, &owner);
  p.press(w, kind == Kind::results ? wm::results_button : wm::dialogue_button);
}

void answer_box(Player& p) { p.answer(p.wait_for(Kind::boss_box), XK_Return); }

// One job played straight through, the results taken by their button.
void plain_level(Player& p, const Managed& board, int level) {
  answer_box(p);  // memorize
  const Painting target = p.read_target(board, level);
  p.click(board, wm::board_button);
  answer_box(p);  // paint
  paint(p, board, target);
  p.click(board, wm::board_button);
  answer_box(p);  // check
  answer_box(p);  // verdict
  const std::string L = ".L" + std::to_string(level);
  if (level == 2) {
    // A scene minimized through the manager comes back with the focus too.
    const Managed d = p.wait_for(Kind::dialogue);
    p.check_frame(d, Kind::dialogue, "clear" + L, &board);
    minimize_and_back(p, d, &board, "scene clear2");
    p.press(d, wm::dialogue_button);
  } else if (level < Module1::jobs_per_game) {
    press_placed(p, Kind::dialogue, "clear" + L, board);
  }
  press_placed(p, Kind::results, "results" + L, board);
}

// The manager's process group, held up and let go again as a loaded machine
// holds it up.
pid_t manager_group = 0;

void hold_manager(bool held) {
  if (manager_group > 0) kill(-manager_group, held ? SIGSTOP : SIGCONT);
}

// Moves, minimizes and closes windows through the manager at moments of a
// game where nothing waits for them, and expects the game to go on as if
// the player had done nothing but close what a close box closes.
int disturbed(Player& p) {
  p.skip_sizes();
  Managed t = p.wait_for(Kind::title, kFirstWindowTimeout);
  p.check_frame(t, Kind::title, "title", nullptr);
  minimize_and_back(p, t, nullptr, "title");
  t = drag(p, t, "title", -150, -100);
  p.click(t, wm::title_start);
  Managed start = p.wait_for(Kind::start_box);
  p.check_frame(start, Kind::start_box, "start-box.on-moved-title", &t);
  start = drag(p, start, "start-box", 60, 40);
  p.answer(start, XK_Escape);  // no story

  const Managed board = p.wait_for(Kind::board);
  p.wait_gone(t);
  {
    // The board minimized under its first box. A manager may take the box
    // down with it: the player brings the board back from the taskbar, and
    // the box with it. Or the box stays alone on screen and is answered:
    // the board then comes back by itself before its picture shows, or the
    // picture would be shown to no one.
    const Managed b = p.wait_for(Kind::boss_box);
    p.check_frame(b, Kind::boss_box, "boss-box.memorize", &board);
    p.x().minimize(p.now(board));
    const bool hidden = gone_from_screen(p, board, 2);
    pause_ms(300);
    const bool box_stayed = p.x().find(b.id).has_value();
    if (!box_stayed) p.x().activate(board, 2);
    const bool box_back = back(p, b, kWindowTimeout);
    p.answer(b, XK_Return);
    const bool returned = back(p, board, 3);
    p.report().add("minimized", "board under its box", box_back && returned,
                   fmt("%s; the box %s; the board back once the box was answered: %s",
                       hidden ? "minimized" : "put back up by its box",
                       box_stayed ? "stayed alone" : "went with it", returned ? "yes" : "no"));
  }
  // Moved while it shows the picture: the picture stays, the next box opens
  // on the board where it is now.
  const Painting target = p.read_target(board, 1);
  const Managed moved = drag(p, board, "board", 100, 60);
  const Painting again = p.read_target(moved, 1);
  p.report().add("moved", "board's picture", again == target,
                 again == target ? "the same picture after the move" : "the picture changed");
  {
    // The manager held up from just before the box opens until well after:
    // it maps, frames and places the box at last, answering every request
    // of the game's at once. The box is placed on the board all the same.
    hold_manager(true);
    p.click(moved, wm::board_button);
    pause_ms(1500);
    hold_manager(false);
    const Managed b = p.wait_for(Kind::boss_box);
    p.check_frame(b, Kind::boss_box, "boss-box.on-moved-board.late-manager", &moved);
    p.answer(b, XK_Return);
  }
  paint(p, moved, target);
  p.click(moved, wm::board_button);
  {
    // A box has no minimize box: if the manager minimizes it all the same,
    // it comes back with the focus, and Return answers it.
    const Managed b = p.wait_for(Kind::boss_box);
    minimize_and_back(p, b, &moved, "boss box");
    if (p.x().active() == b.id) {
      p.x().key(XK_Return);
      p.wait_gone(b);
    } else {
      p.answer(b, XK_Return);
    }
  }
  answer_box(p);  // verdict
  {
    // The manager's close box on the scene goes on as its button does, and
    // on the results window pays nothing and deals the same job again.
    const Managed d = p.wait_for(Kind::dialogue);
    p.close(d);
    p.wait_gone(d);
    const Managed r = p.wait_for(Kind::results);
    p.report().add("closed", "scene clear1", true, "the results window followed");
    p.close(r);
    p.wait_gone(r);
    // Level 1 again: its picture has one colour.
    plain_level(p, board, 1);
    p.report().add("closed", "results.L1", true, "the first job was dealt again");
  }
  for (int level = 2; level <= Module1::jobs_per_game; ++level) plain_level(p, board, level);
  answer_box(p);  // all clear
  press_placed(p, Kind::dialogue, "allclear", board);
  const Managed end = p.wait_for(Kind::title);
  p.wait_gone(board);
  p.close(end);
  p.expect_exit("its title window was closed by the manager");
  p.report().add("closed", "title", true, "the program ended");
  return 0;
}

// ---- a game on a board the player tiles (i3) ----

// Asks i3 through its own command line, as a player's key binding would.
bool i3_command(const std::string& command) {
  Child msg({"i3-msg", "-q", command}, -1);
  const auto status = msg.wait_for_exit(kWindowTimeout);
  return status && *status == 0;
}

// How many device pixels of the screen's rectangle are not `ground`, leaving
// out whatever window other than the board stands there now (the next box
// or scene may open where the last one stood).
int not_ground(Player& p, const Managed& board, int x, int y, int width, int height, Rgb ground) {
  const auto image = p.x().grab_screen(x, y, width, height);
  if (!image) return width * height;
  std::vector<Managed> others;
  for (const Managed& m : p.x().windows())
    if (m.id != board.id) others.push_back(m);
  int wrong = 0;
  for (int row = 0; row < image->height(); ++row)
    for (int col = 0; col < image->width(); ++col) {
      const int sx = std::max(x, 0) + col, sy = std::max(y, 0) + row;
      const bool covered = std::any_of(others.begin(), others.end(), [&](const Managed& m) {
        return sx >= m.outer_x() && sx < m.outer_x() + m.outer_width() && sy >= m.outer_y() &&
               sy < m.outer_y() + m.outer_height();
      });
      wrong += !covered && image->at(col, row) != ground;
    }
  return wrong;
}

// Where a window stood over the tiled board is the board's background again
// once it has gone: the board paints what a closed window uncovers.
void answer_over_tile(Player& p, const Managed& board, const Managed& at, Rgb ground,
                      const std::string& label) {
  const Kind kind = p.kind_of(at);
  if (kind == Kind::boss_box)
    p.answer(at, XK_Return);
  else
    p.press(at, kind == Kind::results ? wm::results_button : wm::dialogue_button);
  const auto start = Clock::now();
  int wrong = 0;
  do {
    pause_ms(100);
    wrong = not_ground(p, board, at.outer_x(), at.outer_y(), at.outer_width(), at.outer_height(),
                       ground);
  } while (wrong > 0 && seconds_since(start) < kLookTimeout);
  p.report().add("tiled", label, wrong == 0,
                 fmt("%d device pixels where it stood are not the board's background", wrong));
}

void answer_over_tile(Player& p, const Managed& board, Kind kind, Rgb ground,
                      const std::string& label) {
  const Managed w = p.wait_for(kind);
  answer_over_tile(p, board, p.check_frame(w, kind, label, &board), ground, label);
}

int tiled(Player& p) {
  p.skip_sizes();
  const Managed t = p.wait_for(Kind::title, kFirstWindowTimeout);
  p.click(t, wm::title_start);
  p.answer(p.wait_for(Kind::start_box), XK_Escape);
  const Managed board = p.wait_for(Kind::board);
  p.wait_gone(t);
  // Tiled by the player while its first box is up, once both are in place.
  const Managed first = p.wait_for(Kind::boss_box);
  const Managed at = p.check_frame(first, Kind::boss_box, "boss-box.memorize.L1", &board);
  if (!i3_command(fmt("[id=%lu] floating disable", board.id)))
    throw Failure("i3-msg could not tile the board");
  if (!wait_for(kWindowTimeout,
                [&] { return p.now(board).width >= 2 * expect(Kind::board).width; }))
    throw Failure("i3 did not tile the board");
  pause_ms(500);
  // The window's own colour, left of the grid.
  const auto corner = p.x().grab_client(p.now(board));
  if (!corner) throw Failure("the tiled board could not be captured");
  const Rgb ground = corner->at(4, 100);
  answer_over_tile(p, board, at, ground, "boss-box.memorize.L1");
  for (int level = 1; level <= Module1::jobs_per_game; ++level) {
    const std::string L = ".L" + std::to_string(level);
    if (level > 1) answer_over_tile(p, board, Kind::boss_box, ground, "boss-box.memorize" + L);
    const Painting target = p.read_target(board, level);
    p.click(board, wm::board_button);
    answer_over_tile(p, board, Kind::boss_box, ground, "boss-box.paint" + L);
    paint(p, board, target);
    p.click(board, wm::board_button);
    answer_over_tile(p, board, Kind::boss_box, ground, "boss-box.check" + L);
    answer_over_tile(p, board, Kind::boss_box, ground, "boss-box.verdict" + L);
    if (level < Module1::jobs_per_game)
      answer_over_tile(p, board, Kind::dialogue, ground, "clear" + std::to_string(level));
    answer_over_tile(p, board, Kind::results, ground, "results" + L);
    if (level == 1) {
      // Away to another workspace and back: the board paints the whole tile.
      if (!i3_command("workspace 2") || !i3_command("workspace 1"))
        throw Failure("i3-msg could not switch workspaces");
      const Managed m = p.now(board);
      const int left = Player::device(320, p.scale());
      int wrong = 0;
      const auto since = Clock::now();
      do {
        pause_ms(100);
        wrong = not_ground(p, board, m.x + left, m.y, m.width - left, m.height, ground);
      } while (wrong > 0 && seconds_since(since) < kLookTimeout);
      p.report().add("tiled", "board after a workspace switch", wrong == 0,
                     fmt("%d device pixels right of the drawing are not its background", wrong));
    }
  }
  answer_over_tile(p, board, Kind::boss_box, ground, "boss-box.allclear");
  answer_over_tile(p, board, Kind::dialogue, ground, "allclear");
  const Managed end = p.wait_for(Kind::title);
  p.wait_gone(board);
  p.close(end);
  p.expect_exit("its title window was closed by the manager");
  return 0;
}

// mutter and metacity say so when a window is transient for a window they
// do not manage (Qt's hidden client leader, for a dialog with no owner), and
// mutter then shows it in the taskbar.
void refused_transients(const std::string& log_path, Report& report) {
  std::ifstream log(log_path);
  int refused = 0;
  std::string line, first;
  while (std::getline(log, line))
    if (line.find("Invalid WM_TRANSIENT_FOR") != std::string::npos && refused++ == 0) first = line;
  report.add("taskbar", "manager's log", refused == 0,
             refused == 0
                 ? "no WM_TRANSIENT_FOR refused"
                 : fmt("%d WM_TRANSIENT_FOR refused, the first: %s", refused, first.c_str()));
}

// ---- the managers ----

// How a manager is started as its desktop starts it, each on a private home
// (and, where it talks to its desktop over D-Bus, a session bus of its own).
struct Manager {
  std::vector<std::string> argv;
  Child::Env env;
  std::pair<std::string, std::string> config = {};  // a file to write first, and its text
};

Manager manager_command(const std::string& name, const std::string& home) {
  Child::Env env = {{"HOME", home},
                    {"XDG_CONFIG_HOME", home + "/config"},
                    {"XDG_CACHE_HOME", home + "/cache"},
                    {"XDG_DATA_HOME", home + "/data"}};
  const std::vector<std::string> on_own_bus = {"dbus-run-session", "--"};
  const auto with_bus = [&](std::vector<std::string> argv) {
    argv.insert(argv.begin(), on_own_bus.begin(), on_own_bus.end());
    return argv;
  };
  if (name == "mutter") {
    env.push_back({"XDG_CURRENT_DESKTOP", "GNOME"});
    return {with_bus({"mutter", "--x11", "--replace", "--sm-disable"}), env};
  }
  if (name == "kwin_x11") {
    env.push_back({"XDG_CURRENT_DESKTOP", "KDE"});
    return {with_bus({"kwin_x11", "--replace"}), env};
  }
  if (name == "xfwm4") {
    env.push_back({"XDG_CURRENT_DESKTOP", "XFCE"});
    return {with_bus({"xfwm4", "--replace"}), env};
  }
  if (name == "i3") {
    // A configuration of its own, so that i3 starts no set-up wizard and
    // reads nothing of the machine's.
    const std::string config = home + "/i3.config";
    return {
        {"i3", "-c", config}, env, {config, "# i3 config file (v4)\nfont pango:DejaVu Sans 8\n"}};
  }
  return {{name}, env};
}

// ---- the two modes ----

int run_play(const std::string& manager, const std::string& scale_text,
             const std::string& game_path, const std::string& reference_tool,
             const std::string& report_path, const std::string& shots, bool with_story,
             const std::string& mode = "play") {
  const std::string name = manager + " x" + scale_text;
  if (!in_path("Xvfb")) {
    std::printf("%s: skipped, Xvfb is not installed (apt-get install xvfb)\n", name.c_str());
    return kSkipped;
  }
  const std::map<std::string, std::string> package = {{"kwin_x11", "kwin-x11 breeze"},
                                                      {"i3", "i3-wm"}};
  for (const std::string& tool : {manager_command(manager, "").argv[0], manager})
    if (!in_path(tool)) {
      const auto p = package.find(tool);
      std::fprintf(stderr, "%s: FAILED: %s is not installed (apt-get install %s)\n", name.c_str(),
                   tool.c_str(),
                   tool == "dbus-run-session" ? "dbus-daemon"
                   : p != package.end()       ? p->second.c_str()
                                              : tool.c_str());
      return 1;
    }
  const double scale = std::stod(scale_text);
  const auto start = Clock::now();
  Report report;
  std::error_code ignored;
  std::filesystem::remove_all(shots, ignored);
  std::filesystem::create_directories(shots + "/reference", ignored);
  try {
    if (mode == "play") {
      Child ref({reference_tool, shots + "/reference"}, -1, -1,
                {{"QT_QPA_PLATFORM", "offscreen"}, {"QT_SCALE_FACTOR", scale_text}});
      const auto status = ref.wait_for_exit(60);
      if (!status || *status != 0)
        throw std::runtime_error("the offscreen render did not finish: " +
                                 (status ? describe_status(*status) : std::string("timed out")));
    }
    const XServer server;
    const TempDir runtime;
    set_game_environment(server.display(), runtime);
    setenv("QT_SCALE_FACTOR", scale_text.c_str(), 1);
    WmDisplay x(server.display());
    const Manager how = manager_command(manager, runtime.path());
    if (!how.config.first.empty()) std::ofstream(how.config.first) << how.config.second;
    const auto wm = start_child(how.argv, shots + "/" + manager + ".log", how.env);
    manager_group = wm->pid();
    if (!wait_for(30, [&] {
          if (!x.manager().empty()) return true;
          if (wm->poll()) throw std::runtime_error(manager + " " + describe_status(*wm->poll()));
          return false;
        }))
      throw std::runtime_error(manager + " did not start in 30 s");
    if (!x.manager_frames_new_windows(20000))
      throw std::runtime_error(manager + " named itself but frames no window");
    Child game({game_path});
    Player player(x, manager, game, scale, report, shots, shots + "/reference");
    try {
      mode == "disturb" ? disturbed(player)
      : mode == "tile"  ? tiled(player)
                        : play(player, with_story);
      if (mode == "play") refused_transients(shots + "/" + manager + ".log", report);
      report.write(report_path);
      std::printf("%s: a whole game played in %.1f s\n", name.c_str(), seconds_since(start));
      return 0;
    } catch (const Failure& f) {
      report.add("game", "play", false, f.what());
      report.write(report_path);
      std::fprintf(stderr, "%s: FAILED after %.1f s: %s\n", name.c_str(), seconds_since(start),
                   f.what());
      for (const Managed& m : x.windows())
        player.save_shot(m, "at-failure-" + std::to_string(m.id));
      return 1;
    }
  } catch (const std::exception& e) {
    report.add("game", "play", false, std::string("cannot run: ") + e.what());
    report.write(report_path);
    std::fprintf(stderr, "%s: cannot run: %s\n", name.c_str(), e.what());
    return 1;
  }
}

int run_verdict(const std::string& report_path, const std::string& property) {
  std::ifstream in(report_path);
  if (!in) {
    std::fprintf(stderr, "no report at %s: the game was not played\n", report_path.c_str());
    return 1;
  }
  int passed = 0, failed = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string verdict, prop, window, detail;
    std::getline(fields, verdict, '\t');
    std::getline(fields, prop, '\t');
    std::getline(fields, window, '\t');
    std::getline(fields, detail);
    if (prop != property && prop != "game") continue;
    (verdict == "PASS" ? passed : failed)++;
    std::printf("%s %-28s %s\n", verdict.c_str(), window.c_str(), detail.c_str());
  }
  std::printf("%s: %d passed, %d failed\n", property.c_str(), passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 7 && args[0] == "play")
    return run_play(args[1], args[2], args[3], args[4], args[5], args[6],
                    args.size() > 7 && args[7] == "story");
  if (args.size() == 5 && (args[0] == "disturb" || args[0] == "tile"))
    return run_play(args[1], "1", args[2], "", args[3], args[4], false, args[0]);
  if (args.size() == 3 && args[0] == "verdict") return run_verdict(args[1], args[2]);
  std::fprintf(stderr,
               "usage: wm_game play WM SCALE GAME REFERENCE REPORT SHOTS_DIR [story]\n"
               "       wm_game disturb WM GAME REPORT SHOTS_DIR\n"
               "       wm_game tile i3 GAME REPORT SHOTS_DIR\n"
               "       wm_game verdict REPORT PROPERTY\n");
  return 2;
}
