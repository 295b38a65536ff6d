// Plays the real program on a private X server the way a player would: waits
// for each window, checks its size and a few of its pixels, and answers with
// real pointer and key input.
//
//   x11_player SCENARIO GAME SHOTS_DIR      SCENARIO: smoke, perfect, fail_first, frames
//
// frames plays the opening story and a perfect game while every window's
// frames are read off the screen, and fails if any window shows up with
// nothing on it but one colour (its background without its text).
//
// Exit status 0 when the scenario passed, 1 when it failed (every window on
// screen is then saved to SHOTS_DIR as a PPM image), 77 when Xvfb is missing.

#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Module1.h"
#include "frame_watch.h"
#include "tests/support/window_map.h"
#include "tests/support/x/session.h"
#include "tests/support/x/wait.h"
#include "tests/support/x/x_display.h"

namespace {

constexpr int kSkipped = 77;
constexpr double kFirstWindowTimeout = 10;  // start-up, sanitizers included
constexpr double kWindowTimeout = 5;
constexpr double kLookTimeout = 3;
constexpr double kExitTimeout = 5;

std::string seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", s);
  return buf;
}

namespace wm = window_map;
using wm::info;
using wm::Kind;
using wm::Point;

Kind kind_of(const TopWindow& w) { return wm::kind_of(w.name, w.width, w.height); }

std::string describe(const TopWindow& w) {
  const Kind kind = kind_of(w);
  std::string s = kind == Kind::unknown ? "window \"" + w.name + "\"" : info(kind).name;
  return s + " " + std::to_string(w.width) + "x" + std::to_string(w.height) + " at (" +
         std::to_string(w.x) + "," + std::to_string(w.y) + ")";
}

std::string describe(const std::vector<TopWindow>& windows) {
  if (windows.empty()) return "no window";
  std::string s;
  for (const TopWindow& w : windows) s += (s.empty() ? "" : ", ") + describe(w);
  return s;
}

std::string expected(Kind kind) {
  const wm::KindInfo& k = info(kind);
  if (k.width == 0) return k.name;
  return std::string(k.name) + " (\"" + k.caption + "\" " + std::to_string(k.width) + "x" +
         std::to_string(k.height) + ")";
}

constexpr Rgb kPalette[7] = {{255, 255, 255}, {255, 0, 0},   {0, 255, 0},  {0, 0, 255},
                             {0, 255, 255},   {255, 0, 255}, {255, 255, 0}};
constexpr const char* kColourNames[7] = {"white", "red",     "green", "blue",
                                         "cyan",  "magenta", "yellow"};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kTitleBackground{128, 255, 255};

int palette_index(Rgb c) {
  for (int k = 0; k < 7; ++k)
    if (kPalette[k] == c) return k;
  return -1;
}

std::string colour_name(Rgb c) {
  const int k = palette_index(c);
  return k >= 0 ? kColourNames[k] : to_string(c);
}

// Palette index of every panel, row by row.
using Painting = std::array<int, 25>;
using Crosses = std::array<bool, 25>;
constexpr Painting kUnpainted{};

std::string panel_name(int i) {
  return "panel " + std::to_string(i) + " (row " + std::to_string(i / 5) + ", column " +
         std::to_string(i % 5) + ")";
}

// What one panel's 28 x 28 fill box shows: its main colour, whether that is
// all it shows, and how many pixels of a black mark lie on it.
struct PanelLook {
  Rgb colour;
  bool plain = false;
  int black = 0;
};

