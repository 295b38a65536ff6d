// The real program losing its display: played on a private X server to one
// point of a game, then cut off from it, either by killing the server or by
// killing the program's own connection as xkill does (XKillClient on one of
// its windows). Whatever the point, the program must end with exit status 1
// and the single line Qt's X11 plugin prints, never with a signal or a
// sanitizer report: with forms still loaded, anything torn down after Qt's
// own state has gone shows up here. Or its window on top is destroyed by
// another client (as xdotool windowclose does): the program must end so too,
// with its own line, not go on with a window it cannot show or a box nobody
// can answer. Or its file descriptors are cut to a handful from outside (as
// prlimit does) and the player goes on: the program must say so and end,
// not hang in a box or abort deep in a library.
//
//   display_loss POINT MODE GAME
//     MODE: server, client, destroyed or starved; POINT: see kPoints
//
// Exit status 0 when the program ended as it should, 1 when it did not (or
// the point could not be reached), 77 when Xvfb is missing.

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/window_map.h"
#include "tests/support/x/session.h"
#include "tests/support/x/wait.h"
#include "tests/support/x/x_display.h"

namespace {

constexpr int kSkipped = 77;
// Deadlines for a sanitizer build on a loaded machine; a quiet one takes a
// fraction of each.
constexpr double kFirstWindowTimeout = 60;
constexpr double kWindowTimeout = 30;
constexpr double kExitTimeout = 60;
constexpr const char* kBrokenLine = "The X11 connection broke";
constexpr const char* kDestroyedLine = "pennavel: its window was destroyed by another program";
constexpr rlim_t kStarvedFiles = 16;
constexpr const char* kStarvedLine =
    "pennavel: too few file descriptors to go on (ulimit -n 16; it needs 64)";

using window_map::info;
using window_map::Kind;
using window_map::Point;

bool is(const TopWindow& w, Kind kind) {
  return window_map::kind_of(w.name, w.width, w.height) == kind;
}

std::string describe(const std::vector<TopWindow>& windows) {
  std::string s;
  for (const TopWindow& w : windows)
    s += (s.empty() ? "\"" : ", \"") + w.name + "\" " + std::to_string(w.width) + "x" +
         std::to_string(w.height);
  return s.empty() ? "no window" : s;
}

constexpr Rgb kPalette[7] = {{255, 255, 255}, {255, 0, 0},   {0, 255, 0},  {0, 0, 255},
                             {0, 255, 255},   {255, 0, 255}, {255, 255, 0}};

// Palette index of every panel, row by row.
using Painting = std::array<int, 25>;

// The game on its way to a point: the windows it reached and what it showed.
class Game {
 public:
  Game(XDisplay& x, Child& process) : x_(x), process_(process) {}

  // The newest window of that kind on screen.
  TopWindow wait_for(Kind kind, double timeout = kWindowTimeout) {
    std::vector<TopWindow> windows;
    std::optional<TopWindow> found;
    if (!::wait_for(timeout, [&] {
          check_alive(std::string("waiting for the ") + info(kind).name);
          windows = x_.top_windows();
          const auto w = std::find_if(windows.rbegin(), windows.rend(),
                                      [&](const TopWindow& o) { return is(o, kind); });
          if (w != windows.rend()) found = *w;
          return found.has_value();
        }))
      throw Failure(std::string("no ") + info(kind).name +
                    " came; on screen: " + describe(windows));
    return *found;
  }

  void wait_gone(const TopWindow& w) {
    std::vector<TopWindow> windows;
    if (!::wait_for(kWindowTimeout, [&] {
          check_alive("waiting for \"" + w.name + "\" to close");
          windows = x_.top_windows();
          return std::none_of(windows.begin(), windows.end(),
                              [&](const TopWindow& o) { return o.id == w.id; });
        }))
      throw Failure("\"" + w.name + "\" stayed open; on screen: " + describe(windows));
  }

  void click(const TopWindow& w, Point at) {
    x_.click(w, at.x, at.y);
    pause_ms(40);  // a hand's pace; the game takes each press on its own
  }

  // Closes a box by a key: Return answers OK or Yes, Escape No.
  void answer(Kind box, KeySym key) {
    const TopWindow w = wait_for(box);
    x_.key(w, key);
    wait_gone(w);
  }

  void press(Kind window, Point button) {
    const TopWindow w = wait_for(window);
    click(w, button);
    wait_gone(w);
  }

