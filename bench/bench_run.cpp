// Runs every benchmark and prints one table. Each figure is a ratio to a
// baseline measured side by side in the same run, round for round, with its
// 95 % interval; the verdict on each goal comes from the interval, as the
// machine may be shared and no single timing decides anything.
//
//   bench_run [--quick|--smoke] [startup] [memory] [frames] [idle] [timer] [latency] [sim]
//
// With no names it runs them all. --quick takes fewer rounds and shorter
// windows, for tries; --smoke only shows that every part still runs.
//
// The benchmark gives the programs what a desktop gives them: its own X
// servers and a session bus, all stopped before it ends. Every process it
// starts carries BENCH_RUN_MARK in its environment, and the last row says
// whether any such process is still alive.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/bench_session.h"
#include "bench/screen_probe.h"
#include "bench/stats.h"
#include "bench/table.h"
#include "session.h"
#include "x_display.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace wm = window_map;

struct Settings {
  int startup_rounds = 100;  // of each program, alternated
  int idle_windows = 10;
  double idle_seconds = 30;
  int ticks = 120;
  int presses = 1000;  // a 99th percentile from ten, not two
  int memory_rounds = 3;
  int games = 50;
  bool callgrind = true;
  const char* mode = "full";
};

struct Programs {
  std::string game = BENCH_GAME, bare = BENCH_BARE, peak_rss = BENCH_PEAK_RSS, timer = BENCH_TIMER,
              sim = BENCH_SIM, player = BENCH_PLAYER;
};

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void sleep_s(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

std::string whole(double v) { return std::to_string(static_cast<long>(std::lround(v))); }

void note(const std::string& s) { std::fprintf(stderr, "bench: %s\n", s.c_str()); }

std::string exit_text(const std::optional<int>& status) {
  return status ? describe_status(*status) : std::string("did not end");
}

bool exited_cleanly(const std::optional<int>& status) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

double cpu_ms(const rusage& u) {
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

std::string read_text(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// "key value" lines of a program's output; a key that comes again adds a value.
std::map<std::string, std::vector<double>> read_figures(const std::string& path) {
  std::map<std::string, std::vector<double>> m;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string key;
    double v = 0;
    if (in >> key >> v) m[key].push_back(v);
  }
  return m;
}

double figure(const std::map<std::string, std::vector<double>>& m, const std::string& key) {
  const auto it = m.find(key);
  if (it == m.end()) throw std::runtime_error("no figure \"" + key + "\" in the output");
  return it->second.front();
}

Child::Env on_display(const bench::Xvfb& x) { return {{"DISPLAY", x.display()}}; }

// The interval of a ratio: a paired bootstrap where there are rounds enough
// to resample, else the t interval of the rounds' own ratios (on their
// logarithms).
bench::Interval ratio_interval(const std::vector<double>& ours, const std::vector<double>& base,
                               const bench::Statistic& stat = bench::median) {
  if (ours.size() >= 8) return bench::paired_ratio(ours, base, stat);
  std::vector<double> r;
  for (std::size_t i = 0; i < ours.size() && i < base.size(); ++i) r.push_back(ours[i] / base[i]);
  bench::Interval t = bench::ratio_t_interval(r);
  t.value = stat(ours) / stat(base);
  return t;
}

// ---- start-up -----------------------------------------------------------------

struct Launch {
  double complete_ms, cpu_at_complete_ms, cpu_ms;
};

// From exec to the window's first complete frame, with the CPU used by then;
// then its close box, and the CPU the reaped process used from exec to exit.
Launch launch(XDisplay& x, const bench::Xvfb& server, const std::string& program,
              const bench::Look& look, Child::Env env = {}) {
  env.push_back({"DISPLAY", server.display()});
  const auto start = Clock::now();
  const auto p = start_child({program}, "", env);
  const TopWindow w = bench::wait_for_look(x, look, *p, 20);
  const auto complete = Clock::now();
  const double cpu_then = bench::live_cpu_ms(*p);
  x.close_box(w);
  const auto status = p->wait_for_exit(10);
  if (!exited_cleanly(status))
    throw std::runtime_error(program + " " + exit_text(status) + " after its close box");
  return {ms_between(start, complete), cpu_then, cpu_ms(p->usage())};
}

struct Launches {
  std::vector<double> complete, cpu_at_complete, cpu;
  void add(const Launch& l) {
    complete.push_back(l.complete_ms);
    cpu_at_complete.push_back(l.cpu_at_complete_ms);
    cpu.push_back(l.cpu_ms);
  }
};

void startup(const Settings& s, const Programs& prog, bench::Table& t) {
  const bench::Xvfb server;
  XDisplay x(server.display());
  // The game once more as it was before it built its own font configuration,
  // for what that buys.
  const Child::Env system_fonts{{"PENNAVEL_SYSTEM_FONTCONFIG", "1"}};
  // One untimed launch of each first: the disk cache then holds them all.
  launch(x, server, prog.game, bench::title_look());
  launch(x, server, prog.bare, bench::bare_look());
  launch(x, server, prog.game, bench::title_look(), system_fonts);
  Launches game, bare, system;
  for (int i = 0; i < s.startup_rounds; ++i) {
    if (i % 2 == 0) game.add(launch(x, server, prog.game, bench::title_look()));
    bare.add(launch(x, server, prog.bare, bench::bare_look()));
    if (i % 2 == 1) game.add(launch(x, server, prog.game, bench::title_look()));
    system.add(launch(x, server, prog.game, bench::title_look(), system_fonts));
  }
  const std::string rounds = std::to_string(s.startup_rounds) + " rounds, alternated; medians";
  const auto row = [&](const std::string& what, const std::vector<double>& g,
                       const std::vector<double>& b, double goal, const std::string& extra) {
    t.ratio_row(what, bench::with_unit(bench::median(g), "ms"),
                bench::with_unit(bench::median(b), "ms"), ratio_interval(g, b), goal,
                rounds + extra);
  };
  row("exec to the title's first complete frame, wall", game.complete, bare.complete, 0.95,
      "; baseline: a bare Qt window printing the same texts in the same faces and sizes");
  row("the same, CPU at that frame", game.cpu_at_complete, bare.cpu_at_complete, 0.90,
      "; every thread, the scheduler's count read as the frame is seen");
  row("CPU, exec to exit", game.cpu, bare.cpu, NAN,
      "; rusage of the reaped process: the game leaves by _Exit, the baseline takes "
      "itself apart");
  t.ratio_row("  the same, game against itself on the system's fonts",
              bench::with_unit(bench::median(game.complete), "ms"),
              bench::with_unit(bench::median(system.complete), "ms"),
              ratio_interval(game.complete, system.complete), NAN,
              "wall to complete pixels; CPU " +
                  bench::number(bench::median(game.cpu_at_complete) /
                                bench::median(system.cpu_at_complete)) +
                  "× at that frame: what the in-memory font configuration buys");
}

// ---- memory over a whole game --------------------------------------------------

// The pages of a reading of the game, by what they hold, in MiB.
struct Pages {
  double fonts, libraries, anonymous, other;
};

Pages pages_of(const std::map<std::string, std::vector<double>>& m) {
  return {figure(m, "fonts_kib") / 1024, figure(m, "libraries_kib") / 1024,
          figure(m, "anonymous_kib") / 1024, figure(m, "other_kib") / 1024};
}

// A program's title window through bench_peak_rss: on screen whole, shown for
// `seconds`, closed by its close box. The figures bench_peak_rss wrote.
std::map<std::string, std::vector<double>> shown_for(const std::string& program,
                                                     const bench::Look& look, double seconds,
                                                     const Programs& prog, const TempDir& tmp,
                                                     const std::vector<std::string>& args = {}) {
  const bench::Xvfb server;
  XDisplay x(server.display());
  const std::string out = tmp.path() + "/shown.rss";
  Child::Env env = on_display(server);
  env.push_back({"BENCH_RSS_EXEC", program});
  env.push_back({"BENCH_RSS_OUT", out});
  std::vector<std::string> argv{prog.peak_rss};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto p = start_child(argv, "", env);
  const TopWindow w = bench::wait_for_look(x, look, *p, 20);
  sleep_s(seconds);
  x.close_box(w);
  if (const auto status = p->wait_for_exit(10); !exited_cleanly(status))
    throw std::runtime_error(program + " " + exit_text(status) + " after its close box");
  return read_figures(out);
}

void memory(const Settings& s, const Programs& prog, const TempDir& tmp, bench::Table& t) {
  // Like for like: the title alone against the bare window, each shown as
  // long, alternated.
  constexpr double shown = 4;
  std::vector<double> title_rss, bare_rss;
  Pages title_pages{};
  for (int r = 0; r < 2 * s.memory_rounds; ++r) {
    const auto title = [&] {
      const auto m = shown_for(prog.game, bench::title_look(), shown, prog, tmp);
      title_rss.push_back(figure(m, "peak_rss_kib") / 1024);
      title_pages = pages_of(m);
    };
    const auto bare = [&] {
      const auto m = shown_for(prog.bare, bench::bare_look(), shown, prog, tmp, {"--blink"});
      bare_rss.push_back(figure(m, "peak_rss_kib") / 1024);
    };
    if (r % 2 == 0) title();
    bare();
    if (r % 2 == 1) title();
  }
  t.ratio_row("peak RSS, title alone", bench::with_unit(bench::median(title_rss), "MiB"),
              bench::with_unit(bench::median(bare_rss), "MiB"), ratio_interval(title_rss, bare_rss),
              1.05,
              std::to_string(2 * s.memory_rounds) + " rounds, alternated; each shown " +
                  whole(shown) + " s and closed; ru_maxrss; baseline: the bare window, blinking");

  if (prog.player.empty()) {
    t.info_row("peak RSS, whole perfect game", "not measured", "the X11 player was not built");
    return;
  }
  std::vector<double> game_rss, game_pss;
  Pages game_pages{};
  for (int r = 0; r < s.memory_rounds; ++r) {
    const std::string out = tmp.path() + "/game.rss", log = tmp.path() + "/player.log";
    const auto player = start_child({prog.player, "perfect", prog.peak_rss, tmp.path() + "/shots"},
                                    log, {{"BENCH_RSS_EXEC", prog.game}, {"BENCH_RSS_OUT", out}});
    if (const auto status = player->wait_for_exit(300); !exited_cleanly(status))
      throw std::runtime_error("the perfect game through the X11 player " + exit_text(status) +
                               ":\n" + read_text(log));
    const auto g = read_figures(out);
    game_rss.push_back(figure(g, "peak_rss_kib") / 1024);
    game_pss.push_back(figure(g, "peak_pss_kib") / 1024);
    game_pages = pages_of(g);
  }
  const auto more = [](double game, double title) {
    const double d = game - title;
    return (d >= 0 ? "+" : "") + bench::number(d);
  };
  t.info_row("peak RSS, whole perfect game", bench::with_unit(bench::median(game_rss), "MiB"),
             std::to_string(s.memory_rounds) +
                 " rounds through the X11 player; beside the title alone: resident pages of "
                 "font files " +
                 more(game_pages.fonts, title_pages.fonts) + ", heap and anonymous " +
                 more(game_pages.anonymous, title_pages.anonymous) + ", libraries " +
                 more(game_pages.libraries, title_pages.libraries) + ", other files " +
                 more(game_pages.other, title_pages.other) + " MiB (largest smaps reading)");
  t.info_row("peak Pss, the same game", bench::with_unit(bench::median(game_pss), "MiB"),
             "largest of smaps_rollup sampled every 50 ms");
}

// ---- frames on screen ----------------------------------------------------------

// The opening story and a perfect game, every window's first frames read off
// the screen by the X11 player.
void frames(const Programs& prog, const TempDir& tmp, bench::Table& t) {
  if (prog.player.empty()) {
    t.info_row("frames showing a window without its text", "not measured",
               "the X11 player was not built");
    return;
  }
  const std::string log = tmp.path() + "/frames.log";
  const auto player = start_child({prog.player, "frames", prog.game, tmp.path() + "/shots"}, log);
  const auto status = player->wait_for_exit(300);
  const std::string text = read_text(log);
  const auto at = text.find(" first reads, ");
  const auto shown_at = text.find("frames: ");
  if (!status || at == std::string::npos || shown_at == std::string::npos)
    throw std::runtime_error("the X11 player's frames run " + exit_text(status) + ":\n" + text);
  const long blank = std::strtol(text.c_str() + at + std::strlen(" first reads, "), nullptr, 10);
  const auto line_at = text.rfind("frames: ", at);
  t.count_row("frames showing a window without its text, whole game", blank, 0,
              text.substr(line_at + 8, text.find('\n', line_at) - line_at - 8) +
                  "; the opening story and a perfect game, XDamage then a read of each window");
}

// ---- idle CPU ---------------------------------------------------------------------

// Client and X server CPU, in ms, of one program and the server it draws on.
struct IdleCpu {
  double client, server;
};

// One window of idle CPU for each program, side by side on a server of its
// own, both started afresh for it.
std::pair<IdleCpu, IdleCpu> idle_window(const Settings& s, const Programs& prog, bool game_first) {
  const bench::Xvfb for_game, for_bare;
  XDisplay gx(for_game.display()), bx(for_bare.display());
  std::unique_ptr<Child> game, bare;
  const auto start_game = [&] { game = start_child({prog.game}, "", on_display(for_game)); };
  const auto start_bare = [&] {
    bare = start_child({prog.bare, "--blink"}, "", on_display(for_bare));
  };
  if (game_first) start_game();
  start_bare();
  if (!game_first) start_game();
  bench::wait_for_look(gx, bench::title_look(), *game, 20);
  bench::wait_for_look(bx, bench::bare_look(), *bare, 20);
  // Xvfb draws the pointer itself and starts it at the middle of the screen,
  // where the title opens over it and the bare window, at the top left, does
  // not: every blink under it then costs that server the pointer taken off
  // and drawn again. Away from both windows, each server does only the blink.
  for (XDisplay* x : {&gx, &bx}) x->pointer_to(bench::Xvfb::width - 1, bench::Xvfb::height - 1);
  sleep_s(2);  // past start-up work that finishes after the first paint
  const auto now = [](const Child& client, const bench::Xvfb& x) {
    return IdleCpu{bench::live_cpu_ms(client), bench::live_cpu_ms(x.process())};
  };
  const IdleCpu g0 = now(*game, for_game), b0 = now(*bare, for_bare);
  const auto started = Clock::now();
  sleep_s(s.idle_seconds);
  const double per_minute = 60 / seconds_since(started);
  const IdleCpu g1 = now(*game, for_game), b1 = now(*bare, for_bare);
  if (game->poll() || bare->poll()) throw std::runtime_error("a program ended while idle");
  const auto rate = [per_minute](IdleCpu from, IdleCpu until) {
    return IdleCpu{(until.client - from.client) * per_minute,
                   (until.server - from.server) * per_minute};
  };
  return {rate(g0, g1), rate(b0, b1)};
}

void idle(const Settings& s, const Programs& prog, bench::Table& t) {
  // Each window has fresh servers and programs: how the machine runs one
  // process moved its idle CPU by a sixth against another's in the same
  // minute, and stayed with the process for its life, so that one pair kept
  // for every window gave ratios from 0.85 to 1.22 from run to run, each
  // with an interval that knew nothing of it.
  struct Cpu {
    std::vector<double> client, server, both;
    void add(IdleCpu c) {
      client.push_back(c.client);
      server.push_back(c.server);
      both.push_back(c.client + c.server);
    }
  } g, b;
  for (int w = 0; w < s.idle_windows; ++w) {
    const auto [game, bare] = idle_window(s, prog, w % 2 == 0);
    g.add(game);
    b.add(bare);
  }
  std::vector<double> r;
  for (std::size_t i = 0; i < g.both.size(); ++i) r.push_back(g.both[i] / b.both[i]);
  const auto apart = [](const Cpu& c) {
    return bench::number(bench::mean(c.client)) + " + " + bench::number(bench::mean(c.server));
  };
  t.ratio_row("idle CPU, title blinking, client + X server",
              bench::with_unit(bench::mean(g.both), "ms/min"),
              bench::with_unit(bench::mean(b.both), "ms/min"), bench::ratio_t_interval(r), 1.00,
              std::to_string(s.idle_windows) + " windows of " + whole(s.idle_seconds) +
                  " s side by side, each with fresh programs and servers, the pointer off both; "
                  "baseline blinks its label every 500 ms; client + X server: " +
                  apart(g) + " against " + apart(b) + " ms/min");
}

// ---- timer accuracy -------------------------------------------------------------

void timer(const Settings& s, const Programs& prog, const TempDir& tmp, bench::Table& t) {
  const bench::Xvfb server;
  const std::string ticks = std::to_string(s.ticks);
  const std::string ours_out = tmp.path() + "/timer.binding", bare_out = tmp.path() + "/timer.bare";
  // Side by side: each process is idle between ticks.
  const auto ours = start_child({prog.timer, "binding", ticks}, ours_out, on_display(server));
  const auto bare = start_child({prog.timer, "bare", ticks}, bare_out, on_display(server));
  const double limit = s.ticks * 0.5 + 30;
  for (Child* p : {ours.get(), bare.get()})
    if (const auto status = p->wait_for_exit(limit); !exited_cleanly(status))
      throw std::runtime_error("bench_timer " + exit_text(status) + ":\n" + read_text(ours_out) +
                               read_text(bare_out));
  const auto periods = [](const std::string& path) {
    auto m = read_figures(path);
    std::vector<double> ms;
    for (const double us : m["period_us"]) ms.push_back(us / 1000);
    if (ms.size() < 2) throw std::runtime_error("too few ticks in " + path);
    return ms;
  };
  const std::vector<double> o = periods(ours_out), b = periods(bare_out);
  const auto errors = [](const std::vector<double>& p) {
    std::vector<double> e;
    for (const double ms : p) e.push_back(std::fabs(ms - 500));
    return e;
  };
  const auto tick_times = [](const std::vector<double>& p) {
    std::vector<double> at{0};
    for (const double ms : p) at.push_back(at.back() + ms);
    return at;
  };
  const std::string n = std::to_string(o.size()) + " ticks of 500 ms on xcb";
  t.bound_row("on-screen timer, mean period", bench::slope(tick_times(o)), "ms", 499.9, 500.1,
              bench::with_unit(bench::slope(tick_times(b)).value, "ms"),
              n + "; slope of the tick times; baseline: a bare precise QTimer beside it");
  const auto eo = errors(o), eb = errors(b);
  t.ratio_row("on-screen timer, median error", bench::with_unit(bench::median(eo), "ms"),
              bench::with_unit(bench::median(eb), "ms"), bench::paired_ratio(eo, eb, bench::median),
              1.10, n + "; ticks paired by their order");
}

// ---- input latency ----------------------------------------------------------------

// A real press through the X server, timed until the window's pixels under
// it have changed: XTEST for the press, XDamage to learn of a repaint
// without polling, then a read of the pixel.
class PressProbe {
 public:
  explicit PressProbe(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
    int error = 0;
    if (!dpy_) throw std::runtime_error("cannot open display " + display);
    if (!XDamageQueryExtension(dpy_, &damage_event_, &error))
      throw std::runtime_error("the X server has no DAMAGE extension");
  }
  ~PressProbe() {
    if (damage_) XDamageDestroy(dpy_, damage_);
    XCloseDisplay(dpy_);
  }
  PressProbe(const PressProbe&) = delete;
  PressProbe& operator=(const PressProbe&) = delete;

  void watch(const TopWindow& w) {
    window_ = w;
    damage_ = XDamageCreate(dpy_, w.id, XDamageReportNonEmpty);
    XSync(dpy_, False);
  }

  Rgb pixel(int x, int y) {
    XImage* img = XGetImage(dpy_, window_.id, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) throw std::runtime_error("the window went away");
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
            static_cast<std::uint8_t>(p)};
  }

  // Microseconds from the press to the changed pixel at (x, y).
  double press(int x, int y) {
    XTestFakeMotionEvent(dpy_, -1, window_.x + x, window_.y + y, CurrentTime);
    XSync(dpy_, False);
    drain();
    const Rgb before = pixel(x, y);
    const auto start = Clock::now();
    XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
    XFlush(dpy_);
    double us = -1;
    while (us < 0 && seconds_since(start) < 2) {
      if (!damaged(start)) continue;
      XDamageSubtract(dpy_, damage_, None, None);
      if (pixel(x, y) != before)
        us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }
    XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
    XSync(dpy_, False);
    if (us < 0) throw std::runtime_error("a press changed nothing within 2 s");
    return us;
  }

  // A press whose effect is waited for by polling, untimed.
  void click_and_wait(int x, int y, const std::function<bool()>& done) {
    XTestFakeMotionEvent(dpy_, -1, window_.x + x, window_.y + y, CurrentTime);
    XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
    XSync(dpy_, False);
    const auto start = Clock::now();
    while (!done()) {
      if (seconds_since(start) > 2) throw std::runtime_error("a click changed nothing within 2 s");
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

 private:
  // Whether a damage event came before the two seconds from `start` ran out.
  bool damaged(Clock::time_point start) {
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type == damage_event_ + XDamageNotify) return true;
    }
    pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
    const int left_ms = std::max(1, static_cast<int>((2 - seconds_since(start)) * 1000));
    ::poll(&p, 1, std::min(left_ms, 100));
    return false;
  }
  void drain() {
    XDamageSubtract(dpy_, damage_, None, None);
    XSync(dpy_, False);
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
    }
  }

  Display* dpy_;
  int damage_event_ = 0;
  Damage damage_ = 0;
  TopWindow window_;
};