PanelLook look_at(const Image& board, int i) {
  const int x0 = wm::grid.x + 32 * (i % 5) + 2, y0 = wm::grid.y + 32 * (i / 5) + 2;
  std::map<std::array<int, 3>, int> counts;
  PanelLook look;
  for (int y = y0; y < y0 + 28; ++y)
    for (int x = x0; x < x0 + 28; ++x) {
      const Rgb c = board.at(x, y);
      ++counts[{c.r, c.g, c.b}];
      look.black += c == kBlack;
    }
  const auto main = std::max_element(counts.begin(), counts.end(),
                                     [](auto& a, auto& b) { return a.second < b.second; });
  look.colour = {static_cast<std::uint8_t>(main->first[0]),
                 static_cast<std::uint8_t>(main->first[1]),
                 static_cast<std::uint8_t>(main->first[2])};
  look.plain = main->second == 28 * 28;
  return look;
}

// A bold 18-point cross leaves far more black than this on its panel.
constexpr int kCrossPixels = 20;

// Empty when the grid shows these colours with crosses exactly where asked.
std::string grid_mismatch(const Image& board, const Painting& colours, const Crosses& crosses) {
  for (int i = 0; i < 25; ++i) {
    const PanelLook look = look_at(board, i);
    const std::string want = kColourNames[colours[i]];
    if (look.colour != kPalette[colours[i]])
      return panel_name(i) + " shows " + colour_name(look.colour) + ", expected " + want;
    if (crosses[i] && look.black < kCrossPixels)
      return panel_name(i) + " has no cross (" + std::to_string(look.black) + " black pixels)";
    if (!crosses[i] && !look.plain)
      return panel_name(i) + " is not plain " + want + " (" + std::to_string(look.black) +
             " black pixels)";
  }
  return "";
}

// How many coloured panels a level's patterns have; each level uses as many
// colours as its number.
std::string level_mismatch(const Painting& target, int level) {
  static const std::vector<int> kColouredPanels[6] = {{}, {7}, {9}, {11, 13}, {13}, {15}};
  std::set<int> colours;
  int coloured = 0;
  for (const int c : target)
    if (c != 0) {
      colours.insert(c);
      ++coloured;
    }
  const auto& allowed = kColouredPanels[level];
  if (static_cast<int>(colours.size()) == level &&
      std::find(allowed.begin(), allowed.end(), coloured) != allowed.end())
    return "";
  return "a level-" + std::to_string(level) + " target, but the grid shows " +
         std::to_string(coloured) + " coloured panels in " + std::to_string(colours.size()) +
         " colours";
}

class Player {
 public:
  Player(XDisplay& x, Child& game) : x_(x), game_(game) {}

  int windows_seen() const { return seen_; }

  // The newest window of that kind on screen.
  TopWindow wait_for(Kind kind, double timeout = kWindowTimeout) {
    return wait_for_any({kind}, timeout);
  }

  // The newest window of any of those kinds.
  TopWindow wait_for_any(const std::vector<Kind>& kinds, double timeout = kWindowTimeout) {
    std::string what = expected(kinds.front());
    for (std::size_t i = 1; i < kinds.size(); ++i) what += " or the " + expected(kinds[i]);
    std::vector<TopWindow> windows;
    std::optional<TopWindow> found;
    if (!::wait_for(timeout, [&] {
          check_game_alive("waiting for the " + what);
          windows = x_.top_windows();
          const auto w = std::find_if(windows.rbegin(), windows.rend(), [&](const TopWindow& o) {
            return std::find(kinds.begin(), kinds.end(), kind_of(o)) != kinds.end();
          });
          if (w != windows.rend()) found = *w;
          return found.has_value();
        }))
      throw Failure("waited " + seconds(timeout) + " for the " + what +
                    "; on screen: " + describe(windows));
    if (on_screen_.insert(found->id).second) ++seen_;
    return *found;
  }

  void wait_gone(const TopWindow& w, double timeout = kWindowTimeout) {
    std::vector<TopWindow> windows;
    if (!::wait_for(timeout, [&] {
          check_game_alive("waiting for the " + describe(w) + " to close");
          windows = x_.top_windows();
          return std::none_of(windows.begin(), windows.end(),
                              [&](const TopWindow& o) { return o.id == w.id; });
        }))
      throw Failure("the " + describe(w) + " was still open after " + seconds(timeout) +
                    "; on screen: " + describe(windows));
    on_screen_.erase(w.id);
  }

