// A game played with the keys alone pays what the same game played with the
// mouse pays, press for press at the same moments: a key is the mouse's pick,
// paint or click at another place, not a rule of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Module1.h"
#include "app/forms.h"
#include "board/Form1.h"
#include "payout/Form2.h"
#include "story/Form3.h"
#include "tests/support/headless_player.h"
#include "tests/support/window_map.h"
#include "toolkit/headless/headless.h"

namespace {

enum class Hand { mouse, keys };

// What a game leaves behind: the pay, every box with the moment it came, and
// every results page as printed.
struct Record {
  std::int32_t score = 0;
  std::vector<std::string> boxes;
  std::vector<std::vector<std::string>> pages;
  friend bool operator==(const Record&, const Record&) = default;
};

class Player {
 public:
  explicit Player(Hand hand) : hand_(hand) {
    h.on_box = [this](const headless::BoxRecord& r) {
      record.boxes.push_back(std::to_string(r.at_ms) + " " + r.text);
      return support::answer(r);
    };
    h.on_modal = [this](tk::Window& w) { end(w); };
    forms::start();
  }

  // The whole game: memorize for `memorize_ms`, paint the target but for
  // the first `misses` panels of another colour, judge after `paint_ms`.
  Record play(std::int64_t memorize_ms, int misses, std::int64_t paint_ms) {
    if (hand_ == Hand::keys)
      h.key_down(forms::form3()->window(), tk::vbKeyReturn);
    else
      h.click(forms::form3()->window());
    for (int job = 0; job < 5 && forms::form1().loaded(); ++job) {
      Form1& b = *forms::form1().get();
      const support::Painting target = support::read_target(b);
      h.advance(memorize_ms);
      press(b);
      EXPECT_EQ(b.phase, "answer");
      int missed = 0;
      for (int i = 0; i < 25; ++i) {
        int k = target[static_cast<std::size_t>(i)];
        if (missed < misses && k != 6) k = 6, ++missed;
        if (k != 0) paint(b, i, k);
      }
      h.advance(paint_ms);
      if (hand_ == Hand::keys)
        h.alt_key(b.window(), 'c');  // the grid has the focus; the mnemonic works all the same
      else
        h.click(b.Cmd);
      EXPECT_EQ(b.phase, "check");
      h.advance(2000);
    }
    record.score = Module1::score;
    return record;
  }

  headless::Headless h{42};
  Record record;

 private:
  void press(Form1& b) {
    if (hand_ == Hand::keys)
      h.key_down(b.window(), tk::vbKeyReturn);
    else
      h.click(b.Cmd);
  }

  void paint(Form1& b, int i, int k) {
    if (hand_ == Hand::mouse) {
      const window_map::Point entry = window_map::entry_in_strip(k);
      const window_map::Point panel = window_map::panel_in_grid(i);
      h.mouse_down(b.Pal, static_cast<float>(entry.x), static_cast<float>(entry.y));
      h.mouse_down(b.Panel, static_cast<float>(panel.x), static_cast<float>(panel.y));
      return;
    }
    h.key_down(b.window(), static_cast<std::int16_t>(tk::vbKey0 + k + 1));
    // Eight arrows reach any panel from any other. Arrows that go elsewhere
    // fail the game here, once, instead of being pressed for ever.
    for (int arrows = 0; arrows < 8 && b.focus_cell != i; ++arrows) {
      const int across = i % 5 - b.focus_cell % 5, down = i / 5 - b.focus_cell / 5;
      h.key_down(b.window(), across > 0   ? tk::vbKeyRight
                             : across < 0 ? tk::vbKeyLeft
                             : down > 0   ? tk::vbKeyDown
                                          : tk::vbKeyUp);
    }
    if (b.focus_cell != i && !lost_) {
      lost_ = true;
      ADD_FAILURE() << "eight arrows towards panel " << i << " ended on panel " << b.focus_cell;
    }
    h.key_down(b.window(), tk::vbKeySpace);
  }

  // The results window and the scenes, by their one button.
  void end(tk::Window& w) {
    if (Form2* f = forms::form2().get(); f && &w == &f->window()) {
      std::vector<std::string> page;
      for (const headless::PrintRecord& p : headless::retained(w).prints()) page.push_back(p.text);
      record.pages.push_back(page);
    }
    if (hand_ == Hand::keys) return h.key_down(w, tk::vbKeyReturn);
    if (tk::Button* b = support::ending_button(w)) h.click(*b);
  }

  Hand hand_;
  bool lost_ = false;
};

TEST(KeysGame, pays_what_the_mouse_game_pays_at_the_same_moments) {
  struct Row {
    std::string name;
    std::int64_t memorize_ms;
    int misses;
    std::int64_t paint_ms;
  };
  const std::vector<Row> rows{
      {"perfect and quick", 0, 0, 0},
      {"slower, with crosses", 3700, 2, 11200},
      {"fired at the first job", 1000, 6, 500},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Record by_mouse = Player(Hand::mouse).play(row.memorize_ms, row.misses, row.paint_ms);
    const Record by_keys = Player(Hand::keys).play(row.memorize_ms, row.misses, row.paint_ms);
    EXPECT_EQ(by_keys.score, by_mouse.score);
    EXPECT_EQ(by_keys.pages, by_mouse.pages);
    EXPECT_EQ(by_keys.boxes, by_mouse.boxes);
    EXPECT_EQ(by_mouse.pages.size(), row.misses > 5 ? 0u : 5u);
  }
}

}  // namespace
