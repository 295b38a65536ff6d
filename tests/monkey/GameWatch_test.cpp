// The watch must see each kind of fault the random player hunts for: a game
// broken on purpose in one way at a time.
#include "tests/monkey/GameWatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/Module1.h"
#include "app/forms.h"
#include "board/Form1.h"
#include "payout/Form2.h"
#include "story/Form3.h"
#include "story/Form4.h"
#include "tests/support/headless_player.h"
#include "toolkit/form.h"
#include "toolkit/headless/headless.h"

namespace {

// A game on the board in its first memorize phase, watched from the start.
struct Watched {
  // The answers are set up before the start, and the click on the title leads to the board. The
  // check at the end is part of the set-up: it puts the tick guard on the board and sets the
  // expected score to 0.
  Watched() {
    support::decline_story_and_click_through(h);
    forms::start();
    h.click(forms::form3()->Label1);
    first = watch.check();
  }
  Form1& board() { return *forms::form1().get(); }
  headless::Headless h;
  // Declared after h, which it refers to, so it is built later and destroyed earlier.
  GameWatch watch{h};
  std::string first;  // what the watch said when the board first came up
};

TEST(GameWatch, a_game_left_alone_breaks_no_rule) {
  Watched w;
  EXPECT_EQ(w.first, "");
  // Two minutes of virtual time outlast all the phases, so the game is lost without a single
  // action of the player.
  w.h.advance(120'000);  // memorize, paint and check run out; the empty painting fails
  EXPECT_EQ(w.watch.check(), "");
  // The game is counted because the check in Watched saw the board and this one sees the title in
  // its place.
  EXPECT_EQ(w.watch.games_finished(), 1);
}

TEST(GameWatch, each_broken_rule_is_reported) {
  const struct {
    const char* name;
    // Breaks one thing in a healthy game; the report must then match word for word, so the fault
    // has to be caught by the intended rule and not by one checked earlier.
    std::function<void(Watched&)> tamper;
    std::string report;
  } rows[] = {
      {"score without pay", [](Watched&) { Module1::score = 320; },
       "score is 320 but the results windows paid 0"},
      {"score past the maximum", [](Watched&) { Module1::score = Module1::max_score + 1; },
       "score is " + std::to_string(Module1::max_score + 1)},
      {"jobs past the last", [](Watched&) { Module1::jobs_done = Module1::jobs_per_game + 1; },
       "jobs_done is " + std::to_string(Module1::jobs_per_game + 1)},
      {"palette while memorizing", [](Watched& w) { w.board().Pal.set_visible(true); },
       "Pal is shown in phase \"memorize\""},
      {"swatch while memorizing", [](Watched& w) { w.board().S_color.set_visible(true); },
       "S_color is shown in phase \"memorize\""},
      {"no button while memorizing", [](Watched& w) { w.board().Cmd.set_visible(false); },
       "Cmd is hidden in phase \"memorize\""},
      {"judge caption while memorizing", [](Watched& w) { w.board().Cmd.set_caption("判定(&C)"); },
       "Cmd reads \"判定(&C)\" in phase \"memorize\""},
      {"a phase not in the table", [](Watched& w) { w.board().phase = "paint"; },
       "the board's phase is \"paint\""},
      {"countdown at zero", [](Watched& w) { w.board().Label1.set_caption("0"); },
       "Label1 shows \"0\" in phase \"memorize\""},
      {"board and title together",
       [](Watched&) { tk::Lifecycle::dispatch(nullptr, [] { forms::form3().show(); }); },
       "the title window and the board are loaded together"},
      {"board tick under a box",
       [](Watched& w) {
         w.h.on_box = [&w](const headless::BoxRecord&) {
           // One second is enough for a board tick. The box is opened by the test and not by the
           // game, so nothing has switched the board's timer off.
           w.h.advance(1000);
           return tk::vbOK;
         };
         // Opened through dispatch, so that the box comes up inside a handler as it does in the
         // program.
         tk::Lifecycle::dispatch(nullptr, [] { tk::MsgBox("?", tk::Buttons::ok, "t"); });
       },
       "the board's timer ticked while a box or a modal window was open"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh game for each row. The values in Module1 are global and still hold the last row's
    // damage, so an empty first report also shows that loading the board resets them.
    Watched w;
    ASSERT_EQ(w.first, "");
    row.tamper(w);
    EXPECT_EQ(w.watch.check(), row.report);
  }
}

// A passed job, its results window closed by `close`; returns what the watch
// said once the next job was dealt.
std::string after_results(const std::function<void(Watched&, Form2&)>& close) {
  Watched w;
  w.h.on_modal = [&](tk::Window& win) {
    // Dialogue windows are clicked away here, so `close` is called for results windows only.
    if (Form4* f = forms::form4().get(); f && &win == &f->window()) return w.h.click(f->Cmd);
    Form2& r = *forms::form2().get();
    // Must come before the window is closed: this check is the one that notes the window and its
    // total. Without it the watch would never know of the pay.
    EXPECT_EQ(w.watch.check(), "");
    close(w, r);
  };
  Form1& b = w.board();
  // Ends the memorize phase, as the palette is hidden until then.
  w.h.click(b.Cmd);
  for (int i = 0; i < 25; ++i) {
    // The target holds one digit per panel, so '3' becomes colour 3, picked at x = 24 * 3 + 5 = 77
    // in the palette.
    const int colour = b.target[static_cast<std::size_t>(i)] - '0';
    w.h.mouse_down(b.Pal, static_cast<float>(24 * colour + 5), 5);
    // Panels are 32 pixels wide and high, five to a row: panel 7 is column 2, row 1, pressed at
    // (69, 37).
    w.h.mouse_down(b.Panel, static_cast<float>(32 * (i % 5) + 5),
                   static_cast<float>(32 * (i / 5) + 5));
  }
  w.h.click(b.Cmd);
  // Runs out the check pause, so the verdict, the results window and the comment scene all pass
  // within this call.
  w.h.advance(2000);
  // By now the results window is gone, so this check books its total or leaves it out, then
  // compares the scores.
  return w.watch.check();
}

// Two honest closings and two false ones, so that both kinds of mismatch are seen: paid when it
// should not be, and unpaid when it should be.
TEST(GameWatch, pay_follows_the_way_the_results_window_closed) {
  const struct {
    const char* name;
    std::function<void(Watched&, Form2&)> close;
    std::string report;
  } rows[] = {
      {"button pays",
       [](Watched& w, Form2& r) { w.watch.before_action(nullptr), w.h.click(r.Cmd); }, ""},
      {"close box pays nothing",
       [](Watched& w, Form2& r) { w.watch.before_action(&r.window()), w.h.close_box(r.window()); },
       ""},
      {"close box that paid",
       [](Watched& w, Form2& r) {
         // Stands for a close box that pays: the score rises by a perfect first job's 320 while
         // the watch expects nothing.
         Module1::score += 320;
         w.watch.before_action(&r.window());
         w.h.close_box(r.window());
       },
       "score is 320 but the results windows paid 0"},
      {"button that did not pay",
       [](Watched& w, Form2& r) {
         const auto before = Module1::score;
         w.watch.before_action(nullptr);
         w.h.click(r.Cmd);
         // Takes the pay back after the button has given it, so the score is 0 again while the
         // watch has added the printed 320.
         Module1::score = before;
       },
       "score is 0 but the results windows paid 320"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(after_results(row.close), row.report);
  }
}

}  // namespace
