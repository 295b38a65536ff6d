/*
 * Checks how the board's window and controls are set up: sizes, places, fonts, colours and what is
 * drawn on the grid and palette strip. Most cases open a board and compare it with fixed tables or
 * with pixels worked out by position. Two cases look from inside the first message box, which
 * comes up while the board is still loading, to see the state before the first job is dealt.
 * Module1 outlives a board, so those cases put old values into it first to show that a load resets
 * them.
 */
#include "board_fixture.h"

namespace board_test {
namespace {

TEST(BoardWindow, outer_size_is_300_pixels_square_at_any_twips_per_pixel) {
  struct Row {
    std::string name;
    double tpp_x, tpp_y;
    std::int16_t want_x, want_y;  // twips per pixel as the window rounds them
    tk::Rect outer;               // what the binding makes of the twips
  };
  // Rounded, not truncated, before sizing: 15.6 counts as 16, 14.6 as 15.
  const std::vector<Row> rows{
      {"standard", 15, 15, 15, 15, {0, 0, 300, 300}},
      {"large fonts", 12, 12, 12, 12, {0, 0, 300, 300}},
      {"mixed", 15, 12, 15, 12, {0, 0, 300, 300}},
      {"uneven", 15.6, 14.6, 16, 15, {0, 0, 308, 308}},
  };
  // The size is 300 times the rounded twips, which the binding divides by the real ratio. For the
  // uneven row that is 4800 / 15.6 = 307.7 across and 4500 / 14.6 = 308.2 down, both 308 pixels.
  for (const Row& row : rows) {
    BoardFixture f;
    // Has to come before open, because the window takes its size from these values while it loads.
    f.h.set_twips_per_pixel(row.tpp_x, row.tpp_y);
    const Form1& b = f.open();
    EXPECT_EQ(headless::Headless::outer(b.window()), row.outer) << row.name;
    EXPECT_EQ(b.tpp_x, row.want_x) << row.name;
    EXPECT_EQ(b.tpp_y, row.want_y) << row.name;
  }
}

TEST(BoardWindow, has_its_frame_caption_and_background) {
  BoardFixture f;
  const Form1& b = f.open();
  const tk::WindowDesign& design = b.window().design();
  EXPECT_EQ(design.caption, "Pennavel");
  EXPECT_EQ(b.window().caption(), "Pennavel");
  EXPECT_EQ(design.frame, tk::Frame::single);
  EXPECT_TRUE(design.taskbar);
  EXPECT_EQ(design.start, tk::StartPos::owner_centre);
  EXPECT_EQ(design.background, tk::system_color(tk::SysColor::button_face));
  EXPECT_TRUE(b.window().shown());
}

TEST(BoardWindow, controls_stand_at_their_places) {
  BoardFixture f;
  const Form1& b = f.open();
  struct Row {
    // Points into the open board, so the rows must not outlive the fixture.
    const tk::Control* control;
    tk::Rect rect;
  };
  const std::vector<Row> rows{
      {&b.P_sc, {16, 4, 144, 32}},      {&b.P_Lv, {160, 4, 144, 32}},
      {&b.Panel, {16, 48, 162, 162}},   {&b.Label1, {192, 64, 96, 56}},
      {&b.S_color, {192, 112, 26, 26}}, {&b.Cmd, {192, 160, 96, 48}},
      {&b.Pal, {16, 224, 170, 26}},
  };
  for (const Row& row : rows) EXPECT_EQ(row.control->geometry(), row.rect) << row.control->name();

  // A one-pixel border round each drawing area.
  EXPECT_EQ(headless::retained(b.Panel).width(), 160);
  // 160 is five panels of 32 pixels, which is what the press and cross positions are reckoned
  // from; the control is 162 wide and high for the border.
  EXPECT_EQ(headless::retained(b.Panel).height(), 160);
  // Seven palette entries of 24 pixels make 168. Changing this would also break the column
  // arithmetic of a palette press.
  EXPECT_EQ(headless::retained(b.Pal).width(), 168);
  EXPECT_EQ(headless::retained(b.Pal).height(), 24);
  EXPECT_EQ(headless::retained(b.S_color).width(), 24);
  EXPECT_EQ(headless::retained(b.S_color).height(), 24);
}

TEST(BoardWindow, controls_have_their_looks) {
  BoardFixture f;
  const Form1& b = f.open();
  const tk::Color blue{0, 0, 255};
  EXPECT_EQ(b.P_sc.font(), (tk::Font{"Impact", 18, false}));
  EXPECT_EQ(b.P_Lv.font(), (tk::Font{"Impact", 18, false}));
  EXPECT_EQ(b.P_sc.fore_color(), blue);
  EXPECT_EQ(b.P_Lv.fore_color(), blue);
  // The last value is the bold flag, set here for the countdown but not for the score and level.
  EXPECT_EQ(b.Label1.font(), (tk::Font{"ＭＳ Ｐゴシック", 24, true}));
  EXPECT_EQ(b.Label1.fore_color(), blue);
  EXPECT_EQ(b.Panel.background(), white);
  EXPECT_EQ(b.Pal.background(), tk::system_color(tk::SysColor::window));
  EXPECT_EQ(b.S_color.background(), tk::system_color(tk::SysColor::window));
  // In milliseconds, so the countdown needs two ticks for each second it takes off.
  EXPECT_EQ(b.Timer1.interval(), 500);
}

// Seen from inside the first box, while the load is still running: the window
// is up, nothing of the job is on it yet, and the record is already reset.
TEST(BoardWindow, load_shows_an_empty_grid_with_fresh_captions_before_the_first_rule) {
  // Left over on purpose, as from an earlier game: were the load to skip its reset, the captions
  // and the values checked below would show these.
  Module1::score = 1234;
  Module1::jobs_done = 3;
  BoardFixture f;
  int seen = 0;
  f.inside_box = [&](const headless::BoxRecord&) {
    // The box opens before open has returned, so the board has to be fetched through the fixture.
    const Form1& b = f.board();
    ++seen;
    EXPECT_TRUE(b.window().shown());
    EXPECT_FALSE(b.Pal.visible());
    EXPECT_FALSE(b.S_color.visible());
    EXPECT_FALSE(b.Cmd.visible());
    EXPECT_FALSE(b.Timer1.enabled());
    EXPECT_EQ(b.Label1.caption(), "");
    EXPECT_EQ(b.phase, "");
    EXPECT_EQ(b.P_sc.caption(), "Score:0");
    EXPECT_EQ(b.P_Lv.caption(), "Level:1");
    EXPECT_EQ(grid_mismatch(b.Panel, [](int) { return white; }), "");
    EXPECT_TRUE(headless::retained(b.Panel).prints().empty());
  };
  const Form1& b = f.open();
  // Opening brings up exactly one box. Zero would mean that none of the expectations in the
  // handler had run.
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(Module1::score, 0);
  EXPECT_EQ(Module1::jobs_done, 0);
  EXPECT_EQ(b.P_sc.caption(), "Score:0");
  EXPECT_EQ(b.P_Lv.caption(), "Level:1");
}

TEST(BoardWindow, grid_shows_the_target_in_frames_with_white_gaps) {
  BoardFixture f;
  const Form1& b = f.open();
  EXPECT_EQ(
      grid_mismatch(
          b.Panel, [&](int i) { return palette[static_cast<std::size_t>(digit_at(b.target, i))]; }),
      "");
}

TEST(BoardWindow, palette_strip_shows_the_seven_colours_in_black_frames) {
  BoardFixture f;
  const Form1& b = f.open();
  const headless::Retained& strip = headless::retained(b.Pal);
  const tk::Color back = tk::system_color(tk::SysColor::window);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 168; ++x) {
      // Column within the entry. Pixels 0 and 23 are background, 1 and 22 the black frame, and 2
      // to 21 the colour. The outer ring is tested first, so (1, 0) is background although u is 1.
      // At (60, 10), u is 12 and 60 / 24 = 2, which is green.
      const int u = x % 24;
      const tk::Color want = u == 0 || u == 23 || y == 0 || y == 23 ? back
                             : u == 1 || u == 22 || y == 1 || y == 22
                                 ? black
                                 : palette[static_cast<std::size_t>(x / 24)];
      // Stops at the first wrong pixel; a shifted strip could otherwise report thousands of
      // failures.
      ASSERT_EQ(strip.pixel(x, y), want) << "(" << x << "," << y << ")";
    }
  }
}

