// The keyboard's rules on the board, beside the mouse's in input_test.cpp: a
// key is the same pick or paint as a press, at another place.
#include <array>
#include <string>

#include "board_fixture.h"

namespace board_test {
namespace {

using tk::vbKey0;

void keys(BoardFixture& f, const std::vector<std::int16_t>& codes, std::int16_t shift = 0) {
  for (const std::int16_t k : codes) f.h.key_down(f.board().window(), k, shift);
}

constexpr std::int16_t L = tk::vbKeyLeft, R = tk::vbKeyRight, U = tk::vbKeyUp, D = tk::vbKeyDown,
                       Ret = tk::vbKeyReturn, Sp = tk::vbKeySpace;

// The same job played twice from the same deal: once with the mouse on
// palette entry `colour` and panel `panel`, once with the keys of the row.
TEST(Keys, a_key_paints_and_picks_as_the_mouse_does_on_the_same_panel_and_colour) {
  struct Row {
    std::string name;
    std::vector<std::int16_t> keys;
    int colour;  // -1: no palette press
    int panel;   // -1: nothing painted
    int focus;   // the focus cell afterwards
    std::int16_t shift = 0;
  };
  const auto digit = [](int n) { return static_cast<std::int16_t>(vbKey0 + n); };
  const std::vector<Row> rows{
      {"Space on the first panel paints white", {Sp}, -1, 0, 0},
      {"7 picks yellow, Return paints", {digit(7), Ret}, 6, 0, 0},
      {"1 picks white", {digit(3), digit(1), Sp}, 0, 0, 0},
      {"two right, one down, 3 for green", {R, R, D, digit(3), Sp}, 2, 7, 7},
      {"the arrows stop at the right edge", {R, R, R, R, R, R, D, digit(2), Ret}, 1, 9, 9},
      {"and at the bottom and left edges", {D, D, D, D, D, D, L, digit(5), Ret}, 4, 20, 20},
      {"and at the top", {U, L, R, U, digit(4), Sp}, 3, 1, 1},
      {"the last corner", {R, R, R, R, D, D, D, D, digit(6), Sp}, 5, 24, 24},
      {"a digit alone picks without painting", {digit(6)}, 5, -1, 0},
      {"0, 8 and 9 pick nothing", {digit(0), digit(8), digit(9), Sp}, -1, 0, 0},
      {"with Alt nothing happens", {R, digit(2), Sp}, -1, -1, 0, tk::vbAltMask},
      {"with Ctrl nothing happens", {R, digit(2), Ret}, -1, -1, 0, tk::vbCtrlMask},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // One board at a time: the forms are the program's own, one of each.
    const Board want = [&] {
      BoardFixture by_mouse;
      by_mouse.open();
      by_mouse.press_button();
      by_mouse.choose(4);  // a colour in both, so that picking white shows
      by_mouse.press_panel(12);
      if (row.colour >= 0) by_mouse.choose(row.colour);
      if (row.panel >= 0) by_mouse.press_panel(row.panel);
      return look_at(by_mouse.board());
    }();

    BoardFixture by_keys;
    Form1& b = by_keys.open();
    by_keys.press_button();
    ASSERT_TRUE(b.Panel.has_focus()) << "the grid takes the focus when painting starts";
    by_keys.choose(4);
    by_keys.press_panel(12);
    by_keys.h.key_down(b.window(), vbKey0);  // a key the board ignores, before any move
    keys(by_keys, row.keys, row.shift);

    EXPECT_TRUE(look_at(b) == want);
    EXPECT_EQ(b.focus_cell, row.focus);
    EXPECT_EQ(b.Panel.focus_mark(), (tk::Rect{32 * (row.focus % 5), 32 * (row.focus / 5), 32, 32}));
    EXPECT_EQ(b.Panel.focus_part(), row.focus);
  }
}

TEST(Keys, every_paint_phase_starts_on_the_top_left_panel_with_the_focus_on_the_grid) {
  BoardFixture f;
  Form1& b = f.open();
  EXPECT_TRUE(b.Cmd.has_focus());
  f.press_button();
  keys(f, {R, D, D});
  EXPECT_EQ(b.focus_cell, 11);
  f.press_button();
  EXPECT_EQ(b.Panel.focus_mark(), tk::Rect{}) << "no mark once painting is over";
  f.deal_again();
  EXPECT_TRUE(b.Cmd.has_focus()) << "Return presses the memorize button again";
  f.h.key_down(b.window(), Ret);
  EXPECT_EQ(b.phase, "answer");
  EXPECT_TRUE(b.Panel.has_focus());
  EXPECT_EQ(b.focus_cell, 0);
  EXPECT_EQ(b.Panel.focus_mark(), (tk::Rect{0, 0, 32, 32}));
}

// Every key a player could try, through the binding (with the grid given
// the focus, as a click or Tab gives it) and straight to the handler; while
// memorizing Return and Space are the button's, tried on their own.
void key_everywhere(BoardFixture& f) {
  Form1& b = f.board();
  b.Panel.set_focus();
  std::vector<std::int16_t> all{L, R, U, D};
  if (b.phase != "memorize") all.insert(all.end(), {Ret, Sp});
  for (int n = 0; n <= 9; ++n) all.push_back(static_cast<std::int16_t>(vbKey0 + n));
  for (const std::int16_t k : all) {
    f.h.key_down(b.window(), k);
    b.Panel_KeyDown(k, 0);
  }
}

TEST(Keys, keys_outside_painting_change_nothing) {
  at_each_moment_outside_painting(
      [](BoardFixture& f) {
        keys(f, {R, static_cast<std::int16_t>(vbKey0 + 4), Sp});
      },
      [](BoardFixture& f) {
        const Board before = look_at(f.board());
        const std::int16_t cell = f.board().focus_cell;
        key_everywhere(f);
        EXPECT_TRUE(look_at(f.board()) == before);
        // While memorizing the arrows move over the picture, for readers.
        if (f.board().phase != "memorize") {
          EXPECT_EQ(f.board().focus_cell, cell);
        }
      });
}

// Where each panel is, as a reader names it, row by row: written out, so that
// a row read for a column shows.
const std::array<std::string, 25> places{
    "1行1列", "1行2列", "1行3列", "1行4列", "1行5列", "2行1列", "2行2列", "2行3列", "2行4列",
    "2行5列", "3行1列", "3行2列", "3行3列", "3行4列", "3行5列", "4行1列", "4行2列", "4行3列",
    "4行4列", "4行5列", "5行1列", "5行2列", "5行3列", "5行4列", "5行5列"};
const std::array<std::string, 7> colour_names{"白", "赤", "緑", "青", "水色", "マゼンタ", "黄"};

// The name of panel i showing palette colour k, crossed or not.
std::string heard_as(int i, int k, bool crossed = false) {
  return places[static_cast<std::size_t>(i)] + " " + colour_names[static_cast<std::size_t>(k)] +
         (crossed ? " ×" : "");
}

// A reader memorizes by moving over the picture: each arrow moves the focus
// (which readers say with the cell's name and colour), nothing is painted,
// and Return on the grid is 憶えた！, as it is on the focused button.
TEST(Keys, while_memorizing_the_arrows_walk_the_picture_and_return_memorizes) {
  BoardFixture f;
  Form1& b = f.open();
  const Board before = look_at(b);
  b.Panel.set_focus();  // by Tab
  EXPECT_EQ(b.Panel.focus_part(), 0);
  keys(f, {R, R, D, static_cast<std::int16_t>(vbKey0 + 3)});
  EXPECT_EQ(b.Panel.focus_part(), 7);
  EXPECT_TRUE(look_at(b) == before);
  f.ticks(4);
  keys(f, {Ret});
  EXPECT_EQ(b.phase, "answer");
  EXPECT_EQ(Module1::memo_left, 8);
  EXPECT_EQ(b.focus_cell, 0) << "painting starts on the top-left panel";
}

// What the board says in words at its moments, with the virtual clock: a few
// time warnings, the time-outs, and the crosses before the verdict.
TEST(Keys, readers_hear_the_time_left_the_time_outs_and_the_crosses) {
  BoardFixture f;
  Form1& b = f.open();
  const auto said = [&](std::size_t from) {
    std::vector<std::string> v;
    for (std::size_t i = from; i < f.h.told().size(); ++i)
      if (f.h.told()[i].what == tk::Told::announcement) v.push_back(f.h.told()[i].words);
    return v;
  };
  std::size_t from = f.h.told().size();
  f.ticks(9);
  EXPECT_EQ(said(from), std::vector<std::string>{}) << "six seconds left";
  f.ticks(1);
  EXPECT_EQ(said(from), std::vector<std::string>{"残り5秒"});
  f.ticks(10);  // the memorize time runs out and the paint box is answered
  EXPECT_EQ(said(from), (std::vector<std::string>{"残り5秒", "時間切れ"}));
  ASSERT_EQ(b.phase, "answer");
  from = f.h.told().size();
  f.ticks(40);
  EXPECT_EQ(said(from), (std::vector<std::string>{"残り10秒"}));
  f.ticks(10);
  EXPECT_EQ(said(from), (std::vector<std::string>{"残り10秒", "残り5秒"}));
  from = f.h.told().size();
  f.ticks(10);  // time out; the check box is answered; the crosses are printed
  std::string crosses;
  for (int i = 0; i < 25; ++i)
    if (digit_at(b.target, i) != 0)
      crosses += (crosses.empty() ? "×：" : "、") + places[static_cast<std::size_t>(i)];
  EXPECT_EQ(said(from),
            (std::vector<std::string>{"時間切れ", crosses.empty() ? "×なし" : crosses}));
  const auto verdict = std::find_if(f.h.boxes().begin(), f.h.boxes().end(), [](const auto& box) {
    return box.text.find("「×」印は") == 0 || box.text.find("うむ") == 0;
  });
  EXPECT_EQ(verdict, f.h.boxes().end()) << "the verdict comes after the crosses";
}

// What a reader is told: the colour a panel shows now, its cross, and the
// colour picked, whether by mouse or keys.
TEST(Keys, readers_hear_each_panel_change_and_the_picked_colour) {
  BoardFixture f;
  Form1& b = f.open();
  for (int i = 0; i < 25; ++i)
    EXPECT_EQ(b.Panel.part_names()[static_cast<std::size_t>(i)],
              heard_as(i, digit_at(b.target, i)));
  f.press_button();
  EXPECT_EQ(b.Panel.part_names()[6], "2行2列 白");
  const std::size_t told = f.h.told().size();
  keys(f, {R, D, static_cast<std::int16_t>(vbKey0 + 2), Sp});
  EXPECT_EQ(b.Panel.part_names()[6], "2行2列 赤");
  EXPECT_EQ(b.S_color.accessible_name(), "選んだ色：赤");
  EXPECT_EQ(b.Pal.selected_part(), 1);
  std::vector<std::string> heard;
  for (std::size_t i = told; i < f.h.told().size(); ++i) {
    const headless::ToldRecord& t = f.h.told()[i];
    heard.push_back(t.control + " " + std::to_string(t.part) + " " +
                    std::to_string(static_cast<int>(t.what)) + (t.words.empty() ? "" : " ") +
                    t.words);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"Panel 1 2", "Panel 6 2", "S_color -1 0", "Pal 0 1",
                                             "Pal 1 1", "作業画面 -1 3 赤", "Panel 6 0",
                                             "作業画面 -1 3 2行2列 赤"}));
  f.press_button();  // judged: the painting against the target, crosses named
  for (int i = 0; i < 25; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const int shown = i == 6 ? 1 : 0;
    EXPECT_EQ(b.Panel.part_names()[at], heard_as(i, shown, digit_at(b.target, i) != shown));
  }
}

}  // namespace
}  // namespace board_test
