/*
 * Drives the title window on the headless binding with scripted clicks, keys and clock steps, then
 * checks which windows are loaded and which boxes came up. A case makes its own Headless, usually
 * installs the handlers of player(), and shows the window with open_title(). Boxes and modal
 * windows are answered from inside the click or key press that raises them, so the handlers must
 * be in place before that input. A case that needs other answers replaces h.on_box or h.on_modal
 * after calling player().
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Module1.h"
#include "app/forms.h"
#include "app/openings.h"
#include "board/Form1.h"
#include "story/Form3.h"
#include "story/Form4.h"
#include "tests/support/headless_player.h"
#include "toolkit/headless/headless.h"

namespace {

// A player who answers the story question with `yes_no`, every other box with
// OK, and fails the test if any window comes up modally. The board's first box
// comes from its load: by then the title window must be gone.
void player(headless::Headless& h, int yes_no) {
  // Captures by value, because the handler runs long after player() has returned.
  h.on_box = [yes_no](const headless::BoxRecord& b) {
    EXPECT_FALSE(forms::form1().loaded() && forms::form3().loaded())
        << "title and board loaded together at box: " << b.text;
    return support::answer(b, yes_no);
  };
  // FAIL() returns from the function it stands in, which must return void, as this lambda does.
  h.on_modal = [](tk::Window& w) { FAIL() << "unexpected modal window " << w.caption(); };
}

// The reference stands for the window loaded by this call. Starting a game unloads it, so a case
// that shows the title again fetches the form anew.
Form3& open_title() {
  tk::Lifecycle::dispatch(nullptr, [] { openings::show_title(); });
  return *forms::form3().get();
}

// Filters by button set because the board raises boxes of its own once a game starts, and
// h.boxes() holds those too.
std::vector<headless::BoxRecord> questions(const headless::Headless& h) {
  std::vector<headless::BoxRecord> q;
  for (const auto& b : h.boxes())
    if (b.buttons == tk::Buttons::yes_no) q.push_back(b);
  return q;
}

// What a fresh load must give, checked both at program start and after a finished game. Four
// prints, not eight, on the second showing means nothing was carried over from the first.
void expect_initial_state(const Form3& f) {
  EXPECT_TRUE(f.window().shown());
  EXPECT_EQ(headless::Headless::outer(f.window()), (tk::Rect{0, 0, 400, 300}));
  EXPECT_EQ(f.Label1.geometry(), (tk::Rect{128, 160, 161, 36}));
  EXPECT_TRUE(f.Label1.visible());
  EXPECT_EQ(f.blink, 0);
  EXPECT_TRUE(f.Timer1.enabled());
  EXPECT_EQ(f.Timer1.interval(), 500);
  EXPECT_EQ(headless::retained(f.window()).prints().size(), 4u);
}

// Goes through forms::start() instead of open_title(), so that the program's own choice of first
// window is under test.
TEST(Title, the_program_starts_at_the_title_window) {
  headless::Headless h;
  player(h, tk::vbNo);
  forms::start();
  ASSERT_TRUE(forms::form3().loaded());
  EXPECT_FALSE(forms::form1().loaded());
  const Form3& f = *forms::form3().get();
  expect_initial_state(f);

  const tk::WindowDesign& design = f.window().design();
  EXPECT_EQ(design.caption, "Pennavel");
  EXPECT_EQ(design.frame, tk::Frame::dialog);
  EXPECT_FALSE(design.taskbar);
  EXPECT_EQ(design.start, tk::StartPos::screen_centre);
  EXPECT_EQ(design.background, (tk::Color{128, 255, 255}));
  EXPECT_EQ(f.Label1.caption(), "Click to Start");
  EXPECT_EQ(f.Label1.font(), (tk::Font{"Impact", 18, true}));
  EXPECT_EQ(f.Label1.fore_color(), (tk::Color{255, 0, 0}));
  EXPECT_TRUE(h.boxes().empty());
}

TEST(Title, outer_size_is_400_by_300_pixels_at_any_twips_per_pixel) {
  struct Row {
    double tpp_x, tpp_y;
    tk::Rect outer;  // what the binding makes of the twips
  };
  // Rounded, not truncated, before sizing: 15.6 counts as 16, 14.6 as 15.
  const std::vector<Row> rows{
      {15, 15, {0, 0, 400, 300}}, {12, 12, {0, 0, 400, 300}}, {15.6, 14.6, {0, 0, 410, 308}}};
  // In the last row 15.6 rounds to 16, so the width is 400 * 16 = 6400 twips, and 6400 / 15.6
  // gives 410 pixels; the height is 300 * 15 = 4500 twips, and 4500 / 14.6 gives 308. Truncating
  // to 15 and 14 would give about 385 by 288.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tpp_x);
    headless::Headless h;
    // Must come before open_title(), since the window takes its size while loading.
    h.set_twips_per_pixel(row.tpp_x, row.tpp_y);
    player(h, tk::vbNo);
    const Form3& f = open_title();
    EXPECT_EQ(headless::Headless::outer(f.window()), row.outer);
  }
}

TEST(Title, load_prints_four_bold_lines) {
  headless::Headless h;
  const tk::Window& w = open_title().window();
  const std::string window_face = w.design().font.face;  // the window's own face, every line
  const auto& prints = headless::retained(w).prints();
  struct Row {
    tk::Point at;
    const char* text;  // nullptr: any one line
    tk::Color color;
    double points;
  };
  // In the order of printing, which the loop below relies on when it pairs rows with prints by
  // index.
  const std::vector<Row> rows{
      {{8, 240}, nullptr, {0, 0, 255}, 18},
      {{16, 16}, "Quillmoor Epsiode 1", {0, 0, 128}, 12},
      {{8, 64}, "Pennavel", {0, 128, 0}, 36},
      {{240, 112}, "Version 1.00", {255, 0, 0}, 18},
  };
  // An ASSERT, because the loop would index past the end of a shorter list.
  ASSERT_EQ(prints.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& p = prints[i];
    EXPECT_EQ(p.at, rows[i].at);
    if (rows[i].text)
      EXPECT_EQ(p.text, rows[i].text);
    else
      EXPECT_TRUE(!p.text.empty() && p.text.find('\r') == std::string::npos);
    EXPECT_EQ(p.color, rows[i].color);
    EXPECT_EQ(p.font.points, rows[i].points);
    EXPECT_TRUE(p.font.bold);
    EXPECT_EQ(p.font.face, window_face);
    // Readers hear every line when the window appears, whatever blinks.
    EXPECT_NE(w.accessible_description().find(p.text), std::string::npos);
  }
  // The label's caption is not among the printed lines, so the loop above has not covered it.
  EXPECT_NE(w.accessible_description().find("Click to Start"), std::string::npos);
  EXPECT_NE(w.accessible_description().find("Returnキー"), std::string::npos)
      << "how to start by keys, which the screen does not say";
}

TEST(Title, the_label_blinks_every_half_second) {
  headless::Headless h;
  const Form3& f = open_title();
  // Each step adds to the clock: the checks fall at 499, 500, 999, 1000, 1500 and 2000 ms. Those
  // at 499 and 999 show that the label does not change early.
  const std::vector<std::pair<int, bool>> steps{{499, true}, {1, false},   {499, false},
                                                {1, true},   {500, false}, {500, true}};
  for (const auto& [ms, visible] : steps) {
    h.advance(ms);
    SCOPED_TRACE(h.now());
    EXPECT_EQ(f.Label1.visible(), visible);
    EXPECT_EQ(f.blink, visible ? 0 : -1);
  }
}

TEST(Title, a_click_anywhere_asks_the_question_and_no_opens_the_board_at_once) {
  struct Row {
    const char* name;
    std::function<void(headless::Headless&, Form3&)> click;
  };
  // The label covers x 128 to 288 and y 160 to 195, so (20, 200) misses it and (150, 170) lies on
  // it.
  const std::vector<Row> rows{
      {"on the label", [](headless::Headless& h, Form3& f) { h.click(f.Label1); }},
      {"on an empty spot",
       [](headless::Headless& h, Form3& f) { h.click_at(f.window(), 20, 200); }},
      {"Return on the window, as the keyboard gives it",
       [](headless::Headless& h, Form3& f) { h.key_down(f.window(), tk::vbKeyReturn); }},
      {"Space on the window",
       [](headless::Headless& h, Form3& f) { h.key_down(f.window(), tk::vbKeySpace); }},
      {"on the label's place while it is hidden",
       [](headless::Headless& h, Form3& f) {
         h.advance(500);
         // A failed ASSERT leaves only this lambda; the checks after r.click still run.
         ASSERT_FALSE(f.Label1.visible());
         h.click_at(f.window(), 150, 170);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    headless::Headless h;
    player(h, tk::vbNo);
    Form3& f = open_title();
    r.click(h, f);
    const auto q = questions(h);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].text, "冒頭のストーリーを見ますか？");
    EXPECT_EQ(q[0].title, "最初に");
    EXPECT_EQ(q[0].owner, "Pennavel");
    // From here on f must not be used: its window has been unloaded by the click.
    EXPECT_FALSE(forms::form3().loaded());
    ASSERT_TRUE(forms::form1().loaded());
    EXPECT_TRUE(forms::form1()->window().shown());
    EXPECT_FALSE(h.ended());
  }
}

// Only the keys that press a button start the game, and none does while the
// question is up: the window under its box takes no input.
TEST(Title, other_keys_and_keys_under_the_question_start_nothing) {
  struct Row {
    const char* name;
    std::int16_t key, shift;
  };
  const std::vector<Row> rows{
      {"an arrow", tk::vbKeyDown, 0},
      {"a digit", static_cast<std::int16_t>(tk::vbKey0 + 1), 0},
      {"Alt+Return", tk::vbKeyReturn, tk::vbAltMask},
      {"Ctrl+Space", tk::vbKeySpace, tk::vbCtrlMask},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    headless::Headless h;
    player(h, tk::vbNo);
    Form3& f = open_title();
    h.key_down(f.window(), r.key, r.shift);
    EXPECT_TRUE(questions(h).empty());
    EXPECT_TRUE(forms::form3().loaded());
  }
  headless::Headless h;
  player(h, tk::vbNo);
  Form3& f = open_title();
  int asked = 0;
  // Replaces the handler from player(). The keys are pressed only at the first box, while the
  // question is still open. Had one got through, a nested question would push the count past 2,
  // and the test on the counter keeps that box from pressing them again.
  h.on_box = [&](const headless::BoxRecord& b) {
    if (++asked == 1) {
      h.key_down(f.window(), tk::vbKeyReturn);
      h.key_down(f.window(), tk::vbKeySpace);
    }
    return support::answer(b, tk::vbNo);
  };
  h.key_down(f.window(), tk::vbKeyReturn);
  EXPECT_EQ(asked, 2) << "the question once, then the board's first box";
  EXPECT_TRUE(forms::form1().loaded());
}

TEST(Title, yes_plays_the_thirty_seven_opening_scenes_in_order_then_opens_the_board) {
  headless::Headless h;
  player(h, tk::vbYes);
  Form3& title = open_title();
  std::vector<std::string> played;
  std::vector<bool> blink_seen;
  // Takes the place of the handler that fails on any modal window. It runs once per scene, nested
  // inside the click on the label below, so title stays loaded throughout.
  h.on_modal = [&](tk::Window& w) {
    Form4& scene = *forms::form4().get();
    ASSERT_EQ(&w, &scene.window());
    EXPECT_EQ(headless::Headless::owner_of(w), &title.window());
    EXPECT_FALSE(scene.Label1.caption().empty()) << Module1::scene;
    played.push_back(Module1::scene);
    // The title below keeps blinking but takes no input.
    h.advance(500);
    // Each scene moves the clock by exactly one blink interval, so the label must differ between
    // the first scene and the second.
    blink_seen.push_back(title.Label1.visible());
    // Neither input may reach the title under the scene: the close box would otherwise unload it.
    h.click(title.window());
    h.close_box(title.window());
    EXPECT_TRUE(forms::form3().loaded());
    // Every third scene is closed by its close box: the story goes on all the same.
    if (played.size() % 3 == 0)
      h.close_box(w);
    else
      h.click(scene.Cmd);
  };
  // The question, all the scenes and the opening of the board happen before this call returns.
  h.click(title.Label1);

  std::vector<std::string> expected;
  for (int i = 1; i <= 37; ++i) expected.push_back("story" + std::to_string(i));
  EXPECT_EQ(played, expected);
  EXPECT_EQ(questions(h).size(), 1u);
  // Guards the two index reads below in case the story stopped early.
  ASSERT_GE(blink_seen.size(), 2u);
  EXPECT_NE(blink_seen[0], blink_seen[1]);
  EXPECT_FALSE(forms::form3().loaded());
  EXPECT_TRUE(forms::form1().loaded());
  EXPECT_FALSE(h.ended());
}

// Unlike a click, the close box asks nothing: the program ends with no box shown and no board
// opened.
TEST(Title, closing_the_title_window_ends_the_program) {
  headless::Headless h;
  player(h, tk::vbNo);
  h.close_box(open_title().window());
  EXPECT_FALSE(forms::form3().loaded());
  EXPECT_TRUE(h.ended());
  EXPECT_TRUE(h.boxes().empty());
}

TEST(Title, after_a_game_the_title_window_comes_back_afresh) {
  headless::Headless h;
  player(h, tk::vbNo);
  Form3& first = open_title();
  // Leaves the label hidden when the game starts, so that a blink state surviving into the next
  // title window would show up.
  h.advance(500);
  ASSERT_FALSE(first.Label1.visible());
  h.click_at(first.window(), 20, 200);
  ASSERT_TRUE(forms::form1().loaded());

  // The end of a game: the board closes and shows the title window.
  tk::Lifecycle::dispatch(nullptr, [] {
    forms::form1().unload();
    openings::show_title();
  });
  ASSERT_TRUE(forms::form3().loaded());
  Form3& again = *forms::form3().get();
  expect_initial_state(again);
  // One full interval after the reload hides the label again, so the new window's timer is running
  // from its own start.
  h.advance(500);
  EXPECT_FALSE(again.Label1.visible());

  h.click(again.window());
  // Two, because h keeps the boxes of both games.
  EXPECT_EQ(questions(h).size(), 2u);
  EXPECT_TRUE(forms::form1().loaded());
}

}  // namespace