  // Grabs the window until `mismatch` finds nothing wrong with what it shows.
  Image wait_for_look(const TopWindow& w, const std::string& what,
                      const std::function<std::string(const Image&)>& mismatch,
                      double timeout = kLookTimeout) {
    std::string last = "it could not be captured";
    std::optional<Image> shown;
    const bool looks_right = ::wait_for(
        timeout,
        [&] {
          check_game_alive("waiting for the " + describe(w) + " to show " + what);
          shown = x_.grab(w);
          if (shown) last = mismatch(*shown);
          return shown && last.empty();
        },
        std::chrono::milliseconds(100));
    if (!looks_right)
      throw Failure("waited " + seconds(timeout) + " for the " + describe(w) + " to show " + what +
                    ": " + last);
    return *shown;
  }

  // A left click, only where the window itself is on top.
  void click(const TopWindow& w, Point at) {
    const std::vector<TopWindow> windows = x_.top_windows();
    const auto top = std::find_if(windows.rbegin(), windows.rend(), [&](const TopWindow& o) {
      return o.contains(w.x + at.x, w.y + at.y);
    });
    if (top == windows.rend() || top->id != w.id)
      throw Failure("a click at (" + std::to_string(at.x) + "," + std::to_string(at.y) +
                    ") of the " + describe(w) + " would land on " +
                    (top == windows.rend() ? "no window" : "the " + describe(*top)));
    x_.click(w, at.x, at.y);
    pause_ms(40);  // a hand's pace; the game takes each press on its own
  }

  // Presses a key in a box, then waits for the box to close.
  void close_by_key(const TopWindow& box, KeySym key) {
    x_.key(box, key);
    wait_gone(box);
  }

  void answer_box(Kind kind) { close_by_key(wait_for(kind), XK_Return); }

  void press_button(Kind kind, Point button) {
    const TopWindow w = wait_for(kind);
    click(w, button);
    wait_gone(w);
  }

  void close_box(const TopWindow& w) { x_.close_box(w); }

  void expect_exit(const std::string& after) {
    const auto status = game_.wait_for_exit(kExitTimeout);
    if (!status)
      throw Failure("the game was still running " + seconds(kExitTimeout) + " after " + after +
                    "; on screen: " + describe(x_.top_windows()));
    if (*status != 0) throw Failure("after " + after + " the game " + describe_status(*status));
  }

 private:
  void check_game_alive(const std::string& doing) { ::check_alive(game_, doing); }

  XDisplay& x_;
  Child& game_;
  std::set<Window> on_screen_;
  int seen_ = 0;
};

// ---- steps of a game ----

void check_title(Player& p, const TopWindow& title) {
  p.wait_for_look(title, "its light cyan background", [](const Image& img) -> std::string {
    for (const Point at : {Point{4, 4}, Point{396, 296}})
      if (img.at(at.x, at.y) != kTitleBackground)
        return "pixel (" + std::to_string(at.x) + "," + std::to_string(at.y) + ") is " +
               to_string(img.at(at.x, at.y));
    return "";
  });
}

// From the title window to the board, the opening story declined.
TopWindow open_board(Player& p) {
  const TopWindow title = p.wait_for(Kind::title, kFirstWindowTimeout);
  check_title(p, title);
  p.click(title, wm::title_start);
  p.close_by_key(p.wait_for(Kind::start_box), XK_Escape);  // Escape answers No
  const TopWindow board = p.wait_for(Kind::board);
  p.wait_gone(title);
  return board;
}

