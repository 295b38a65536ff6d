// The real program on a private X server, played through XTEST.
//
//   x11_soak soak GAME [--minutes M] [--seed S]  a random hand: clicks, keys and close
//                                                boxes in the game's windows for M minutes,
//                                                restarting the program whenever it ends;
//                                                counts crashes and hangs
//   x11_soak leak GAME [--games N]               N quick games (the first job failed at
//                                                once), private resident memory after
//                                                the fifth and the last
//
// Exit status 0 when nothing crashed or hung (soak) or the private resident
// memory grew by at most 1 MiB (leak); 1 otherwise; 77 when Xvfb is missing. The game's
// output goes to x11_soak-game.log in the current directory, and is kept as
// x11_soak-crash-N.log or x11_soak-hang-N.log after a fault.

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/window_map.h"
#include "tests/support/x/session.h"
#include "tests/support/x/wait.h"
#include "tests/support/x/x_display.h"
#include "tests/support/x/x_probe.h"

namespace {

constexpr int kSkipped = 77;
constexpr double kPingTimeout = 10;  // a sanitizer build under load still answers in well under 1 s
constexpr double kNoWindowTimeout = 30;
const char* const kGameLog = "x11_soak-game.log";

namespace wm = window_map;
using wm::Kind;

const char* kind_name(Kind k) { return wm::info(k).name; }

Kind kind_of(const TopWindow& w) { return wm::kind_of(w.name, w.width, w.height); }

// A field of /proc/PID/status in KiB ("VmRSS", "RssAnon", ...), -1 if absent.
long status_kib(long pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// The heap and other private memory: where whatever the game keeps lives. The
// rest of the resident size is mapped files and the X server's image buffers,
// which come and go by a few hundred KiB from game to game.
long private_rss_kib(long pid) { return status_kib(pid, "RssAnon"); }

// Where the resident memory lies: the heap and other private memory, mapped
// files, shared memory (the X server's image buffers).
std::string rss_parts(long pid) {
  return "anon " + std::to_string(status_kib(pid, "RssAnon")) + ", file " +
         std::to_string(status_kib(pid, "RssFile")) + ", shmem " +
         std::to_string(status_kib(pid, "RssShmem"));
}

// The private X server, the environment the game needs on it, and both
// connections to it.
struct Session {
  Session() : x(server.display()), probe(server.display()) {}
  XServer server;
  TempDir runtime;
  XDisplay x;
  XProbe probe;

  void prepare_environment() const { set_game_environment(server.display(), runtime); }

  std::vector<TopWindow> game_windows() {
    std::vector<TopWindow> found;
    for (const TopWindow& w : x.top_windows())
      if (kind_of(w) != Kind::unknown) found.push_back(w);
    return found;
  }
};

// One start of the program, its output in the game log.
std::unique_ptr<Child> start_game(const std::string& game) { return start_child({game}, kGameLog); }

void keep_log(const std::string& what, int n) {
  std::error_code ignored;
  const std::string kept = "x11_soak-" + what + "-" + std::to_string(n) + ".log";
  std::filesystem::copy_file(kGameLog, kept, std::filesystem::copy_options::overwrite_existing,
                             ignored);
  std::fprintf(stderr, "  the game's output is in %s\n", kept.c_str());
}

// ---- leak: quick games, one after another, in one process ----

class QuickPlayer {
 public:
  QuickPlayer(Session& s, Child& game) : s_(s), game_(game) {}

  TopWindow wait_for(Kind kind, double timeout = 10) {
    std::optional<TopWindow> found;
    if (!::wait_for(timeout, [&] {
          if (const auto status = game_.poll())
            throw Failure(std::string("the game ") + describe_status(*status) +
                          " while waiting for the " + kind_name(kind));
          const auto windows = s_.game_windows();
          const auto w = std::find_if(windows.rbegin(), windows.rend(), [&](const TopWindow& o) {
            return kind_of(o) == kind && !done_.count(o.id);
          });
          if (w != windows.rend()) found = *w;
          return found.has_value();
        }))
      throw Failure(std::string("waited ") + std::to_string(timeout) + " s for the " +
                    kind_name(kind));
    return *found;
  }

  void wait_gone(const TopWindow& w) {
    done_.insert(w.id);
    if (!::wait_for(10, [&] {
          const std::vector<TopWindow> windows = s_.x.top_windows();
          return std::none_of(windows.begin(), windows.end(),
                              [&](const TopWindow& o) { return o.id == w.id; });
        }))
      throw Failure(std::string("the ") + kind_name(kind_of(w)) + " stayed open");
  }

  void answer(Kind box, KeySym key, double timeout = 10) {
    const TopWindow w = wait_for(box, timeout);
    s_.x.key(w, key);
    wait_gone(w);
  }

  void press(const TopWindow& w, int x, int y) {
    s_.x.click(w, x, y);
    wait_gone(w);
  }

  // Title, No to the story, memorize and judge at once, the verdict and the
  // two game-over scenes, and the title again.
  TopWindow game(const TopWindow& title) {
    s_.x.click(title, wm::title_start.x, wm::title_start.y);
    answer(Kind::start_box, XK_Escape);
    done_.insert(title.id);
    const TopWindow board = wait_for(Kind::board);
    answer(Kind::boss_box, XK_Return);                          // the memorize rule
    s_.x.click(board, wm::board_button.x, wm::board_button.y);  // 憶えた！
    answer(Kind::boss_box, XK_Return);                          // the paint rule
    s_.x.click(board, wm::board_button.x, wm::board_button.y);  // 判定
    answer(Kind::boss_box, XK_Return);                          // the rule of the check
    answer(Kind::boss_box, XK_Return);                          // the verdict, two seconds later
    for (int scene = 0; scene < 2; ++scene) {
      const TopWindow d = wait_for(Kind::dialogue);
      press(d, wm::dialogue_button.x, wm::dialogue_button.y);
    }
    done_.insert(board.id);
    return wait_for(Kind::title);
  }

 private:
  Session& s_;
  Child& game_;
  std::set<Window> done_;
};

int leak(const std::string& game, int games) {
  Session s;
  s.prepare_environment();
  const auto game_proc = start_game(game);
  QuickPlayer p(s, *game_proc);
  const auto start = Clock::now();
  TopWindow title = p.wait_for(Kind::title, 30);
  const long pid = s.probe.pid_of(title.id);
  if (pid <= 0) throw Failure("the title window names no process (_NET_WM_PID)");
  // The first games fill what the later ones reuse (glyphs, Qt's caches).
  const int warm_up = std::min(5, games);
  long first = 0, last = 0;
  std::string curve, first_parts, last_parts;  // along the way, to tell a leak from a warm-up
  for (int g = 1; g <= games; ++g) {
    title = p.game(title);
    last = private_rss_kib(pid);
    last_parts = rss_parts(pid);
    if (g == warm_up) first = last, first_parts = last_parts;
    curve += " " + std::to_string(last);
  }
  s.x.close_box(title);
  const auto status = game_proc->wait_for_exit(10);
  const long growth = last - first;
  std::printf(
      "leak: real program, %d quick games in %.0f s: private resident memory %ld KiB after "
      "game %d, %ld KiB after game %d, growth %ld KiB (at most 1024 allowed); the program %s\n"
      "  private resident KiB after each game:%s\n"
      "  after game %d: %s; after game %d: %s\n",
      games, seconds_since(start), first, warm_up, last, games, growth,
      status ? describe_status(*status).c_str() : "did not end", curve.c_str(), warm_up,
      first_parts.c_str(), games, last_parts.c_str());
  return growth <= 1024 && status && *status == 0 ? 0 : 1;
}

// ---- soak: a random hand ----

using Hotspot = wm::Point;
using wm::entry_on_board;
using wm::panel_on_board;

using Painting = std::array<int, 25>;

// The palette index of the colour at `at`, or -1 for any other colour.
int colour_at(const Image& board, Hotspot at) {
  static constexpr Rgb palette[7] = {{255, 255, 255}, {255, 0, 0},   {0, 255, 0},  {0, 0, 255},
                                     {0, 255, 255},   {255, 0, 255}, {255, 255, 0}};
  const Rgb c = board.at(at.x, at.y);
  for (int k = 0; k < 7; ++k)
    if (palette[k] == c) return k;
  return -1;
}

class Soak {
 public:
  Soak(Session& s, std::string game, std::uint64_t seed)
      : s_(s), game_path_(std::move(game)), rng_(seed) {}

  int run(double minutes) {
    const auto start = Clock::now();
    while (seconds_since(start) < minutes * 60) step();
    if (game_) stop_game();
    print_summary(seconds_since(start));
    return crashes_ == 0 && hangs_ == 0 ? 0 : 1;
  }

 private:
  void step() {
    if (!game_) {
      game_ = start_game(game_path_);
      ++starts_;
      last_window_ = Clock::now();
      seen_ids_.clear();  // the server hands a new client the ids of an old one again
      target_.reset();
    }
    if (const auto status = game_->poll()) return ended(*status);
    const auto windows = s_.game_windows();
    if (windows.empty()) {
      if (seconds_since(last_window_) > kNoWindowTimeout) hung("no window for 30 s");
      return pause_ms(20);
    }
    last_window_ = Clock::now();
    for (const TopWindow& w : windows)
      if (seen_ids_.insert(w.id).second) ++seen_[kind_of(w)];
    if (seconds_since(last_ping_) > 1) {
      last_ping_ = Clock::now();
      if (!answers(windows.back())) return;
    }
    act(windows);
  }

  // A ping the program does not answer while its window stays up is a hang.
  bool answers(const TopWindow& w) {
    const auto latency = s_.probe.ping(w.id, kPingTimeout);
    if (latency) {
      ++pings_;
      slowest_ping_ = std::max(slowest_ping_, *latency);
      return true;
    }
    if (game_->poll()) return false;
    for (const TopWindow& o : s_.x.top_windows())
      if (o.id == w.id) {
        hung("the " + std::string(kind_name(kind_of(w))) + " did not answer a ping for " +
             std::to_string(static_cast<int>(kPingTimeout)) + " s");
        return false;
      }
    return true;  // it closed meanwhile
  }

  void act(const std::vector<TopWindow>& windows) {
    // The topmost window most of the time: that is where a player looks.
    const TopWindow& w = chance(0.7) ? windows.back() : windows[below(windows.size())];
    const int what = static_cast<int>(below(100));
    if (kind_of(windows.back()) == Kind::board && chance(0.5)) {
      play_well(windows.back());
    } else if (what < 48) {
      const Hotspot h = hotspot(w);
      s_.x.click(w, h.x, h.y);
      ++clicks_;
    } else if (what < 66) {
      s_.x.click(w, static_cast<int>(below(static_cast<std::size_t>(w.width))),
                 static_cast<int>(below(static_cast<std::size_t>(w.height))));
      ++clicks_;
    } else if (what < 89) {
      press_key(w);
    } else if (what < 90) {
      s_.x.close_box(w);
      ++closes_;
    } else {
      rest();
    }
    ++actions_;
    pause_ms(static_cast<int>(below(60)));
  }

  // Now and then moves that play the game: the target read off the grid
  // while the palette strip is hidden, and some wrong panels painted right
  // while it is shown. Enough to pass a job at times and reach the results.
  void play_well(const TopWindow& board) {
    const auto image = s_.x.grab(board);
    if (!image) return;
    Painting grid{};
    for (int i = 0; i < 25; ++i) grid[i] = colour_at(*image, panel_on_board(i));
    if (colour_at(*image, entry_on_board(1)) != 1) {  // the strip is hidden: memorizing
      if (std::all_of(grid.begin(), grid.end(), [](int c) { return c >= 0; }) &&
          std::any_of(grid.begin(), grid.end(), [](int c) { return c > 0; }))
        target_ = grid;
      return;
    }
    if (!target_) return;
    std::vector<int> wrong;
    for (int i = 0; i < 25; ++i)
      if (grid[i] != (*target_)[i]) wrong.push_back(i);
    if (wrong.empty()) {
      s_.x.click(board, wm::board_button.x, wm::board_button.y);  // judge
      ++clicks_;
      return;
    }
    std::shuffle(wrong.begin(), wrong.end(), rng_);
    wrong.resize(1 + below(wrong.size()));
    for (const int i : wrong) {
      const Hotspot entry = entry_on_board((*target_)[i]), panel = panel_on_board(i);
      s_.x.click(board, entry.x, entry.y);
      s_.x.click(board, panel.x, panel.y);
      clicks_ += 2;
      ++smart_;
    }
  }

  Hotspot hotspot(const TopWindow& w) {
    switch (kind_of(w)) {
      case Kind::board: {
        const int k = static_cast<int>(below(7)), i = static_cast<int>(below(25));
        switch (below(3)) {
          case 0:
            return wm::board_button;
          case 1:
            return entry_on_board(k);
          default:
            return panel_on_board(i);
        }
      }
      case Kind::dialogue:
        return wm::dialogue_button;
      case Kind::results:
        return wm::results_button;
      default:
        return {static_cast<int>(below(static_cast<std::size_t>(w.width))),
                static_cast<int>(below(static_cast<std::size_t>(w.height)))};
    }
  }

  void press_key(const TopWindow& w) {
    static constexpr KeySym plain[] = {XK_Return, XK_Escape, XK_space, XK_Tab, XK_Left,
                                       XK_Right,  XK_y,      XK_n,     XK_m,   XK_c};
    static constexpr KeySym with_alt[] = {XK_m, XK_c, XK_n, XK_s, XK_y, XK_F4};
    s_.x.move_pointer(w, w.width / 2, w.height / 2);  // focus follows the pointer
    if (chance(0.5))
      s_.probe.key(w.id, plain[below(std::size(plain))]);
    else
      s_.probe.alt_key(w.id, with_alt[below(std::size(with_alt))]);
    ++keys_;
  }

  void rest() {
    ++waits_;
    const int r = static_cast<int>(below(100));
    if (r < 80) return pause_ms(static_cast<int>(below(300)));
    if (r < 98) return pause_ms(1000 + static_cast<int>(below(2000)));
    pause_ms(r == 98 ? 10'500 : 31'000);  // past the memorize or the paint countdown
  }

  void ended(int status) {
    game_.reset();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      ++normal_ends_;
      return;
    }
    ++crashes_;
    std::fprintf(stderr, "soak: crash %d: the game %s\n", crashes_,
                 describe_status(status).c_str());
    keep_log("crash", crashes_);
  }

  void hung(const std::string& why) {
    ++hangs_;
    std::fprintf(stderr, "soak: hang %d: %s\n", hangs_, why.c_str());
    stop_game();
    keep_log("hang", hangs_);
  }

  void stop_game() { game_.reset(); }  // SIGTERM, then SIGKILL

  void print_summary(double seconds) const {
    std::printf(
        "soak: %.1f min, %llu actions (%llu clicks, %llu of them panels painted right, %llu keys, "
        "%llu close boxes, %llu waits); %d program starts, %d normal ends, %d crashes, %d hangs; "
        "%llu pings answered, slowest %.3f s; windows seen:",
        seconds / 60, actions_, clicks_, smart_, keys_, closes_, waits_, starts_, normal_ends_,
        crashes_, hangs_, pings_, slowest_ping_);
    const char* sep = " ";
    for (const auto& [kind, n] : seen_)
      std::printf("%s%d %s", std::exchange(sep, ", "), n, kind_name(kind));
    std::printf("\n");
  }

  std::size_t below(std::size_t n) {
    return n <= 1 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

  Session& s_;
  const std::string game_path_;
  std::mt19937_64 rng_;
  std::unique_ptr<Child> game_;
  std::optional<Painting> target_;
  Clock::time_point last_window_ = Clock::now(), last_ping_{};
  std::set<Window> seen_ids_;
  std::map<Kind, int> seen_;
  unsigned long long actions_ = 0, clicks_ = 0, keys_ = 0, closes_ = 0, waits_ = 0, pings_ = 0,
                     smart_ = 0;
  int starts_ = 0, normal_ends_ = 0, crashes_ = 0, hangs_ = 0;
  double slowest_ping_ = 0;
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: x11_soak soak GAME [--minutes M] [--seed S]\n"
               "       x11_soak leak GAME [--games N]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) usage();
  const std::string mode = argv[1], game = argv[2];
  std::map<std::string, double> opt{{"--minutes", 10}, {"--seed", 1}, {"--games", 100}};
  for (int i = 3; i + 1 < argc; i += 2) {
    if (!opt.count(argv[i])) usage();
    opt[argv[i]] = std::atof(argv[i + 1]);
  }
  if ((argc - 3) % 2 != 0 || (mode != "soak" && mode != "leak")) usage();
  if (!in_path("Xvfb")) {
    std::printf("x11_soak: skipped, Xvfb is not installed (apt-get install xvfb)\n");
    return kSkipped;
  }
  try {
    if (mode == "leak") return leak(game, static_cast<int>(opt["--games"]));
    Session s;
    s.prepare_environment();
    Soak soak(s, game, static_cast<std::uint64_t>(opt["--seed"]));
    return soak.run(opt["--minutes"]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "x11_soak %s: FAILED: %s\n", mode.c_str(), e.what());
    return 1;
  }
}
