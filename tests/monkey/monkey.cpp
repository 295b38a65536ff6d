// Random play of the whole program on the headless binding, run after run,
// with the game's rules checked after every event.
//
//   monkey [--seed S] [--events N] [--seconds T]      runs until N events or T seconds
//   monkey --seed S --run R [--run-cap K] [--verbose]  replays one run of a seed
//
// Exit status 0 when every rule held; 1 at the first broken one, after
// printing it with the events that led there.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/monkey/RandomPlayer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::uint64_t seed = 1;
  std::uint64_t events = 100'000;
  double seconds = 0;  // 0: no limit
  int run = -1;        // >= 0: that run only
  std::uint64_t run_cap = 5'000;
  bool verbose = false;
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: monkey [--seed S] [--events N] [--seconds T]\n"
               "       monkey --seed S --run R [--run-cap K] [--verbose]\n");
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--verbose") {
      o.verbose = true;
      continue;
    }
    if (i + 1 >= argc) usage();
    const char* v = argv[++i];
    char* end = nullptr;
    const double n = std::strtod(v, &end);
    if (end == v || *end != '\0' || n < 0) usage();
    if (a == "--seed")
      o.seed = std::strtoull(v, nullptr, 10);
    else if (a == "--events")
      o.events = static_cast<std::uint64_t>(n);
    else if (a == "--seconds")
      o.seconds = n;
    else if (a == "--run")
      o.run = static_cast<int>(n);
    else if (a == "--run-cap")
      o.run_cap = static_cast<std::uint64_t>(n);
    else
      usage();
  }
  return o;
}

struct Totals {
  std::uint64_t events = 0, boxes = 0;
  int runs = 0, games = 0, all_clears = 0, game_overs = 0, paid = 0, unpaid = 0;
  void add(const RandomPlayer& p) {
    events += p.events();
    boxes += p.boxes();
    ++runs;
    games += p.watch().games_finished();
    all_clears += p.watch().all_clears();
    game_overs += p.watch().game_overs();
    paid += p.watch().results_paid();
    unpaid += p.watch().results_unpaid();
  }
};

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  const auto start = Clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  const auto out_of_time = [&] { return o.seconds > 0 && elapsed() >= o.seconds; };
  Totals t;
  if (o.run >= 0) {
    RandomPlayer p(o.seed, o.run, o.run_cap, o.verbose);
    p.play([] { return false; });
    t.add(p);
  } else {
    for (int run = 0; t.events < o.events && !out_of_time(); ++run) {
      RandomPlayer p(o.seed, run, std::min(o.run_cap, o.events - t.events), o.verbose);
      p.play(out_of_time);
      t.add(p);
    }
  }
  std::printf(
      "monkey: seed %llu: %llu events in %d runs, %d games finished (%d all-clear, %d game-over), "
      "%d results windows paid and %d closed unpaid, %llu boxes, %.1f s; every rule held\n",
      static_cast<unsigned long long>(o.seed), static_cast<unsigned long long>(t.events), t.runs,
      t.games, t.all_clears, t.game_overs, t.paid, t.unpaid,
      static_cast<unsigned long long>(t.boxes), elapsed());
  return 0;
}