// The ending unloads the board and the title shows it again in one handler.
TEST(BoardWindow, a_second_game_starts_afresh) {
  BoardFixture f;
  Form1& first = f.open();
  f.press_button();
  f.paint(0, 2);
  f.press_button();
  // Makes sure that the first game really leaves crosses behind, or finding none on the second
  // board would prove nothing.
  ASSERT_FALSE(headless::retained(first.Panel).prints().empty());
  Module1::score = 700;
  Module1::jobs_done = 2;

  bool checked = false;
  // Set after the first game's presses, so the first box it sees is the one the second board opens
  // while loading.
  f.inside_box = [&](const headless::BoxRecord&) {
    const Form1& b = f.board();
    checked = true;
    EXPECT_EQ(b.phase, "");
    EXPECT_EQ(b.P_sc.caption(), "Score:0");
    EXPECT_EQ(b.P_Lv.caption(), "Level:1");
    EXPECT_FALSE(b.Pal.visible());
    EXPECT_EQ(grid_mismatch(b.Panel, [](int) { return white; }), "");
    EXPECT_TRUE(headless::retained(b.Panel).prints().empty());
  };
  // Unload and show must stay in one handler, as this is the sequence under test: the old board
  // goes and the new one loads before control returns to the toolkit.
  tk::Lifecycle::dispatch(&first.window(), [] {
    forms::form1().unload();
    openings::show_board();
  });
  ASSERT_TRUE(checked);
  const Form1& second = f.board();
  // Compares addresses alone, to show that a new form was made. The first board has been unloaded,
  // so nothing should be read through first from here on.
  EXPECT_NE(&second, &first);
  EXPECT_EQ(second.phase, "memorize");
  EXPECT_EQ(second.Label1.caption(), "10");
  // For a moment no board was loaded, and that must not count as the end of the program.
  EXPECT_FALSE(f.h.ended());
}

}  // namespace
}  // namespace board_test