  // The target as the memorize phase shows it: one palette colour on every
  // panel's centre, not all white, the same in two grabs in a row.
  Painting read_target(const TopWindow& board) {
    std::optional<Painting> previous;
    Painting read{};
    const bool read_it = ::wait_for(
        kWindowTimeout,
        [&] {
          check_alive("reading the target");
          const auto image = x_.grab(board);
          if (!image) return false;
          bool plain = true;
          for (int i = 0; i < 25 && plain; ++i) {
            const Point at = window_map::panel_on_board(i);
            const auto k =
                std::find(std::begin(kPalette), std::end(kPalette), image->at(at.x, at.y));
            plain = k != std::end(kPalette);
            read[i] = static_cast<int>(k - std::begin(kPalette));
          }
          const bool coloured = std::any_of(read.begin(), read.end(), [](int c) { return c != 0; });
          const bool same = plain && coloured && previous == read;
          previous = read;
          return same;
        },
        std::chrono::milliseconds(100));
    if (!read_it) throw Failure("the board showed no target");
    return read;
  }

  void paint(const TopWindow& board, const Painting& target) {
    for (int colour = 1; colour < 7; ++colour) {
      if (std::find(target.begin(), target.end(), colour) == target.end()) continue;
      click(board, window_map::entry_on_board(colour));
      for (int i = 0; i < 25; ++i)
        if (target[i] == colour) click(board, window_map::panel_on_board(i));
    }
  }

  // The game's windows, newest last: any of them names its connection.
  std::vector<TopWindow> windows() { return x_.top_windows(); }

  TopWindow title{}, board{};
  Painting target{};

 private:
  void check_alive(const std::string& doing) { ::check_alive(process_, doing); }

