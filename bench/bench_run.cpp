// Runs every benchmark and prints one table. Each figure is set against a
// baseline measured side by side in the same run, or reported as a
// distribution: the machine is shared, so no absolute time decides anything.
//
//   bench_run [--quick] [--runs N] [startup] [memory] [idle] [timer] [latency] [sim]
//
// With no names it runs them all. --quick takes fewer samples and shorter
// windows, for development; its figures are rougher. --runs sets how many
// times each program is started for the start-up figures.
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/screen_probe.h"
#include "bench/stats.h"
#include "bench/table.h"
#include "session.h"
#include "x_display.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  bool quick = false;
  int startup_runs = 30;     // of each program, alternated
  double idle_seconds = 20;  // scaled to a minute
  int ticks = 200;
  int clicks = 200;
  int games = 50;
};

struct Programs {
  std::string game = BENCH_GAME, bare = BENCH_BARE, peak_rss = BENCH_PEAK_RSS, timer = BENCH_TIMER,
              latency = BENCH_LATENCY, sim = BENCH_SIM, player = BENCH_PLAYER;
};

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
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

// CPU time of every live thread of a program, in nanoseconds, from the
// scheduler's own accounting (finer than the clock ticks of /proc/PID/stat).
double cpu_ns(const Child& p) {
  double total = 0;
  std::error_code ec;
  const std::string tasks = "/proc/" + std::to_string(p.pid()) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream f(task.path() / "schedstat");
    double on_cpu = 0;
    if (f >> on_cpu) total += on_cpu;
  }
  return total;
}

// "key value" lines of a program's output; other lines are ignored.
std::map<std::string, double> read_figures(const std::string& path) {
  std::map<std::string, double> m;
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string key;
    double v = 0;
    if (in >> key >> v) m[key] = v;
  }
  return m;
}