void latency(const Settings& s, const Programs& prog, bench::Table& t) {
  const bench::Xvfb for_game, for_bare;
  XDisplay gx(for_game.display()), bx(for_bare.display());
  const auto game = start_child({prog.game}, "", on_display(for_game));
  const auto bare = start_child({prog.bare, "--panel"}, "", on_display(for_bare));

  // The game to its paint phase: the start box answered No, the memorize box
  // and the memorize button, then the paint box.
  const TopWindow title = bench::wait_for_look(gx, bench::title_look(), *game, 20);
  gx.click(title, wm::title_start.x, wm::title_start.y);
  gx.key(bench::wait_for_window(gx, wm::Kind::start_box, *game, 10), XK_Escape);
  const TopWindow board = bench::wait_for_window(gx, wm::Kind::board, *game, 10);
  // A box takes its key, then must be gone before the next step: the board
  // takes no input under it, and a new box has the same name.
  const auto answer = [&](const TopWindow& box) {
    gx.key(box, XK_Return);
    const auto start = Clock::now();
    while (true) {
      bool shown = false;
      for (const TopWindow& w : gx.top_windows()) shown = shown || w.id == box.id;
      if (!shown) return;
      if (seconds_since(start) > 10) throw std::runtime_error("a box stayed after its key");
      sleep_s(0.005);
    }
  };
  answer(bench::wait_for_window(gx, wm::Kind::boss_box, *game, 10));
  gx.click(board, wm::board_button.x, wm::board_button.y);
  answer(bench::wait_for_window(gx, wm::Kind::boss_box, *game, 20));
  const auto paint_start = Clock::now();
  const TopWindow bare_window = bench::wait_for_look(bx, bench::bare_look(), *bare, 20);
  sleep_s(0.3);

  PressProbe gp(for_game.display()), bp(for_bare.display());
  gp.watch(board);
  bp.watch(bare_window);
  std::vector<double> g, b;
  for (int i = 0; i < s.presses; ++i) {
    // The paint phase lasts thirty seconds; stay well inside it.
    if (seconds_since(paint_start) > 22) break;
    const int cell = i % 25, k = 1 + i % 6;
    const wm::Point entry = wm::entry_on_board(k);
    const Rgb colour = gp.pixel(entry.x, entry.y);
    // Pick the colour first, untimed: the panel then changes on every press.
    gp.click_and_wait(entry.x, entry.y,
                      [&] { return gp.pixel(wm::swatch_centre.x, wm::swatch_centre.y) == colour; });
    const wm::Point on_board = wm::panel_on_board(cell);
    g.push_back(gp.press(on_board.x, on_board.y));
    b.push_back(bp.press(on_board.x, on_board.y));
  }
  if (g.size() < 2) throw std::runtime_error("too few presses before the paint phase ended");
  const std::string n = std::to_string(g.size()) + " presses each, alternated";
  const auto p99 = [](const std::vector<double>& v) { return bench::quantile(v, 0.99); };
  t.ratio_row("press (XTEST) to changed panel pixels, median",
              bench::with_unit(bench::median(g), "µs"), bench::with_unit(bench::median(b), "µs"),
              bench::paired_ratio(g, b, bench::median), 1.05,
              n + "; XDamage, then the pixel read; baseline: a bare widget filling 28×28");
  t.ratio_row("the same, 99th percentile", bench::with_unit(p99(g), "µs"),
              bench::with_unit(p99(b), "µs"), bench::paired_ratio(g, b, p99), 1.05,
              "the board's countdown repaints now and then beside the presses");
}