  XDisplay& x_;
  Child& process_;
};

// Each point is reached from the one it names first, by one more step.
struct GamePoint {
  const char* name;
  const char* from;  // "" for the start
  std::function<void(Game&)> step;
};

const std::vector<GamePoint> kPoints = {
    {"title", "", [](Game& g) { g.title = g.wait_for(Kind::title, kFirstWindowTimeout); }},
    {"story1", "title",
     [](Game& g) {
       g.click(g.title, window_map::title_start);
       g.answer(Kind::start_box, XK_Return);  // Yes: the opening story
       g.wait_for(Kind::dialogue);
     }},
    {"memorize_box", "title",
     [](Game& g) {
       g.click(g.title, window_map::title_start);
       g.answer(Kind::start_box, XK_Escape);  // No: straight to the board
       g.board = g.wait_for(Kind::board);
       g.wait_for(Kind::boss_box);
     }},
    {"memorize", "memorize_box",
     [](Game& g) {
       g.answer(Kind::boss_box, XK_Return);
       g.target = g.read_target(g.board);  // the board ticks its ten seconds
     }},
    {"paint_box", "memorize",
     [](Game& g) {
       g.click(g.board, window_map::board_button);
       g.wait_for(Kind::boss_box);
     }},
    {"painting", "paint_box",
     [](Game& g) {
       g.answer(Kind::boss_box, XK_Return);
       g.paint(g.board, g.target);  // the board ticks its thirty seconds
     }},
    {"check_box", "painting",
     [](Game& g) {
       g.click(g.board, window_map::board_button);
       g.wait_for(Kind::boss_box);
     }},
    {"verdict_box", "check_box",
     [](Game& g) {
       g.answer(Kind::boss_box, XK_Return);
       g.wait_for(Kind::boss_box);  // after the two-second pause
     }},
    {"clear1", "verdict_box",
     [](Game& g) {
       g.answer(Kind::boss_box, XK_Return);
       g.wait_for(Kind::dialogue);
     }},
    {"results", "clear1",
     [](Game& g) {
       g.press(Kind::dialogue, window_map::dialogue_button);
       g.wait_for(Kind::results);
     }},
    {"memorize_box2", "results",
     [](Game& g) {
       g.press(Kind::results, window_map::results_button);
       g.wait_for(Kind::boss_box);
     }},
    // Nothing painted: seven crosses at least, and the player is fired.
    {"gameover1", "paint_box",
     [](Game& g) {
       g.answer(Kind::boss_box, XK_Return);
       g.click(g.board, window_map::board_button);
       g.answer(Kind::boss_box, XK_Return);  // the check
       g.answer(Kind::boss_box, XK_Return);  // the verdict
       g.wait_for(Kind::dialogue);
     }},
    {"gameover2", "gameover1",
     [](Game& g) {
       g.press(Kind::dialogue, window_map::dialogue_button);
       g.wait_for(Kind::dialogue);
     }},
};

const GamePoint* find_point(const std::string& name) {
  for (const GamePoint& p : kPoints)
    if (name == p.name) return &p;
  return nullptr;
}

void drive_to(Game& g, const GamePoint& point) {
  if (*point.from) drive_to(g, *find_point(point.from));
  point.step(g);
}

// As xkill does: the server closes the connection of the client that owns the
// window, from a connection of our own.
void kill_client_of(const std::string& display, Window w) {
  XConnection other(display);
  XKillClient(other.dpy(), w);
  other.sync();
}

// As xdotool windowclose does, from another client.
void destroy_window(const std::string& display, Window w) {
  XConnection other(display);
  XDestroyWindow(other.dpy(), w);
  other.sync();
}

// Soft and hard limit alike, so the program cannot take them back.
void starve(pid_t game) {
  const rlimit few{kStarvedFiles, kStarvedFiles};
  if (prlimit(game, RLIMIT_NOFILE, &few, nullptr) != 0)
    throw Failure("cannot lower the game's file descriptor limit");
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string quoted(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += "\n  | " + l;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const GamePoint* point = argc == 4 ? find_point(argv[1]) : nullptr;
  const std::string mode = argc == 4 ? argv[2] : "";
  if (!point ||
      (mode != "server" && mode != "client" && mode != "destroyed" && mode != "starved")) {
    std::fprintf(stderr,
                 "usage: display_loss POINT server|client|destroyed|starved GAME\n  POINT:");
    for (const GamePoint& p : kPoints) std::fprintf(stderr, " %s", p.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  const std::string what = std::string(point->name) + " (" + mode + ")";
  if (!in_path("Xvfb")) {
    std::printf("%s: skipped, Xvfb is not installed (apt-get install xvfb)\n", what.c_str());
    return kSkipped;
  }
  const auto start = Clock::now();
  try {
    std::optional<XServer> server(std::in_place);
    const TempDir runtime;
    set_game_environment(server->display(), runtime);
    const std::string log = runtime.path() + "/game.log";
    const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log_fd < 0) throw Failure("cannot create " + log);
    Child process({argv[3]}, log_fd);
    close(log_fd);
    std::optional<XDisplay> x(std::in_place, server->display());
    Game game(*x, process);
    try {
      drive_to(game, *point);
    } catch (const Failure& f) {
      std::fprintf(stderr, "%s: FAILED on the way there: %s%s\n", what.c_str(), f.what(),
                   quoted(lines_of(log)).c_str());
      return 1;
    }

    if (mode == "server") {
      x.reset();  // our own connection first, or Xlib would end this program too
      server.reset();
    } else {
      const std::vector<TopWindow> windows = game.windows();
      if (windows.empty()) throw Failure("no window of the game on screen");
      if (mode == "client") {
        kill_client_of(server->display(), windows.back().id);
      } else if (mode == "destroyed") {
        destroy_window(server->display(), windows.back().id);
      } else {
        starve(process.pid());
        x->key(windows.back(), XK_Return);  // the player answers the box, or starts the game
      }
    }
    const char* line = mode == "destroyed" ? kDestroyedLine
                       : mode == "starved" ? kStarvedLine
                                           : kBrokenLine;
    const auto status = process.wait_for_exit(kExitTimeout);
    const std::vector<std::string> output = lines_of(log);
    std::string fault;
    if (!status)
      fault = "the game was still running after " +
              std::string(mode == "destroyed" ? "its window was destroyed"
                          : mode == "starved" ? "its file descriptors were cut"
                                              : "its display went away");
    else if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 1)
      fault = "the game " + describe_status(*status) + ", expected exit status 1";
    else if (output.size() != 1 || output[0].find(line) == std::string::npos)
      fault = "the game wrote " + std::to_string(output.size()) + " lines, expected one saying \"" +
              line + "\"";
    if (!fault.empty()) {
      std::fprintf(stderr, "%s: FAILED: %s; its output:%s\n", what.c_str(), fault.c_str(),
                   quoted(output).c_str());
      return 1;
    }
    std::printf("%s: exit status 1, \"%s\", %.1f s\n", what.c_str(), output[0].c_str(),
                seconds_since(start));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: cannot run: %s\n", what.c_str(), e.what());
    return 1;
  }
}