std::string read_text(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

double figure(const std::map<std::string, double>& m, const std::string& key) {
  const auto it = m.find(key);
  if (it == m.end()) throw std::runtime_error("no figure \"" + key + "\" in the output");
  return it->second;
}

// Runs a program that prints figures and waits for it.
std::map<std::string, double> run_for_figures(const std::vector<std::string>& argv,
                                              const Child::Env& env, const std::string& out,
                                              double timeout) {
  const auto p = start_child(argv, out, env);
  const auto status = p->wait_for_exit(timeout);
  if (!exited_cleanly(status))
    throw std::runtime_error(argv[0] + " " + exit_text(status) + ":\n" + read_text(out));
  return read_figures(out);
}

// The environment of a program on a private X server.
Child::Env on_display(const XServer& x) { return {{"DISPLAY", x.display()}}; }

// ---- start-up and the memory of a title window --------------------------------

struct Launch {
  double wall_ms, cpu_ms, peak_kib;
};

// Starts a program, times it to its first complete paint, then closes its
// window by the close box and reaps it.
Launch launch(XDisplay& x, const XServer& server, const std::vector<std::string>& argv,
              const bench::Look& look) {
  const auto start = Clock::now();
  const auto p = start_child(argv, "", on_display(server));
  const TopWindow w = bench::wait_for_look(x, look, *p, 20);
  Launch l{seconds_since(start) * 1000, cpu_ns(*p) / 1e6, 0};
  x.close_box(w);
  const auto status = p->wait_for_exit(10);
  if (!exited_cleanly(status))
    throw std::runtime_error(argv[0] + " " + exit_text(status) + " after its close box");
  l.peak_kib = static_cast<double>(p->usage().ru_maxrss);
  return l;
}

struct Launches {
  std::vector<double> wall, cpu, peak;
  void add(const Launch& l) {
    wall.push_back(l.wall_ms);
    cpu.push_back(l.cpu_ms);
    peak.push_back(l.peak_kib);
  }
};

void startup(const Settings& s, const Programs& prog, bench::Table& t,
             std::optional<double>& bare_peak_kib) {
  const XServer server;
  XDisplay x(server.display());
  // One untimed launch of each first: the disk cache then holds both.
  launch(x, server, {prog.game}, bench::title_look());
  launch(x, server, {prog.bare}, bench::bare_look());
  Launches game, bare;
  for (int i = 0; i < s.startup_runs; ++i) {
    if (i % 2 == 0) game.add(launch(x, server, {prog.game}, bench::title_look()));
    bare.add(launch(x, server, {prog.bare}, bench::bare_look()));
    if (i % 2 == 1) game.add(launch(x, server, {prog.game}, bench::title_look()));
  }
  const auto gw = bench::summarize(game.wall), bw = bench::summarize(bare.wall);
  const auto gc = bench::summarize(game.cpu), bc = bench::summarize(bare.cpu);
  const auto gp = bench::summarize(game.peak), bp = bench::summarize(bare.peak);
  // Each run of the game beside the baseline run next to it in time, which
  // takes out most of the drift of a shared machine.
  const auto paired = [](const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
    char buf[64];
    std::snprintf(buf, sizeof buf, "; paired ratios %.2f× (median)", bench::summarize(r).median);
    return std::string(buf);
  };
  const std::string runs = std::to_string(s.startup_runs) + " runs each, alternated";
  t.ratio_row("start-up to first paint, wall (median)", gw.median, bw.median, 1.10, "ms",
              runs + "; ours " + bench::number(gw.min) + "–" + bench::number(gw.max) + " ms" +
                  paired(game.wall, bare.wall));
  t.ratio_row("start-up to first paint, CPU (median)", gc.median, bc.median, 1.10, "ms",
              "all threads; ours " + bench::number(gc.min) + "–" + bench::number(gc.max) + " ms" +
                  paired(game.cpu, bare.cpu));
  t.info_row("peak memory, title window only", bench::number(gp.median / 1024) + " MiB",
             "bare window " + bench::number(bp.median / 1024) + " MiB (medians)");
  bare_peak_kib = bp.median;
}

// ---- memory over a whole game --------------------------------------------------

void memory(const Programs& prog, const TempDir& tmp, bench::Table& t,
            std::optional<double> bare_peak_kib) {
  if (prog.player.empty()) {
    t.info_row("peak memory, whole game", "not measured", "the X11 player was not built");
    return;
  }
  if (!bare_peak_kib) {
    // The bare window's figure comes from the start-up runs; measure it alone.
    const XServer server;
    XDisplay x(server.display());
    bare_peak_kib = launch(x, server, {prog.bare}, bench::bare_look()).peak_kib;
  }
  const std::string rss = tmp.path() + "/game.rss", log = tmp.path() + "/player.log";
  const auto player = start_child({prog.player, "perfect", prog.peak_rss, tmp.path() + "/shots"},
                                  log, {{"BENCH_RSS_EXEC", prog.game}, {"BENCH_RSS_OUT", rss}});
  const auto status = player->wait_for_exit(300);
  if (!exited_cleanly(status))
    throw std::runtime_error("the perfect game through the X11 player " + exit_text(status) +
                             ":\n" + read_text(log));
  std::ifstream f(rss);
  double kib = 0;
  if (!(f >> kib)) throw std::runtime_error("no peak memory figure from the game");
  t.ratio_row(
      "peak memory (VmHWM), whole perfect game", kib / 1024, *bare_peak_kib / 1024, 1.25, "MiB",
      "through the X11 player; ru_maxrss at exit, which is VmHWM; baseline: the bare window "
      "shown and closed");
}

// ---- idle CPU ---------------------------------------------------------------------

// Two programs measured over the same window of time.
std::pair<double, double> side_by_side(const Child& a, const Child& b, double seconds) {
  const double a0 = cpu_ns(a), b0 = cpu_ns(b);
  const auto start = Clock::now();
  sleep_s(seconds);
  const double scale = 60 / seconds_since(start) / 1e6;
  return {(cpu_ns(a) - a0) * scale, (cpu_ns(b) - b0) * scale};
}

void idle(const Settings& s, const Programs& prog, bench::Table& t) {
  const XServer for_game, for_bare;
  XDisplay gx(for_game.display()), bx(for_bare.display());
  const auto game = start_child({prog.game}, "", on_display(for_game));
  const TopWindow title = bench::wait_for_look(gx, bench::title_look(), *game, 20);
  const std::string window = whole(s.idle_seconds) + " s window scaled to a minute";
  {
    const auto bare = start_child({prog.bare, "--blink"}, "", on_display(for_bare));
    bench::wait_for_look(bx, bench::bare_look(), *bare, 20);
    sleep_s(2);  // past start-up work that finishes after the first paint
    const auto [g, b] = side_by_side(*game, *bare, s.idle_seconds);
    t.ratio_row("idle CPU, title window blinking", g, b, 1.2, "ms/min",
                window + "; baseline blinks a label every 500 ms");
  }
  // To the board's memorize box: the title window goes, the board's timer
  // waits for the box, so nothing should be ticking at all.
  const auto still = start_child({prog.bare}, "", on_display(for_bare));
  bench::wait_for_look(bx, bench::bare_look(), *still, 20);
  gx.click(title, window_map::title_start.x, window_map::title_start.y);
  const TopWindow ask = bench::wait_for_window(gx, window_map::Kind::start_box, *game, 10);
  gx.key(ask, XK_Escape);
  bench::wait_for_window(gx, window_map::Kind::board, *game, 10);
  bench::wait_for_window(gx, window_map::Kind::boss_box, *game, 10);
  sleep_s(2);
  const auto [g, b] = side_by_side(*game, *still, s.idle_seconds);
  const double limit = 60e3 * 0.0001;  // 0.01 % of one core, in ms per minute
  t.value_row("idle CPU, board's memorize box waiting", g, b, limit, "ms/min",
              window + "; goal is 0.01 % of a core; baseline: bare window, no timer");
}

// ---- timer accuracy -------------------------------------------------------------

void timer(const Settings& s, const Programs& prog, const TempDir& tmp, bench::Table& t) {
  const Child::Env offscreen{{"QT_QPA_PLATFORM", "offscreen"}};
  const std::string ticks = std::to_string(s.ticks);
  const std::string ours_out = tmp.path() + "/timer.binding", bare_out = tmp.path() + "/timer.bare";
  // Side by side: each process is idle between ticks.
  const auto ours = start_child({prog.timer, "binding", ticks}, ours_out, offscreen);
  const auto bare = start_child({prog.timer, "bare", ticks}, bare_out, offscreen);
  const double limit = s.ticks * 0.5 + 30;
  for (Child* p : {ours.get(), bare.get()})
    if (const auto status = p->wait_for_exit(limit); !exited_cleanly(status))
      throw std::runtime_error("bench_timer " + exit_text(status) + ":\n" + read_text(ours_out) +
                               read_text(bare_out));
  const auto o = read_figures(ours_out), b = read_figures(bare_out);
  const std::string n = whole(figure(o, "ticks")) + " ticks of 500 ms";
  t.value_row("timer period error (median)", figure(o, "error_median_us") / 1000,
              figure(b, "error_median_us") / 1000, 1, "ms",
              n + "; baseline: a bare precise QTimer");
  t.value_row("timer period error (largest)", figure(o, "error_max_us") / 1000,
              figure(b, "error_max_us") / 1000, 5, "ms", n);
}

// ---- input latency ----------------------------------------------------------------

void latency(const Settings& s, const Programs& prog, const TempDir& tmp, bench::Table& t) {
  const auto m = run_for_figures({prog.latency, std::to_string(s.clicks)},
                                 {{"QT_QPA_PLATFORM", "offscreen"}, {"QT_SCALE_FACTOR", "1"}},
                                 tmp.path() + "/latency.out", 120);
  const std::string n = whole(figure(m, "clicks")) + " mouse-downs, offscreen";
  const auto row = [&](const std::string& what, const std::string& key, const std::string& extra) {
    t.value_row(what, figure(m, "board_" + key), figure(m, "bare_" + key), 2000, "µs", extra);
  };
  row("input latency to retained image (median)", "retained_median_us",
      n + "; baseline: a bare widget filling its own image");
  row("input latency to retained image (largest)", "retained_max_us", "");
  row("input latency to next frame (median)", "frame_median_us", "");
  row("input latency to next frame (largest)", "frame_max_us", "");
}

// ---- simulation -------------------------------------------------------------------

void simulation(const Settings& s, const Programs& prog, const TempDir& tmp, bench::Table& t) {
  const auto m =
      run_for_figures({prog.sim, std::to_string(s.games)}, {}, tmp.path() + "/sim.out", 120);
  t.value_row("simulation: CPU of one perfect game (median)", figure(m, "cpu_median_us") / 1000,
              std::nullopt, 10, "ms",
              whole(figure(m, "games")) + " headless games; spread " +
                  bench::number(figure(m, "cpu_min_us") / 1000) + "–" +
                  bench::number(figure(m, "cpu_max_us") / 1000) + " ms, first " +
                  bench::number(figure(m, "first_us") / 1000) + " ms");
  if (!in_path("valgrind")) {
    t.info_row("simulation: instructions per game", "not measured", "valgrind is not installed");
    return;
  }
  constexpr int counted = 3;
  const std::string out = tmp.path() + "/callgrind.out";
  run_for_figures({"valgrind", "--tool=callgrind", "--collect-atstart=no",
                   "--callgrind-out-file=" + out, prog.sim, std::to_string(counted)},
                  {}, tmp.path() + "/callgrind.log", 300);
  std::ifstream f(out);
  std::string line;
  double total = -1;
  while (std::getline(f, line))
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
      total = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
  if (total < 0) throw std::runtime_error("no instruction count in " + out);
  t.info_row("simulation: instructions per game (callgrind)",
             bench::number(total / counted / 1e6) + " M",
             "mean of " + std::to_string(counted) + " games; repeatable");
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  std::set<std::string> only;
  const std::set<std::string> known{"startup", "memory", "idle", "timer", "latency", "sim"};
  int runs = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      s = {true, 3, 5, 20, 50, 20};
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (known.count(argv[i])) {
      only.insert(argv[i]);
    } else {
      std::fprintf(stderr,
                   "usage: bench_run [--quick] [--runs N] [startup] [memory] [idle] [timer] "
                   "[latency] [sim]\n");
      return 2;
    }
  }
  if (runs > 0) s.startup_runs = runs;
  const auto wanted = [&only](const char* name) { return only.empty() || only.count(name); };
  signal(SIGPIPE, SIG_IGN);

  const Programs prog;
  const TempDir tmp;
  set_game_environment("", tmp);  // each measurement sets DISPLAY to its own server
  if ((wanted("startup") || wanted("memory") || wanted("idle")) && !in_path("Xvfb")) {
    std::fprintf(stderr, "bench_run: Xvfb is not installed (apt-get install xvfb)\n");
    return 2;
  }

  bench::Table t;
  std::optional<double> bare_peak_kib;
  const std::vector<std::pair<const char*, std::function<void()>>> steps{
      {"startup", [&] { startup(s, prog, t, bare_peak_kib); }},
      {"memory", [&] { memory(prog, tmp, t, bare_peak_kib); }},
      {"idle", [&] { idle(s, prog, t); }},
      {"timer", [&] { timer(s, prog, tmp, t); }},
      {"latency", [&] { latency(s, prog, tmp, t); }},
      {"sim", [&] { simulation(s, prog, tmp, t); }},
  };
  int failed = 0;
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
  std::printf("\n");
  t.print();
  if (s.quick) std::printf("\n(--quick: fewer samples and shorter windows than a full run)\n");
  return failed ? 1 : 0;
}