// From the title window through every scene of the opening story to the
// board; returns the board and counts the scenes.
TopWindow open_board_after_story(Player& p, int& scenes) {
  const TopWindow title = p.wait_for(Kind::title, kFirstWindowTimeout);
  check_title(p, title);
  p.click(title, wm::title_start);
  p.close_by_key(p.wait_for(Kind::start_box), XK_Return);  // Return answers Yes
  while (true) {
    const TopWindow w = p.wait_for_any({Kind::dialogue, Kind::board});
    if (kind_of(w) == Kind::board) {
      p.wait_gone(title);
      return w;
    }
    p.click(w, wm::dialogue_button);
    p.wait_gone(w);
    ++scenes;
  }
}

// The target is drawn when the memorize box closes. A grab may still catch the
// box's last pixels or the previous job's painting, so take the target only
// when two grabs in a row agree on a picture of this level.
Painting read_target(Player& p, const TopWindow& board, int level) {
  std::optional<Painting> previous;
  Painting target{};
  p.wait_for_look(board, "a target of level " + std::to_string(level),
                  [&](const Image& img) -> std::string {
                    Painting read{};
                    for (int i = 0; i < 25; ++i) {
                      const PanelLook look = look_at(img, i);
                      read[i] = palette_index(look.colour);
                      if (!look.plain || read[i] < 0)
                        return panel_name(i) + " is not one plain palette colour";
                    }
                    if (std::string fault = level_mismatch(read, level); !fault.empty())
                      return fault;
                    if (previous != read) {
                      previous = read;
                      return "the grid was still changing";
                    }
                    target = read;
                    return "";
                  });
  return target;
}

// Reads the target during the memorize phase and ends it by the button.
Painting memorize(Player& p, const TopWindow& board, int level) {
  p.answer_box(Kind::boss_box);  // the memorize rule
  const Painting target = read_target(p, board, level);
  p.click(board, wm::board_button);
  return target;
}

void start_painting(Player& p, const TopWindow& board) {
  p.answer_box(Kind::boss_box);  // the paint rule
  p.wait_for_look(
      board, "the palette strip and a white swatch", [](const Image& img) -> std::string {
        for (int k = 0; k < 7; ++k) {
          const Point at = wm::entry_on_board(k);
          if (img.at(at.x, at.y) != kPalette[k])
            return "palette entry " + std::to_string(k) + " shows " +
                   to_string(img.at(at.x, at.y)) + ", expected " + kColourNames[k];
          if (img.at(wm::strip.x + 24 * k + 1, wm::strip.y + 1) != kBlack)
            return "palette entry " + std::to_string(k) + " has no black frame";
        }
        if (img.at(wm::swatch_centre.x, wm::swatch_centre.y) != kPalette[0])
          return "the swatch is " + to_string(img.at(wm::swatch_centre.x, wm::swatch_centre.y));
        return "";
      });
}

// Paints every coloured panel of the target, one palette pick per colour.
void paint(Player& p, const TopWindow& board, const Painting& target) {
  int last = 0;
  for (int colour = 1; colour < 7; ++colour)
    for (int i = 0; i < 25; ++i) {
      if (target[i] != colour) continue;
      if (last != colour) {
        p.click(board, wm::entry_on_board(colour));
        last = colour;
      }
      p.click(board, wm::panel_on_board(i));
    }
  p.wait_for_look(board, "the painting", [&](const Image& img) {
    std::string fault = grid_mismatch(img, target, Crosses{});
    if (fault.empty() && img.at(wm::swatch_centre.x, wm::swatch_centre.y) != kPalette[last])
      fault = "the swatch is not " + std::string(kColourNames[last]);
    return fault;
  });
}

