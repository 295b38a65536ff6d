// The CPU time of whole perfect games through the headless binding, from the
// title window back to it: the cost of the game's own rules and drawing with
// no window system under them. Prints the distribution per game in
// microseconds; exits 1 if a game does not end as a perfect one must.
//
//   bench_sim GAMES
//
// Under callgrind (--collect-atstart=no) only the games themselves are counted.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/Module1.h"
#include "app/forms.h"
#include "bench/stats.h"
#include "board/Form1.h"
#include "story/Form3.h"
#include "tests/support/headless_player.h"
#include "toolkit/headless/headless.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BENCH_TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define BENCH_TOGGLE_COLLECT()
#endif

namespace {

double cpu_us() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// One perfect game: no story, every job memorized and judged at once and
// painted exactly. Says whether it ended with full pay and the title back.
bool play_perfect_game(std::uint64_t clock_start) {
  headless::Headless h(clock_start);
  support::decline_story_and_click_through(h);
  forms::start();
  h.click(forms::form3()->Label1);
  for (int level = 1; level <= Module1::jobs_per_game; ++level) {
    Form1* b = forms::form1().get();
    if (!b) return false;
    support::play_job(h, *b, support::read_target(*b));
  }
  return Module1::score == Module1::max_score && !forms::form1().loaded() &&
         forms::form3().loaded();
}

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  std::vector<double> per_game;
  for (int g = 0; g < games; ++g) {
    const double start = cpu_us();
    BENCH_TOGGLE_COLLECT();
    const bool perfect = play_perfect_game(static_cast<std::uint64_t>(g) * 7919);
    BENCH_TOGGLE_COLLECT();
    per_game.push_back(cpu_us() - start);
    if (!perfect) {
      std::fprintf(stderr, "bench_sim: game %d did not end as a perfect game (score %d)\n", g,
                   static_cast<int>(Module1::score));
      return 1;
    }
  }
  const bench::Summary s = bench::summarize(per_game);
  std::printf("games %d\ncpu_median_us %.1f\ncpu_min_us %.1f\ncpu_max_us %.1f\nfirst_us %.1f\n",
              s.count, s.median, s.min, s.max, per_game.front());
  return 0;
}
