/*
 * Sends mouse presses to the palette strip and the grid and checks the picked colour, the painted
 * panels and the pixels drawn for them. Presses count while the board is in its painting phase, so
 * a case opens the board and presses the button once before trying any. Tables of positions cover
 * the edges, where rounding and the bounds test disagree. The last test makes presses outside
 * painting and compares snapshots of the board.
 */
#include <cmath>

#include "board_fixture.h"

namespace board_test {
namespace {

std::vector<tk::Color> swatch_of(const tk::Color c) { return std::vector<tk::Color>(24 * 24, c); }

// Positions are rounded half to even before the division; bounds are tested
// on the unrounded position, both ends included.
TEST(Input, palette_press_picks_the_entry_of_its_24_pixel_column) {
  struct Row {
    float x, y;
    int picked;  // -1: ignored
  };
  // 22.5 rounds to 22 and stays in column 0, while 23.5 rounds to 24 and falls in column 1. 167.5
  // is ignored as it lies past 167, and -0.25 is ignored although it would round to 0. NaN fails
  // any bounds comparison, so it must be ignored too.
  const std::vector<Row> rows{
      {0, 0, 0},
      {167, 23, 6},
      {167.5f, 10, -1},
      {10, 23.5f, -1},
      {-0.25f, 10, -1},
      {10, -0.25f, -1},
      {23.5f, 10, 1},
      {22.5f, 10, 0},
      {71.5f, 10, 3},
      {143.5f, 10, 6},
      {47.4f, 10, 1},
      {std::nanf(""), 10, -1},
      {10, std::nanf(""), -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("X=" + std::to_string(row.x) + " Y=" + std::to_string(row.y));
    BoardFixture f;
    Form1& b = f.open();
    f.press_button();
    f.choose(4);  // so that an ignored press leaves a colour that is not white
    f.h.mouse_down(b.Pal, row.x, row.y);
    const int want = row.picked < 0 ? 4 : row.picked;
    EXPECT_EQ(b.cur_color, want);
    EXPECT_TRUE(pixels_of(b.S_color) == swatch_of(palette[static_cast<std::size_t>(want)]));
  }
}

TEST(Input, grid_press_paints_the_panel_of_its_32_pixel_square) {
  struct Row {
    float x, y;
    int panel;  // -1: ignored
  };
  // The same rounding with squares of 32: 95.5 becomes 96, column 3, and 64 is row 2, so panel 13.
  // Without the bounds test 159.5 would round to 160 and give a sixth column.
  const std::vector<Row> rows{
      {0, 0, 0},
      {31, 0, 0},
      {32, 0, 1},
      {30.5f, 0, 0},
      {31.5f, 0, 1},
      {0, 31.5f, 5},
      {159, 159, 24},
      {159.5f, 0, -1},
      {0, 159.5f, -1},
      {-0.5f, 0, -1},
      {95.5f, 64, 13},
      {80, 127.5f, 22},
      {std::nanf(""), 0, -1},
      {0, std::nanf(""), -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("X=" + std::to_string(row.x) + " Y=" + std::to_string(row.y));
    BoardFixture f;
    Form1& b = f.open();
    f.press_button();
    f.choose(5);
    const std::vector<tk::Color> before = pixels_of(b.Panel);
    f.h.mouse_down(b.Panel, row.x, row.y);
    for (int i = 0; i < 25; ++i) {
      // An ignored row has panel -1, which matches no i, so all 25 panels are then expected to
      // stay 0.
      const int want = i == row.panel ? 5 : 0;
      EXPECT_EQ(b.painted[static_cast<std::size_t>(i)], want) << "panel " << i;
    }
    if (row.panel < 0) {
      EXPECT_TRUE(pixels_of(b.Panel) == before);
    } else {
      EXPECT_EQ(grid_mismatch(b.Panel, [&](int i) { return i == row.panel ? palette[5] : white; }),
                "");
    }
  }
}

TEST(Input, the_last_of_two_paints_counts) {
  BoardFixture f;
  Form1& b = f.open();
  f.press_button();
  f.paint(7, 1);
  f.paint(7, 3);
  EXPECT_EQ(b.painted[7], 3);
  EXPECT_EQ(grid_mismatch(b.Panel, [](int i) { return i == 7 ? palette[3] : white; }), "");
}

// The colour picked in one job does not carry over into the next.
TEST(Input, painting_before_any_palette_press_paints_white) {
  BoardFixture f;
  Form1& b = f.open();
  f.press_button();
  EXPECT_TRUE(pixels_of(b.S_color) == swatch_of(white));
  // Leaves colour 1 picked when the job ends, so that a colour carried over would show on panel 3
  // in the next job.
  f.paint(3, 1);
  f.press_button();

  f.deal_again();
  f.press_button();
  EXPECT_EQ(b.painted, (std::array<std::int16_t, 25>{}));
  EXPECT_EQ(b.cur_color, 0);
  EXPECT_TRUE(pixels_of(b.S_color) == swatch_of(white));
  // Presses the panel without choosing a colour first, unlike paint, so the colour used is the one
  // the new job starts with.
  f.press_panel(3);
  EXPECT_EQ(b.painted[3], 0);
  EXPECT_EQ(grid_mismatch(b.Panel, [](int) { return white; }), "");
}

// Every press a player could try, through the binding and straight to the
// handlers (the binding drops presses on hidden or blocked controls first).
void press_everywhere(BoardFixture& f) {
  Form1& b = f.board();
  // The palette goes first and ends on yellow, 6, so if picks and paints both got through, the
  // panels would turn yellow.
  for (int k = 0; k < 7; ++k) {
    const float x = 24.0f * k + 12;
    f.h.mouse_down(b.Pal, x, 12);
    b.Pal_MouseDown(1, 0, x, 12);
  }
  for (int i = 0; i < 25; ++i) {
    // The middle of the panel, far from any rounding edge: panel 13 is pressed at (112, 80).
    const float x = 32.0f * (i % 5) + 16, y = 32.0f * (i / 5) + 16;
    f.h.mouse_down(b.Panel, x, y);
    b.Panel_MouseDown(1, 0, x, y);
  }
}

TEST(Input, presses_outside_painting_change_nothing) {
  at_each_moment_outside_painting([](BoardFixture& f) { f.paint(0, 3); },  // leaves blue picked
                                  [](BoardFixture& f) {
                                    // Taken anew at each moment, because the board looks different
                                    // from one phase to the next.
                                    const Board before = look_at(f.board());
                                    press_everywhere(f);
                                    EXPECT_TRUE(look_at(f.board()) == before);
                                  });
}

}  // namespace
}  // namespace board_test
