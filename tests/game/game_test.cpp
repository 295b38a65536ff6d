// Whole games through the headless binding, from the title window back to it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/Module1.h"
#include "app/forms.h"
#include "board/Form1.h"
#include "payout/end_code.h"
#include "story/Form3.h"
#include "story/Form4.h"
#include "tests/support/headless_player.h"
#include "toolkit/headless/headless.h"

namespace {

using support::Painting;

// A player who sees only what is on screen: it reads the target off the
// board's pixels and answers every box and window as it comes.
class Game {
 public:
  // Both handlers are set before the program starts, so a box or modal window that comes during
  // start-up is answered too. They capture this, so a Game has to stay where it was built.
  Game() {
    h.on_box = [this](const headless::BoxRecord& r) {
      boxes.push_back(r.text);
      return support::answer(r);
    };
    h.on_modal = [this](tk::Window& w) { act(w); };
    forms::start();
  }

  Form1* board() const { return forms::form1().get(); }
  Form3* title() const { return forms::form3().get(); }

  // From the title window to the first memorize phase.
  void begin() {
    ASSERT_NE(title(), nullptr);
    h.click(title()->Label1);
    ASSERT_NE(board(), nullptr);
    ASSERT_EQ(board()->phase, "memorize");
  }

  // One job: memorize at once, paint what `choose` makes of the target,
  // judge at once, then let the check pause run out into the judgement.
  void play_job(const std::function<Painting(const Painting&)>& choose) {
    Form1& b = *board();
    // The target is read off the board first, while it is still on show for memorizing; `choose`
    // then turns it into the painting to be entered.
    support::play_job(h, b, choose(support::read_target(b)));
  }

  static Painting perfect(const Painting& t) { return t; }
  static Painting nothing(const Painting&) { return {}; }

  headless::Headless h;
  std::vector<std::string> boxes;
  std::vector<std::string> scenes;       // keys, in the order shown
  std::vector<std::string> scene_texts;  // what the dialogue window said
  int results_shown = 0;
  // Gets the count of results windows so far, the current one included, so the first call gets 1.
  // True closes the window by its close box, false by its button.
  std::function<bool(int shown)> close_results_by_box = [](int) { return false; };

