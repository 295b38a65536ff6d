// Whole games, one after another from the title window back to it, in one
// process on one headless binding; the resident size after the first game
// and after the last must differ by at most 1 MiB.
//
//   leak_games [GAMES]      default 100
//
// The games take turns: a perfect one, one failed at once, and one that
// closes a results window by its close box before failing the third job.

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/forms.h"
#include "board/Form1.h"
#include "payout/Form2.h"
#include "story/Form3.h"
#include "tests/support/headless_player.h"
#include "toolkit/headless/headless.h"

namespace {

long rss_kib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::size_t heap_of(const std::string& s) {
  return s.capacity() > 15 ? s.capacity() + 1 : 0;  // short texts live inside the string
}

// What the binding keeps of every box it showed: a log that grows by design,
// so it is not counted as the game's growth.
long box_log_kib(const headless::Headless& h) {
  std::size_t bytes = h.boxes().capacity() * sizeof(headless::BoxRecord);
  for (const headless::BoxRecord& b : h.boxes())
    bytes += heap_of(b.text) + heap_of(b.title) + heap_of(b.owner);
  return static_cast<long>(bytes / 1024);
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

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 100;
  long first = 0, first_heap = 0, first_log = 0;
  Player p;
  for (int g = 1; g <= games; ++g) {
    p.game((g - 1) % 3);
    if (g == 1) first = rss_kib(), first_heap = heap_kib(), first_log = box_log_kib(p.h);
  }
  const long last = rss_kib(), last_heap = heap_kib(), log = box_log_kib(p.h) - first_log;
  const long growth = last - first - log;
  std::printf(
      "leak_games: headless, %d games: VmRSS %ld KiB after game 1, %ld KiB after game %d; "
      "the binding's box log grew %ld KiB, which leaves %ld KiB of growth (at most 1024 "
      "allowed); heap in use less the log grew %ld KiB\n",
      games, first, last, games, log, growth, last_heap - first_heap - log);
  p.h.close_box(forms::form3()->window());
  if (!p.h.ended()) {
    std::fprintf(stderr, "leak_games: the program did not end with its title window\n");
    return 1;
  }
  return growth <= 1024 ? 0 : 1;
}
