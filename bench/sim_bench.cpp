// The CPU time of whole perfect games through the headless binding, from the
// title window back to it: the cost of the game's own rules and drawing with
// no window system under them. Prints the distribution per game in
// microseconds; exits 1 if a game does not end as a perfect one must.
//
//   bench_sim GAMES
//
// Under callgrind (--collect-atstart=no) only the games themselves are counted.
#include <time.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/Module1.h"
#include "app/forms.h"
#include "bench/stats.h"
#include "board/Form1.h"
#include "payout/Form2.h"
#include "story/Form3.h"
#include "story/Form4.h"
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

// The target as the board shows it, read off its panels' pixels.
std::array<int, 25> read_target(Form1& b) {
  const auto& img = headless::retained(b.Panel);
  std::array<int, 25> t{};
  for (int i = 0; i < 25; ++i) {
    const tk::Color c = img.pixel(32 * (i % 5) + 15, 32 * (i / 5) + 15);
    for (std::int16_t k = 0; k < 7; ++k)
      if (b.palette_color(k) == c) t[static_cast<std::size_t>(i)] = k;
  }
  return t;
}

// One perfect game: no story, every job memorized and judged at once and
// painted exactly. Says whether it ended with full pay and the title back.
bool play_perfect_game(std::uint64_t clock_start) {
  headless::Headless h(clock_start);
  h.on_box = [](const headless::BoxRecord& r) { return r.title == "最初に" ? tk::vbNo : tk::vbOK; };
  h.on_modal = [&h](tk::Window& w) {
    if (Form4* f = forms::form4().get(); f && &w == &f->window()) return h.click(f->Cmd);
    if (Form2* f = forms::form2().get(); f && &w == &f->window()) return h.click(f->Cmd);
    h.close_box(w);
  };
  forms::start();
  h.click(forms::form3()->Label1);
  for (int level = 1; level <= 5; ++level) {
    Form1* b = forms::form1().get();
    if (!b) return false;
    const std::array<int, 25> target = read_target(*b);
    h.click(b->Cmd);
    for (int i = 0; i < 25; ++i) {
      const int k = target[static_cast<std::size_t>(i)];
      if (k == 0) continue;
      h.mouse_down(b->Pal, static_cast<float>(24 * k + 11), 11);
      h.mouse_down(b->Panel, static_cast<float>(32 * (i % 5) + 15),
                   static_cast<float>(32 * (i / 5) + 15));
    }
    h.click(b->Cmd);
    h.advance(2000);
  }
  return Module1::score == 4800 && !forms::form1().loaded() && forms::form3().loaded();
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