 private:
  // Answers every modal window. A dialogue window is recorded before its button is clicked, since
  // the click may take the window and its text away; every other window with an ending button
  // counts as a results window.
  void act(tk::Window& w) {
    tk::Button* end = support::ending_button(w);
    // FAIL() also returns from act(), so the click below never goes through a null button.
    if (!end) FAIL() << "unexpected modal window";
    if (Form4* f = forms::form4().get(); f && &w == &f->window()) {
      scenes.push_back(Module1::scene);
      scene_texts.push_back(f->Label1.caption());
    } else if (close_results_by_box(++results_shown)) {
      // Returns at once, so that a window closed by its box does not get the button click as well.
      return h.close_box(w);
    }
    h.click(*end);
  }
};

// Joins the lines as the message boxes do, with a bare carriage return between them: {"a", "b"}
// gives "a\rb".
std::string lines(std::initializer_list<std::string> l) {
  std::string s;
  for (const auto& x : l) s += (s.empty() ? "" : "\r") + x;
  return s;
}

// The state after any ending: the board unloaded, the title loaded and on screen, and the program
// still running. The ASSERT leaves only this helper, not the test that called it.
void expect_title_back(Game& g) {
  EXPECT_EQ(g.board(), nullptr);
  ASSERT_NE(g.title(), nullptr);
  EXPECT_TRUE(g.title()->window().shown());
  EXPECT_FALSE(g.h.ended());
}

TEST(Game, a_perfect_game_earns_the_largest_score_and_ends_in_the_all_clear_scene) {
  Game g;
  g.begin();
  std::vector<std::string> scenes;  // the heroine's comment after every job but the last
  for (int level = 1; level <= Module1::jobs_per_game; ++level) {
    if (level < Module1::jobs_per_game) scenes.push_back("clear" + std::to_string(level));
    SCOPED_TRACE("level " + std::to_string(level));
    // A job judged as failed would have unloaded the board, and play_job() dereferences it without
    // a check.
    ASSERT_NE(g.board(), nullptr);
    EXPECT_EQ(g.board()->P_Lv.caption(), "Level:" + std::to_string(level));
    g.play_job(Game::perfect);
  }
  scenes.push_back("allclear");
  EXPECT_EQ(Module1::score, Module1::max_score);
  EXPECT_EQ(g.results_shown, Module1::jobs_per_game);
  EXPECT_EQ(g.scenes, scenes);
  // The praise is the last box of the whole game, so nothing may pop up after it.
  EXPECT_EQ(g.boxes.back(), lines({"よくやった。これでお前の担当の仕事は終わりだ。",
                                   "なかなか筋がいいじゃないか。"}));
  // The reference stays good because no scene is added to the vector after this point.
  const std::string& last = g.scene_texts.back();
  EXPECT_NE(last.find("最終あ～にんぐは：" + std::to_string(Module1::max_score) + "Pts.、"),
            std::string::npos)
      << last;
  EXPECT_NE(last.find("まじかるこーどは" + ps() + "です。"), std::string::npos) << last;
  expect_title_back(g);
}

TEST(Game, failing_the_first_job_shows_the_game_over_scenes_and_no_results) {
  Game g;
  g.begin();
  // An empty painting gets each of those panels wrong, and 7 crosses are over the 5 that still
  // pass.
  g.play_job(Game::nothing);  // every level-1 target has 7 coloured panels
  EXPECT_EQ(Module1::miss_count, 7);
  EXPECT_EQ(g.results_shown, 0);
  EXPECT_EQ(g.scenes, (std::vector<std::string>{"gameover1", "gameover2"}));
  EXPECT_EQ(Module1::score, 0);
  EXPECT_NE(g.scene_texts.back().find("あ～にんぐ：0 Pts."), std::string::npos);
  expect_title_back(g);
}

TEST(Game, failing_the_third_job_keeps_the_pay_of_the_first_two) {
  Game g;
  g.begin();
  g.play_job(Game::perfect);
  g.play_job(Game::perfect);
  g.play_job(Game::nothing);
  // A perfect job pays 320 times its level, so levels 1 and 2 give 960; the failed third adds
  // nothing and takes nothing away.
  EXPECT_EQ(Module1::score, 320 + 640);
  EXPECT_EQ(g.results_shown, 2);
  EXPECT_EQ(g.scenes.back(), "gameover2");
  EXPECT_NE(g.scene_texts.back().find("あ～にんぐ：960 Pts."), std::string::npos);
  expect_title_back(g);
}

// The close box refuses the pay: the job does not count as done, and the same level is dealt once
// more.
TEST(Game, closing_the_last_results_window_by_its_close_box_deals_the_last_level_again) {
  Game g;
  // True for one window only. The replayed job brings up the next count, so its results are closed
  // by the button and do pay.
  g.close_results_by_box = [](int shown) { return shown == Module1::jobs_per_game; };
  g.begin();
  for (int job = 0; job < Module1::jobs_per_game; ++job) g.play_job(Game::perfect);
  ASSERT_NE(g.board(), nullptr);
  EXPECT_EQ(Module1::jobs_done, Module1::last_job);
  // What is missing is exactly the last level's best pay, the pay per level times the number of
  // the last level.
  EXPECT_EQ(Module1::score,
            Module1::max_score - Module1::best_pay_per_level * Module1::jobs_per_game);
  EXPECT_EQ(g.board()->P_Lv.caption(), "Level:" + std::to_string(Module1::jobs_per_game));
  EXPECT_EQ(g.board()->phase, "memorize");
  g.play_job(Game::perfect);
  EXPECT_EQ(Module1::score, Module1::max_score);
  EXPECT_EQ(g.scenes.back(), "allclear");
  expect_title_back(g);
}

TEST(Game, a_passed_job_with_crosses_pays_less_and_goes_on) {
  Game g;
  g.begin();
  // Paints the first five blank panels with colour 1 and leaves the rest as in the target. That
  // makes five crosses, the most a job can have and still pass.
  g.play_job([](const Painting& t) {
    Painting p = t;
    for (int i = 0, wrong = 0; i < 25 && wrong < 5; ++i)
      if (p[static_cast<std::size_t>(i)] == 0) p[static_cast<std::size_t>(i)] = 1, ++wrong;
    return p;
  });
  EXPECT_EQ(Module1::miss_count, 5);
  // The parts add up to 80, the figure the next board must show in its score label; a perfect
  // first job would pay 320.
  EXPECT_EQ(Module1::score, 10 + 60 + 10);
  EXPECT_EQ(g.scenes, std::vector<std::string>{"clear1"});
  ASSERT_NE(g.board(), nullptr);
  EXPECT_EQ(g.board()->P_Lv.caption(), "Level:2");
  EXPECT_EQ(g.board()->P_sc.caption(), "Score:80");
}

TEST(Game, after_an_ending_a_new_game_starts_from_nothing) {
  Game g;
  g.begin();
  // One paid job first, so that score and jobs_done are no longer zero and the second begin() has
  // something to reset.
  g.play_job(Game::perfect);
  g.play_job(Game::nothing);
  expect_title_back(g);
  g.begin();
  EXPECT_EQ(Module1::score, 0);
  EXPECT_EQ(Module1::jobs_done, 0);
  EXPECT_EQ(g.board()->P_sc.caption(), "Score:0");
  EXPECT_EQ(g.board()->P_Lv.caption(), "Level:1");
}

TEST(Game, closing_the_title_window_after_a_game_ends_the_program) {
  Game g;
  g.begin();
  g.play_job(Game::nothing);
  expect_title_back(g);
  // With the board gone the title is the last form loaded, so closing it leaves none and the
  // program ends.
  g.h.close_box(g.title()->window());
  EXPECT_TRUE(g.h.ended());
  EXPECT_EQ(tk::Lifecycle::loaded_count(), 0);
}

TEST(Game, closing_the_board_during_a_job_ends_the_program) {
  Game g;
  g.begin();
  // Three seconds in, the board is still in its memorize phase with the timer running. Unlike a
  // lost game, closing it here does not lead back to the title.
  g.h.advance(3000);
  g.h.close_box(g.board()->window());
  EXPECT_TRUE(g.h.ended());
}

// The rows stand on both sides of the limit, 5 passing and 6 failing, and at both ends of the
// range, 0 and all 25 panels.
TEST(Verdict, texts_follow_the_count_of_crosses) {
  const struct {
    std::int16_t misses;
    std::string text;
  } rows[] = {
      {0, lines({"うむ。完璧だな。", "いいだろう。よし、報酬を払おう。"})},
      {5, lines({"「×」印は 5箇所か。", "いいだろう。よし、報酬を払おう。"})},
      {6, lines({"「×」印は 6箇所か。", "これはいかんな。残念ながら、お前はクビだ。"})},
      {25, lines({"「×」印は 25箇所か。", "これはいかんな。残念ながら、お前はクビだ。"})},
  };
  for (const auto& row : rows) EXPECT_EQ(Form1::verdict_text(row.misses), row.text) << row.misses;
}

TEST(Verdict, the_box_follows_the_check_pause_and_the_timer_stays_off) {
  Game g;
  g.begin();
  Form1& b = *g.board();
  // The first click ends memorizing and the second judges the still empty painting, which starts
  // the check pause.
  g.h.click(b.Cmd);
  g.h.click(b.Cmd);
  const auto before = g.boxes.size();
  // One millisecond short of the 2000 ms pause; the single millisecond further down must bring the
  // box.
  g.h.advance(1999);
  EXPECT_EQ(g.boxes.size(), before);
  // Starts as true, so the test also fails if no box ever looks at the timer.
  bool timer_on_in_box = true;
  // Takes the place of the handler set by Game, so it has to go on recording the texts itself. The
  // board is looked up anew for each box, as a later one may come when it is gone.
  g.h.on_box = [&](const headless::BoxRecord& r) {
    g.boxes.push_back(r.text);
    if (forms::form1().get()) timer_on_in_box = forms::form1()->Timer1.enabled();
    return tk::vbOK;
  };
  g.h.advance(1);
  // Guards the index below: boxes[before] is the first box after the pause only if one came.
  ASSERT_GT(g.boxes.size(), before);
  EXPECT_EQ(g.boxes[before], Form1::verdict_text(Module1::miss_count));
  EXPECT_FALSE(timer_on_in_box);
}

}  // namespace
