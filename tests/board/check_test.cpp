/*
 * Plays a board through memorizing and painting to the judgement and checks the crosses printed on
 * the grid. A case opens the board, presses the button to start painting, paints panels and
 * presses again to be judged. The crosses are read back in two ways, from the print records and
 * from the panel names given to screen readers, and their number is compared with
 * Module1::miss_count. Two cases look at the board from inside a message box, to fix what is on
 * show before the box closes.
 */
#include <set>

#include "board_fixture.h"

namespace board_test {
namespace {

// Inverts the print position: a print at (68, 36) gives row (36 - 4) / 32 = 1 and column (68 - 4)
// / 32 = 2, so panel 7. The integer division also accepts a print some pixels off, and the set
// hides a repeated one, so position and number are tested separately.
std::set<int> crossed_panels(const Form1& b) {
  std::set<int> panels;
  for (const headless::PrintRecord& p : headless::retained(b.Panel).prints())
    panels.insert(5 * ((p.at.y - 4) / 32) + (p.at.x - 4) / 32);
  return panels;
}

// The panels a screen reader hears crossed.
std::set<int> crossed_by_name(const Form1& b) {
  std::set<int> panels;
  for (int i = 0; i < 25; ++i)
    if (b.Panel.part_names()[static_cast<std::size_t>(i)].find("×") != std::string::npos)
      panels.insert(i);
  return panels;
}

TEST(Check, crosses_every_panel_painted_otherwise_than_the_target) {
  struct Row {
    std::string name;
    std::function<int(int target)> paint;  // colour for a panel, -1 to leave it
    std::function<bool(int target)> crossed;
  };
  // An unpainted panel counts as white, 0, so with nothing painted the crosses fall on the panels
  // whose target is not 0. Adding 1 modulo 7 never gives back the same colour; yellow, 6, wraps to
  // 0.
  const std::vector<Row> rows{
      {"exact copy", [](int t) { return t; }, [](int) { return false; }},
      {"nothing painted", [](int) { return -1; }, [](int t) { return t != 0; }},
      {"all wrong", [](int t) { return (t + 1) % 7; }, [](int) { return true; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BoardFixture f(42);
    Form1& b = f.open();
    f.press_button();
    // The expected set is worked out from the target actually dealt, so the rows do not depend on
    // which pattern the seed picks.
    std::set<int> want;
    for (int i = 0; i < 25; ++i) {
      const int t = digit_at(b.target, i);
      if (row.paint(t) >= 0) f.paint(i, row.paint(t));
      if (row.crossed(t)) want.insert(i);
    }
    f.press_button();
    EXPECT_EQ(crossed_panels(b), want);
    // A panel crossed twice would still make one entry in the set, but it would make this size too
    // large.
    EXPECT_EQ(headless::retained(b.Panel).prints().size(), want.size());
    EXPECT_EQ(Module1::miss_count, static_cast<std::int16_t>(want.size()));
  }
}

TEST(Check, a_cross_is_an_18_point_bold_black_times_sign_inside_its_panel) {
  BoardFixture f;
  Form1& b = f.open();
  f.press_button();
  for (int i = 0; i < 25; ++i) f.paint(i, (digit_at(b.target, i) + 1) % 7);
  // Taken before judging: prints are recorded apart from the pixels, so an opaque text background
  // would show as a difference from this copy.
  const std::vector<tk::Color> painting = pixels_of(b.Panel);
  f.press_button();

  const auto& prints = headless::retained(b.Panel).prints();
  ASSERT_EQ(prints.size(), 25u);
  for (int i = 0; i < 25; ++i) {
    // Indexing by i also requires the crosses to be printed in panel order. Panel 13, for example,
    // is the third row and fourth column, so its cross is at (100, 68).
    const headless::PrintRecord& p = prints[static_cast<std::size_t>(i)];
    EXPECT_EQ(p.at, (tk::Point{32 * (i % 5) + 4, 32 * (i / 5) + 4})) << i;
    EXPECT_EQ(p.text, "×") << i;
    EXPECT_EQ(p.font.points, 18) << i;
    EXPECT_TRUE(p.font.bold) << i;
    EXPECT_EQ(p.color, black) << i;
  }
  EXPECT_TRUE(pixels_of(b.Panel) == painting) << "a cross has no background box";
  EXPECT_EQ(Module1::miss_count, 25);
}

// The crosses come after the rule box is closed, and the pause after them.
TEST(Check, crosses_appear_once_the_rule_is_read) {
  BoardFixture f;
  Form1& b = f.open();
  f.press_button();
  // A grid holds at most 25 crosses, so 99 left over would mean the check rule's box never came
  // up.
  std::size_t during = 99;
  f.inside_box = [&](const headless::BoxRecord& box) {
    if (rule_of(box) == Rule::check) during = headless::retained(b.Panel).prints().size();
  };
  f.press_button();
  EXPECT_EQ(during, 0u);
  EXPECT_GT(headless::retained(b.Panel).prints().size(), 0u);
  EXPECT_TRUE(b.Timer1.enabled());
}

// The next job's rule is read over the old painting and its crosses; the new
// target replaces them only once the box is closed.
TEST(Check, next_deal_draws_its_target_over_the_old_board_after_its_rule) {
  BoardFixture f(5);
  Form1& b = f.open();
  f.press_button();
  for (int i = 0; i < 25; ++i) f.paint(i, i % 7);
  f.press_button();
  const std::vector<tk::Color> old_board = pixels_of(b.Panel);
  const std::set<int> old_crosses = crossed_panels(b);
  ASSERT_FALSE(old_crosses.empty());
  // The level shown is one more than jobs_done, so the coming deal has to show Level:2 while its
  // box is open.
  Module1::jobs_done = 1;

  // Expectations inside the handler prove nothing if it is not called. The ASSERT there leaves
  // just the lambda, before the count, so a wrong box also keeps seen from being 1.
  int seen = 0;
  f.inside_box = [&](const headless::BoxRecord& box) {
    ASSERT_EQ(rule_of(box), Rule::memorize);
    ++seen;
    EXPECT_TRUE(pixels_of(b.Panel) == old_board);
    EXPECT_EQ(crossed_panels(b), old_crosses);
    EXPECT_EQ(crossed_by_name(b), old_crosses);
    EXPECT_EQ(b.P_Lv.caption(), "Level:2");
    EXPECT_FALSE(b.Timer1.enabled());
  };
  f.deal_again();
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(headless::retained(b.Panel).prints().empty());
  EXPECT_EQ(
      grid_mismatch(
          b.Panel, [&](int i) { return palette[static_cast<std::size_t>(digit_at(b.target, i))]; }),
      "");
  EXPECT_EQ(b.phase, "memorize");
  EXPECT_EQ(b.Label1.caption(), "10");
  EXPECT_TRUE(b.Cmd.visible());
  EXPECT_EQ(b.Cmd.caption(), "憶えた！(&M)");
  // Readers hear the new board as it is shown: no cross of the last job's.
  EXPECT_EQ(crossed_by_name(b), std::set<int>{});
  // The next press brings up the paint rule's box, which the handler above would reject as not
  // being the memorize rule.
  f.inside_box = nullptr;
  f.press_button();
  EXPECT_EQ(crossed_by_name(b), std::set<int>{}) << "while painting";
}

}  // namespace
}  // namespace board_test