// The judge button and the check box; then a cross must stand on every panel
// painted wrong. Returns when the two-second pause began.
Clock::time_point judge(Player& p, const TopWindow& board, const Painting& target,
                        const Painting& painted) {
  p.click(board, wm::board_button);
  // The pause starts when the game sees the box close: no earlier than the key.
  const TopWindow rule = p.wait_for(Kind::boss_box);  // the rule of the check
  const auto pause_start = Clock::now();
  p.close_by_key(rule, XK_Return);
  Crosses crosses{};
  for (int i = 0; i < 25; ++i) crosses[i] = target[i] != painted[i];
  // A grab right away may predate the crosses; by half a second they are on
  // screen, and the verdict box, which may cover the grid, is still to come.
  pause_ms(500);
  p.wait_for_look(
      board, "the crosses", [&](const Image& img) { return grid_mismatch(img, painted, crosses); },
      1.0);
  return pause_start;
}

void verdict(Player& p, Clock::time_point pause_start) {
  const TopWindow box = p.wait_for(Kind::boss_box);
  if (const double pause = seconds_since(pause_start); pause < 1.9)
    throw Failure("the verdict came " + seconds(pause) +
                  " after the check box closed, before the two-second pause was over");
  p.close_by_key(box, XK_Return);
}

void scene(Player& p) { p.press_button(Kind::dialogue, wm::dialogue_button); }

void results(Player& p) {
  const TopWindow w = p.wait_for(Kind::results);
  p.wait_for_look(w, "its separator line", [](const Image& img) -> std::string {
    for (int x = 8; x <= 231; ++x)
      if (img.at(x, 120) != kBlack) return "pixel (" + std::to_string(x) + ",120) is not black";
    for (const Point at : {Point{7, 120}, Point{232, 120}, Point{120, 119}, Point{120, 121}})
      if (img.at(at.x, at.y) == kBlack)
        return "pixel (" + std::to_string(at.x) + "," + std::to_string(at.y) +
               ") is black too: the line is not one pixel from (8,120) to (231,120)";
    return "";
  });
  p.click(w, wm::results_button);
  p.wait_gone(w);
}

void quit_from_title(Player& p, const TopWindow& board) {
  const TopWindow title = p.wait_for(Kind::title);
  p.wait_gone(board);
  check_title(p, title);
  p.close_box(title);
  p.expect_exit("its title window was closed");
}

// ---- scenarios; each returns the number of jobs played ----

int smoke(Player& p) {
  const TopWindow title = p.wait_for(Kind::title, kFirstWindowTimeout);
  check_title(p, title);
  p.close_box(title);
  p.expect_exit("its title window was closed");
  return 0;
}

void play_perfectly(Player& p, const TopWindow& board) {
  for (int level = 1; level <= Module1::jobs_per_game; ++level) {
    const Painting target = memorize(p, board, level);
    start_painting(p, board);
    paint(p, board, target);
    verdict(p, judge(p, board, target, target));
    if (level < Module1::jobs_per_game) scene(p);  // the heroine's comment
    results(p);
  }
  p.answer_box(Kind::boss_box);  // all clear
  scene(p);                      // the closing scene
  quit_from_title(p, board);
}

int perfect(Player& p) {
  play_perfectly(p, open_board(p));
  return 5;
}

// The watch on the screen is kept by main().
int frames(Player& p) {
  int scenes = 0;
  play_perfectly(p, open_board_after_story(p, scenes));
  std::printf("frames: %d scenes of the opening story\n", scenes);
  return 5;
}

int fail_first(Player& p) {
  const TopWindow board = open_board(p);
  const Painting target = memorize(p, board, 1);
  start_painting(p, board);
  verdict(p, judge(p, board, target, kUnpainted));
  scene(p);  // fired
  scene(p);  // game over, with the earnings
  quit_from_title(p, board);
  return 1;
}

// Screenshots left by an earlier run of the scenario would pass for this one's.
void remove_old_screens(const std::string& dir, const std::string& scenario) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(scenario + "-") && name.ends_with(".ppm"))
      std::filesystem::remove(entry.path(), ignored);
  }
}

