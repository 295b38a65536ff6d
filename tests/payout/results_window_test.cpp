/*
 * Checks the results window through the headless toolkit: the figures it prints, its layout and
 * frame, and what the button or the close box does to the game record. A test describes a finished
 * job as a Job, set_record copies it into Module1's shared fields, and open_results then shows
 * Form2, whose prints are read back by position. A Headless must exist before a window is opened,
 * and the record must be written before the form loads. The last test goes through
 * openings::show_results_modal instead and looks at the score and job count afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/Module1.h"
#include "app/forms.h"
#include "app/openings.h"
#include "payout/Form2.h"
#include "toolkit/headless/headless.h"

namespace {

// jobs_done counts the jobs finished before this one, so the level being paid is jobs_done + 1:
// {0, 30, 10, 0} is a perfect, quick job at level 1.
struct Job {
  std::int16_t miss_count, paint_left, memo_left, jobs_done;
  std::int32_t score = 0;
};

void set_record(const Job& j) {
  Module1::miss_count = j.miss_count;
  Module1::paint_left = j.paint_left;
  Module1::memo_left = j.memo_left;
  Module1::jobs_done = j.jobs_done;
  Module1::score = j.score;
}

// Loads the results window for a job and leaves it up, to be looked at.
Form2& open_results(const Job& j) {
  // Has to come before the show, because the form works out its figures from Module1.
  set_record(j);
  tk::Lifecycle::dispatch(nullptr, [] { forms::form2().show(); });
  return *forms::form2().get();
}

const std::vector<headless::PrintRecord>& prints(Form2& f) {
  return headless::retained(f.window()).prints();
}

// Exactly one print must start at the point. None, or two on top of each other, gives a text such
// as "<2 prints>", which matches no expected value and shows the count in the failure.
std::string text_at(Form2& f, int x, int y) {
  std::vector<std::string> found;
  for (const auto& p : prints(f))
    if (p.at == tk::Point{x, y}) found.push_back(p.text);
  return found.size() == 1 ? found[0] : "<" + std::to_string(found.size()) + " prints>";
}

// Labels and pay amounts are printed in this colour; percentages, seconds and the separator line
// are black.
const tk::Color light_blue{0, 0, 255};
const tk::Color black{0, 0, 0};

TEST(Results, pay_lines_and_total_follow_the_pay_rules) {
  // Per cent, completion pay, paint seconds, time pay, memorize seconds,
  // memorize pay, total.
  const std::vector<tk::Point> fields{{96, 48}, {160, 48}, {96, 72},  {160, 72},
                                      {96, 96}, {160, 96}, {160, 136}};
  struct Row {
    const char* name;
    Job job;
    std::vector<std::string> texts;
  };
  // Each row needs seven texts in the order of fields, since both are indexed together. Worked
  // through for one cross at level 3 with 17 and 6 left: 96%, 450 pts; 17 seconds pay 17 * 2 * 3 =
  // 102; memorizing took 10 - 6 = 4 seconds and pays 6 * 3 = 18; the total is 570.
  const std::vector<Row> rows{
      {"level 1, perfect and quick",
       {0, 30, 10, 0},
       {"100%", " 250 pts", " 30sec", "  60 pts", "  0sec", "  10 pts", " 320 pts"}},
      {"both countdowns ran out",
       {0, 0, 0, 0},
       {"100%", " 250 pts", "  0sec", "   0 pts", " 10sec", "   0 pts", " 250 pts"}},
      {"five crosses at level 5",
       {5, 0, 0, 4},
       {" 80%", "  50 pts", "  0sec", "   0 pts", " 10sec", "   0 pts", "  50 pts"}},
      {"largest total",
       {0, 30, 10, 4},
       {"100%", "1250 pts", " 30sec", " 300 pts", "  0sec", "  50 pts", "1600 pts"}},
      {"one cross at level 3",
       {1, 17, 6, 2},
       {" 96%", " 450 pts", " 17sec", " 102 pts", "  4sec", "  18 pts", " 570 pts"}},
      {"two crosses at level 2",
       {2, 5, 1, 1},
       {" 92%", " 200 pts", "  5sec", "  20 pts", "  9sec", "   2 pts", " 222 pts"}},
      {"three crosses at level 4",
       {3, 29, 3, 3},
       {" 88%", " 240 pts", " 29sec", " 232 pts", "  7sec", "  12 pts", " 484 pts"}},
      {"four crosses at level 1",
       {4, 1, 9, 0},
       {" 84%", "  30 pts", "  1sec", "   2 pts", "  1sec", "   9 pts", "  41 pts"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    headless::Headless h;
    Form2& f = open_results(r.job);
    for (std::size_t i = 0; i < fields.size(); ++i)
      EXPECT_EQ(text_at(f, fields[i].x, fields[i].y), r.texts[i]) << "field " << i;
    // Readers hear the same figures, without the padding that aligns them.
    std::vector<std::string> bare;
    // "  60 pts" becomes "60 pts". A text of spaces alone would make substr throw, but each
    // expected text holds a digit.
    for (const std::string& t : r.texts) bare.push_back(t.substr(t.find_first_not_of(' ')));
    EXPECT_EQ(f.window().accessible_description(),
              "報酬。完成度 " + bare[0] + "、" + bare[1] + "。残り時間 " + bare[2] + "、" +
                  bare[3] + "。早覚え " + bare[4] + "、" + bare[5] + "。合計 " + bare[6] + "。");
  }
}

TEST(Results, strnum_keeps_the_rightmost_n_characters) {
  struct Row {
    int a, n;
    const char* want;
  };
  // Short numbers are padded on the left and long ones lose their leading characters, a minus sign
  // included: -12 in 3 is "-12", but -123 in 3 is "123".
  const std::vector<Row> rows{
      {0, 3, "  0"},     {60, 4, "  60"}, {320, 4, " 320"}, {1600, 4, "1600"}, {100, 3, "100"},
      {12345, 3, "345"}, {-5, 3, " -5"},  {-12, 3, "-12"},  {-123, 3, "123"},  {7, 0, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(Form2::strnum(r.a, r.n), r.want) << r.a << " in " << r.n;
}

TEST(Results, page_prints_every_item_at_its_place_in_its_colour) {
  headless::Headless h;
  Form2& f = open_results({0, 30, 10, 0});
  struct Item {
    tk::Point at;
    const char* text;
    tk::Color color;
  };
  const std::vector<Item> want{
      {{96, 16}, "報酬", light_blue},      {{16, 48}, "完成度", light_blue},
      {{96, 48}, "100%", black},           {{160, 48}, " 250 pts", light_blue},
      {{16, 72}, "残り時間", light_blue},  {{96, 72}, " 30sec", black},
      {{160, 72}, "  60 pts", light_blue}, {{16, 96}, "早覚え", light_blue},
      {{96, 96}, "  0sec", black},         {{160, 96}, "  10 pts", light_blue},
      {{16, 136}, "合計", light_blue},     {{160, 136}, " 320 pts", light_blue},
  };
  const auto& got = prints(f);
  // Stops here on a different count, because the loop indexes both lists. Items are compared by
  // index, so the order of printing matters too.
  ASSERT_EQ(got.size(), want.size());
  const tk::Font gothic{"ＭＳ ゴシック", 12, true};
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].text);
    EXPECT_EQ(got[i].at, want[i].at);
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_EQ(got[i].color, want[i].color);
    EXPECT_EQ(got[i].font, gothic);
  }
}

TEST(Results, separator_is_one_black_line_from_8_to_231_on_row_120) {
  headless::Headless h;
  Form2& f = open_results({0, 30, 10, 0});
  const headless::Retained& img = headless::retained(f.window());
  const tk::Color face = h.system_color(tk::SysColor::button_face);
  ASSERT_EQ(img.width(), 256);
  ASSERT_EQ(img.height(), 240);
  std::vector<tk::Point> wrong;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const bool on_line = y == 120 && x >= 8 && x <= 231;
      if (img.pixel(x, y) != (on_line ? black : face)) wrong.push_back({x, y});
    }
  // wrong[0] is read only when the check fails, and then the list has an entry.
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " pixels wrong, first at " << wrong[0].x << ","
                             << wrong[0].y;
}

TEST(Results, window_is_a_256_by_240_dialog_with_its_button_in_place) {
  struct Row {
    const char* name;
    double tpp_x, tpp_y;
    tk::Rect outer;  // what the binding makes of the twips
  };
  // Twips per pixel are rounded before sizing: 15.6 counts as 16, 14.6 as 15.
  const std::vector<Row> rows{
      {"96 dpi", 15, 15, {0, 0, 256, 240}},
      {"120 dpi", 12, 12, {0, 0, 256, 240}},
      {"uneven", 15.6, 14.6, {0, 0, 263, 247}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    headless::Headless h;
    // Set before the window is opened, since its size in twips is worked out from these values.
    h.set_twips_per_pixel(r.tpp_x, r.tpp_y);
    Form2& f = open_results({0, 30, 10, 0});
    const tk::WindowDesign& s = f.window().design();
    EXPECT_EQ(f.window().caption(), "Pennavel");
    EXPECT_EQ(s.frame, tk::Frame::dialog);
    EXPECT_FALSE(s.taskbar);
    EXPECT_EQ(s.start, tk::StartPos::owner_centre);
    EXPECT_EQ(s.background, h.system_color(tk::SysColor::button_face));
    // For the uneven row, 256 * 16 = 4096 twips, and 4096 / 15.6 is about 262.6, giving 263; 240 *
    // 15 = 3600, and 3600 / 14.6 is about 246.6, giving 247. The button's place below stays the
    // same in every row.
    EXPECT_EQ(headless::Headless::outer(f.window()), r.outer);
    EXPECT_EQ(f.Cmd.geometry(), (tk::Rect{72, 168, 96, 40}));
    EXPECT_EQ(f.Cmd.font(), (tk::Font{"ＭＳ Ｐゴシック", 9, false}));
    EXPECT_EQ(f.window().controls().size(), 1u);
  }
}

TEST(Results, button_says_settle_after_the_last_job_and_next_before_it) {
  // The job on show is not counted yet, so the last one appears while jobs_done is still one short
  // of jobs_per_game.
  for (std::int16_t jobs_done = 0; jobs_done < Module1::jobs_per_game; ++jobs_done) {
    headless::Headless h;
    EXPECT_EQ(open_results({0, 30, 10, jobs_done}).Cmd.caption(),
              jobs_done == Module1::jobs_per_game - 1 ? "精算(&S)" : "次へ(&N)")
        << jobs_done;
  }
}

TEST(Results, only_the_button_pays_and_the_modal_show_returns_either_way) {
  enum class Act { button, close_box };
  struct Row {
    const char* name;
    std::vector<Act> showings;  // how the player leaves each showing in turn
    std::int32_t score;
    std::int16_t jobs_done;
  };
  // Level 3, perfect and quick: 960 pts, on top of 1000 from earlier jobs.
  const Job job{0, 30, 10, 2, 1000};
  // Level 3 pays 750 + 180 + 30 = 960, so a paid job ends at 1960. In the last row the close box
  // must leave the record alone, or the second showing would pay a different level or add to a
  // changed score.
  const std::vector<Row> rows{
      {"button pays the total and counts the job", {Act::button}, 1960, 3},
      {"close box pays nothing", {Act::close_box}, 1000, 2},
      {"closed, shown again and paid: paid once", {Act::close_box, Act::button}, 1960, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    headless::Headless h;
    set_record(job);
    Act act{};
    // Called while the modal show is waiting; without it nothing would end the showing. It reads
    // act by reference, so the loop below picks the way out before each showing.
    h.on_modal = [&](tk::Window& w) {
      // The click lands in the middle of the button, whose corner is at 72, 168 and whose size is
      // 96 by 40.
      if (act == Act::button)
        h.click_at(w, 72 + 48, 168 + 20);
      else
        h.close_box(w);
    };
    int returned = 0;
    tk::Lifecycle::dispatch(nullptr, [&] {
      for (const Act a : r.showings) {
        act = a;
        openings::show_results_modal();
        ++returned;
        // The form must be unloaded after either way out, so that the next showing loads it afresh
        // from the record.
        EXPECT_FALSE(forms::form2().loaded());
      }
    });
    EXPECT_EQ(returned, static_cast<int>(r.showings.size()));
    EXPECT_EQ(Module1::score, r.score);
    EXPECT_EQ(Module1::jobs_done, r.jobs_done);
    EXPECT_TRUE(h.shown_windows().empty());
  }
}

}  // namespace
