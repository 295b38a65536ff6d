// Whole games, one after another from the title window back to it, in one
// process on one headless binding. It fails when
//   - a window outlives its form: after each game the binding must hold the
//     windows of loaded forms only (a form unloaded inside a handler goes once
//     the handler returns);
//   - the heap in use, counted with the binding's logs emptied, grows from
//     the end of the warm-up to the end by more than a few pages;
//   - the resident size grows by more than 1 MiB over the same games;
//   - the binding's logs keep more than they promise to.
//
//   leak_games [GAMES]      default 300, at least 20
//
// The games take turns: a perfect one, one failed at once, and one that
// closes a results window by its close box before failing the third job.

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/forms.h"
#include "board/Form1.h"
#include "payout/Form2.h"
#include "story/Form3.h"
#include "tests/support/headless_player.h"
#include "toolkit/form.h"
#include "toolkit/headless/headless.h"

namespace {

long rss_kib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Blocks in use, the large ones that malloc maps on their own included.
long heap_kib() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}

class Player {
 public:
  Player() {
    support::decline_story_and_click_through(h);
    h.on_modal = [this, click_through = h.on_modal](tk::Window& w) {
      // The second results window of the third style goes by its close box.
      if (Form2* r = forms::form2().get();
          r && &r->window() == &w && ++results_ == 2 && style_ == 2)
        return h.close_box(w);
      click_through(w);
    };
    forms::start();
  }

  void game(int style) {
    style_ = style;
    results_ = 0;
    h.click(forms::form3()->Label1);
    for (int job = 0; forms::form1().get(); ++job) {
      const bool fail = (style == 1 && job == 0) || (style == 2 && job == 3);
      Form1& b = *forms::form1().get();
      support::play_job(h, b, fail ? support::Painting{} : support::read_target(b));
    }
    if (!forms::form3().get()) {
      std::fprintf(stderr, "leak_games: the title window did not come back\n");
      std::exit(1);
    }
  }

  headless::Headless h;

 private:
  int style_ = 0, results_ = 0;
};

// Memory after the logs are emptied, with malloc's free pages given back, so
// that neither a log nor freed memory can pass for the game's own.
struct Memory {
  long rss, heap;
};
Memory measure(headless::Headless& h) {
  h.forget_logs();
  malloc_trim(0);
  return {rss_kib(), heap_kib()};
}

int fail(const char* what, int game) {
  std::fprintf(stderr, "leak_games: %s (after game %d)\n", what, game);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int games = std::max(20, argc > 1 ? std::atoi(argv[1]) : 300);
  constexpr int warm_up = 10;
  constexpr long heap_limit_kib = 64, rss_limit_kib = 1024;
  Player p;
  Memory first{};
  for (int g = 1; g <= games; ++g) {
    p.game((g - 1) % 3);
    if (p.h.windows().size() != static_cast<std::size_t>(tk::Lifecycle::loaded_count()))
      return fail("a window outlived its form", g);
    if (p.h.told().size() > 2 * headless::Headless::log_kept ||
        p.h.boxes().size() > 2 * headless::Headless::log_kept)
      return fail("the binding's logs keep more than they promise to", g);
    if (g == warm_up) first = measure(p.h);
  }
  const Memory last = measure(p.h);
  const long heap = last.heap - first.heap, rss = last.rss - first.rss;
  std::printf(
      "leak_games: headless, games %d to %d: heap in use %ld KiB to %ld KiB, growth %ld KiB "
      "(at most %ld allowed); VmRSS %ld KiB to %ld KiB, growth %ld KiB (at most %ld allowed)\n",
      warm_up, games, first.heap, last.heap, heap, heap_limit_kib, first.rss, last.rss, rss,
      rss_limit_kib);
  p.h.close_box(forms::form3()->window());
  if (!p.h.ended()) return fail("the program did not end with its title window", games);
  return heap <= heap_limit_kib && rss <= rss_limit_kib ? 0 : 1;
}