// ---- simulation -------------------------------------------------------------------

void simulation(const Settings& s, const Programs& prog, const TempDir& tmp, bench::Table& t) {
  const std::string out = tmp.path() + "/sim.out";
  const auto p = start_child({prog.sim, std::to_string(s.games)}, out);
  if (const auto status = p->wait_for_exit(120); !exited_cleanly(status))
    throw std::runtime_error("bench_sim " + exit_text(status) + ":\n" + read_text(out));
  const auto m = read_figures(out);
  t.info_row("headless game, CPU (median)",
             bench::with_unit(figure(m, "cpu_median_us") / 1000, "ms"),
             whole(figure(m, "games")) + " perfect games; spread " +
                 bench::number(figure(m, "cpu_min_us") / 1000) + "–" +
                 bench::number(figure(m, "cpu_max_us") / 1000) + " ms, first " +
                 bench::number(figure(m, "first_us") / 1000) + " ms");
  if (!s.callgrind) return;
  if (!in_path("valgrind")) {
    t.info_row("headless game, instructions", "not measured", "valgrind is not installed");
    return;
  }
  constexpr int counted = 3;
  const std::string cg = tmp.path() + "/callgrind.out", log = tmp.path() + "/callgrind.log";
  const auto v = start_child({"valgrind", "--tool=callgrind", "--collect-atstart=no",
                              "--callgrind-out-file=" + cg, prog.sim, std::to_string(counted)},
                             log);
  if (const auto status = v->wait_for_exit(300); !exited_cleanly(status))
    throw std::runtime_error("callgrind " + exit_text(status) + ":\n" + read_text(log));
  std::ifstream f(cg);
  std::string line;
  double total = -1;
  while (std::getline(f, line))
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
      total = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
  if (total < 0) throw std::runtime_error("no instruction count in " + cg);
  t.info_row("headless game, instructions (callgrind)", bench::number(total / counted / 1e6) + " M",
             "mean of " + std::to_string(counted) + " perfect games; repeatable");
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  std::set<std::string> only;
  const std::set<std::string> known{"startup", "memory",  "frames", "idle",
                                    "timer",   "latency", "sim"};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      s = {20, 3, 8, 20, 60, 1, 20, true, "quick"};
    } else if (std::strcmp(argv[i], "--smoke") == 0) {
      s = {2, 1, 1, 4, 5, 0, 2, false, "smoke"};
    } else if (known.count(argv[i])) {
      only.insert(argv[i]);
    } else {
      std::fprintf(stderr,
                   "usage: bench_run [--quick|--smoke] [startup] [memory] [frames] [idle] "
                   "[timer] [latency] [sim]\n");
      return 2;
    }
  }
  const auto wanted = [&](const char* name) {
    if (std::strcmp(name, "memory") == 0 && s.memory_rounds == 0) return false;
    // A whole game with the story; e2e.frames plays the same in the suite.
    if (std::strcmp(name, "frames") == 0 && std::strcmp(s.mode, "smoke") == 0) return false;
    return only.empty() || only.count(name) > 0;
  };
  signal(SIGPIPE, SIG_IGN);
  for (const char* tool : {"Xvfb", "dbus-daemon"})
    if (!in_path(tool)) {
      std::fprintf(stderr, "bench_run: %s is not installed (make deps installs it)\n", tool);
      return 77;  // what ctest counts as skipped
    }

  const std::string mark = std::to_string(getpid());
  setenv("BENCH_RUN_MARK", mark.c_str(), 1);
  const Programs prog;
  bench::Table t;
  int failed = 0;
  {
    const TempDir tmp;
    set_game_environment("", tmp);  // each measurement sets DISPLAY to its own server
    const bench::SessionBus bus(tmp.path());
    note("session bus at " + bus.address());
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"startup", [&] { startup(s, prog, t); }},     {"memory", [&] { memory(s, prog, tmp, t); }},
        {"frames", [&] { frames(prog, tmp, t); }},     {"idle", [&] { idle(s, prog, t); }},
        {"timer", [&] { timer(s, prog, tmp, t); }},    {"latency", [&] { latency(s, prog, t); }},
        {"sim", [&] { simulation(s, prog, tmp, t); }},
    };
    for (const auto& [name, run] : steps) {
      if (!wanted(name)) continue;
      const auto start = Clock::now();
      note(std::string(name) + "...");
      try {
        run();
        note(std::string(name) + " done in " + bench::number(seconds_since(start)) + " s");
      } catch (const std::exception& e) {
        ++failed;
        t.info_row(name, "FAILED", e.what());
        note(std::string(name) + " failed: " + e.what());
      }
    }
  }
  // Every server, bus and program has been stopped and reaped by now.
  const auto left = bench::processes_marked("BENCH_RUN_MARK", mark);
  std::string names;
  for (const std::string& p : left) names += (names.empty() ? "" : ", ") + p;
  t.info_row("processes left behind", std::to_string(left.size()),
             left.empty() ? "none carries this run's mark (the session bus included)" : names);

  std::printf("\n");
  t.print();
  std::printf("\n(%s run; a verdict comes from the 95 %% interval: met, NOT MET, or unsure)\n",
              s.mode);
  return failed || !left.empty() ? 1 : 0;
}