void save_screens(XDisplay& x, const std::string& dir, const std::string& scenario) {
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  const std::vector<TopWindow> windows = x.top_windows();
  if (windows.empty()) {
    std::fprintf(stderr, "  no window on screen to save\n");
    return;
  }
  const auto save = [&](const std::optional<Image>& image, const std::string& name,
                        const std::string& what) {
    const std::string path = dir + "/" + scenario + "-" + name + ".ppm";
    if (image && image->save_ppm(path))
      std::fprintf(stderr, "  saved %s: %s\n", path.c_str(), what.c_str());
  };
  int n = 0, left = 1 << 20, top = 1 << 20, right = 0, bottom = 0;
  for (const TopWindow& w : windows) {
    save(x.grab(w), std::to_string(++n) + "-" + info(kind_of(w)).slug, describe(w));
    left = std::min(left, w.x);
    top = std::min(top, w.y);
    right = std::max(right, w.x + w.width);
    bottom = std::max(bottom, w.y + w.height);
  }
  save(x.grab_screen(left, top, right - left, bottom - top), "screen", "all windows as shown");
}

// Every window must come on screen whole: a read of one that shows a single
// colour is a frame the player saw without its text.
void judge_frames(FrameWatch& watch) {
  const std::vector<FrameWatch::Blank> blanks = watch.stop();
  int reads = 0;
  for (const FrameWatch::Blank& b : blanks) reads += b.reads;
  std::printf("frames: %d windows shown, %d first reads, %d of them blank\n", watch.showings(),
              watch.reads(), reads);
  if (blanks.empty()) return;
  std::string what;
  for (const FrameWatch::Blank& b : blanks) {
    char line[160];
    std::snprintf(line, sizeof line, "\n  %s: %d blank read%s over %.1f ms", b.window.c_str(),
                  b.reads, b.reads == 1 ? "" : "s", b.ms);
    what += line;
  }
  throw Failure(std::to_string(blanks.size()) + " window" + (blanks.size() == 1 ? "" : "s") +
                " showed only one colour at first:" + what);
}

const std::map<std::string, int (*)(Player&)> kScenarios = {
    {"smoke", smoke}, {"perfect", perfect}, {"fail_first", fail_first}, {"frames", frames}};

}  // namespace

int main(int argc, char** argv) {
  XInitThreads();  // the frame watch reads the screen on a thread of its own
  // An X server that goes away then shows as Xlib's line about it, not as a
  // player killed without a word by a write to the closed connection.
  signal(SIGPIPE, SIG_IGN);
  if (argc != 4 || !kScenarios.count(argv[1])) {
    std::fprintf(stderr, "usage: x11_player smoke|perfect|fail_first|frames GAME SHOTS_DIR\n");
    return 2;
  }
  const std::string scenario = argv[1];
  if (!in_path("Xvfb")) {
    std::printf("%s: skipped, Xvfb is not installed (apt-get install xvfb)\n", scenario.c_str());
    return kSkipped;
  }
  remove_old_screens(argv[3], scenario);
  const auto start = Clock::now();
  try {
    const XServer server;
    const TempDir runtime;
    set_game_environment(server.display(), runtime);
    XDisplay x(server.display());
    std::unique_ptr<FrameWatch> watch;
    if (scenario == "frames") watch = std::make_unique<FrameWatch>(server.display());
    Child game({argv[2]});
    Player player(x, game);
    try {
      const int jobs = kScenarios.at(scenario)(player);
      if (watch) judge_frames(*watch);
      const int windows = player.windows_seen();
      std::printf("%s: %d job%s, %d window%s seen, %s\n", scenario.c_str(), jobs,
                  jobs == 1 ? "" : "s", windows, windows == 1 ? "" : "s",
                  seconds(seconds_since(start)).c_str());
      return 0;
    } catch (const Failure& f) {
      std::fprintf(stderr, "%s: FAILED after %s: %s\n", scenario.c_str(),
                   seconds(seconds_since(start)).c_str(), f.what());
      save_screens(x, argv[3], scenario);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: cannot run: %s\n", scenario.c_str(), e.what());
    return 1;
  }
}
