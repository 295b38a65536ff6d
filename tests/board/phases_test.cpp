#include "board_fixture.h"

namespace board_test {
namespace {

// Ticks until the phase changes, the timer stops or the board goes (the
// judgement may end the game inside the tick that ends the check pause).
int ticks_in(BoardFixture& f, const std::string& phase) {
  int n = 0;
  while (f.board_loaded() && f.board().phase == phase && f.board().Timer1.enabled() && n < 1000) {
    f.ticks(1);
    ++n;
  }
  return n;
}

// Each phase is counted from the moment its box is closed, however long the
// player stayed in the box, and whatever half of a second the last phase was
// ended in.
TEST(Phases, memorize_paint_and_check_last_20_60_and_4_ticks) {
  struct Row {
    std::string name;
    std::int64_t linger_ms;                    // in each box
    bool memorize_by_button, paint_by_button;  // pressed after one tick
  };
  const std::vector<Row> rows{
      {"time-outs", 0, false, false},
      {"time-outs, slow reader", 7000, false, false},
      {"time-outs, very slow reader", 61000, false, false},
      {"memorize button, very slow reader", 61000, true, false},
      {"paint button, very slow reader", 61000, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BoardFixture f;
    f.inside_box = [&](const headless::BoxRecord&) { f.h.advance(row.linger_ms); };
    f.open();
    const auto end_phase = [&](const std::string& phase, bool by_button, int ticks) {
      if (by_button) {
        f.ticks(1);
        f.press_button();
      } else {
        EXPECT_EQ(ticks_in(f, phase), ticks);
      }
    };
    end_phase("memorize", row.memorize_by_button, 20);
    EXPECT_EQ(f.board().phase, "answer");
    end_phase("answer", row.paint_by_button, 60);
    EXPECT_EQ(f.board().phase, "check");
    EXPECT_EQ(f.h.boxes().size(), 3u);
    EXPECT_EQ(ticks_in(f, "check"), 4);
    ASSERT_GE(f.h.boxes().size(), 4u);
    EXPECT_EQ(rule_of(f.h.boxes()[3]), Rule::verdict);
    EXPECT_FALSE(f.timer_on_in_box[3]);
    EXPECT_EQ(Module1::memo_left, row.memorize_by_button ? 10 : 0);
    EXPECT_EQ(Module1::paint_left, row.paint_by_button ? 30 : 0);
  }
}

// The board's timer is off while the boss speaks, so no count runs meanwhile.
TEST(Phases, boss_explains_each_rule_in_an_ok_box_over_the_stopped_board) {
  BoardFixture f;
  std::vector<bool> timer_on;
  f.inside_box = [&](const headless::BoxRecord&) {
    timer_on.push_back(f.board().Timer1.enabled());
  };
  f.open();
  f.ticks(20);
  f.ticks(60);
  const std::vector<std::string> texts{
      "まずは、完成図を憶えてもらうぞ。\r"
      "１０秒間しか出ないから、しっかり憶えてくれ。\r"
      "１０秒経つ前に憶えたんなら、【憶えた！】を押してくれ。",
      "しっかり完成図は憶えたか？\r"
      "それじゃ、次は憶えたとおりに色を塗っていってくれ。\r"
      "制限時間は３０秒。そのあとに判定するからな。\r"
      "もし、３０秒経つ前に完成したのなら、【判定】ボタンを押してくれ。",
      "よし、お前の塗ったパネルと完成図のパネルをチェックするぞ。\r"
      "完成図と違う色のパネルがあったら、容赦なく「×」印をつけていく。\r"
      "「×」印が５つ以内なら報酬を払おう。\r"
      "６つ以上なら、直ちにクビだ。わかったな。",
  };
  ASSERT_EQ(f.h.boxes().size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const headless::BoxRecord& box = f.h.boxes()[i];
    EXPECT_EQ(box.text, texts[i]) << i;
    EXPECT_EQ(box.title, "親方のせりふ") << i;
    EXPECT_EQ(box.buttons, tk::Buttons::ok) << i;
    EXPECT_EQ(box.owner, "Pennavel") << i;
  }
  EXPECT_EQ(timer_on, std::vector<bool>(3, false));
}

// The first tick of each second only toggles; the label then counts down and
// never shows 0: the memorize time-out goes from 1 straight to the paint count.
TEST(Phases, memorize_label_holds_each_count_for_a_second_then_jumps_to_30) {
  BoardFixture f;
  Form1& b = f.open();
  EXPECT_EQ(b.Label1.caption(), "10");
  for (int tick = 1; tick <= 19; ++tick) {
    f.ticks(1);
    ASSERT_EQ(b.phase, "memorize") << "tick " << tick;
    ASSERT_EQ(b.Label1.caption(), std::to_string(10 - tick / 2)) << "tick " << tick;
  }
  std::string during_paint_rule;
  f.inside_box = [&](const headless::BoxRecord&) { during_paint_rule = b.Label1.caption(); };
  f.ticks(1);
  EXPECT_EQ(during_paint_rule, "30");
  EXPECT_EQ(b.phase, "answer");
  EXPECT_EQ(b.Label1.caption(), "30");
  EXPECT_EQ(Module1::memo_left, 0);
}

TEST(Phases, after_a_paint_time_out_the_label_keeps_1_until_the_verdict) {
  BoardFixture f;
  Form1& b = f.open();
  f.press_button();
  for (int tick = 1; tick <= 59; ++tick) {
    f.ticks(1);
    ASSERT_EQ(b.Label1.caption(), std::to_string(30 - tick / 2)) << "tick " << tick;
  }
  EXPECT_EQ(b.phase, "answer");
  f.ticks(1);
  EXPECT_EQ(b.phase, "check");
  EXPECT_EQ(Module1::paint_left, 0);
  EXPECT_EQ(b.Label1.caption(), "1");
  std::string in_verdict;
  f.inside_box = [&](const headless::BoxRecord& box) {
    if (rule_of(box) == Rule::verdict) in_verdict = f.board().Label1.caption();
  };
  f.ticks(3);
  EXPECT_EQ(b.Label1.caption(), "1");
  EXPECT_EQ(f.h.boxes().size(), 3u);
  f.ticks(1);
  EXPECT_EQ(in_verdict, "1");
}

// The seconds left when the player presses the button are what the record
// keeps; the first second counts as the full time.
TEST(Phases, time_left_recorded_when_the_button_ends_a_phase) {
  struct Row {
    std::string name;
    int ticks;  // before the press; -1: no press, the time runs out
    std::int16_t memo_left, paint_left;
  };
  const std::vector<Row> rows{
      {"at once", 0, 10, 30},        {"after one tick", 1, 10, 30},
      {"after two ticks", 2, 9, 29}, {"in the last second", 19, 1, 21},
      {"never", -1, 0, 0},
  };
  for (const Row& row : rows) {
    BoardFixture f;
    Form1& b = f.open();
    const auto end_phase = [&](int full) {
      if (row.ticks < 0) return f.ticks(full);
      f.ticks(row.ticks);
      f.press_button();
    };
    end_phase(20);
    EXPECT_EQ(Module1::memo_left, row.memo_left) << row.name;
    EXPECT_EQ(b.phase, "answer") << row.name;
    end_phase(60);
    EXPECT_EQ(Module1::paint_left, row.paint_left) << row.name;
    EXPECT_EQ(b.phase, "check") << row.name;
    EXPECT_EQ(b.Label1.caption(), std::to_string(row.ticks < 0 ? 1 : row.paint_left)) << row.name;
  }
}

TEST(Phases, controls_show_and_hide_with_the_phase) {
  BoardFixture f;
  Form1& b = f.open();
  struct Seen {
    bool cmd, pal, swatch;
    std::string caption;
  };
  const auto seen = [&] {
    return Seen{b.Cmd.visible(), b.Pal.visible(), b.S_color.visible(), b.Cmd.caption()};
  };
  const Seen memorize = seen();
  f.press_button();
  const Seen answer = seen();
  f.press_button();
  const Seen check = seen();

  EXPECT_TRUE(memorize.cmd);
  EXPECT_FALSE(memorize.pal || memorize.swatch);
  EXPECT_EQ(memorize.caption, "憶えた！(&M)");
  EXPECT_TRUE(answer.cmd && answer.pal && answer.swatch);
  EXPECT_EQ(answer.caption, "判定(&C)");
  EXPECT_FALSE(check.cmd || check.pal || check.swatch);
}

TEST(Phases, alt_keys_press_the_button_of_the_phase_only) {
  BoardFixture f;
  Form1& b = f.open();
  f.h.alt_key(b.window(), 'c');
  EXPECT_EQ(b.phase, "memorize");
  f.h.alt_key(b.window(), 'M');
  EXPECT_EQ(b.phase, "answer");
  EXPECT_EQ(Module1::memo_left, 10);
  f.h.alt_key(b.window(), 'm');
  EXPECT_EQ(b.phase, "answer");
  f.h.alt_key(b.window(), 'c');
  EXPECT_EQ(b.phase, "check");
  EXPECT_EQ(Module1::paint_left, 30);
}

TEST(Phases, button_does_nothing_during_the_check_pause) {
  BoardFixture f;
  Form1& b = f.open();
  f.press_button();
  f.press_button();
  f.ticks(1);
  b.Cmd_Click();  // the hidden button cannot be clicked; the handler must not act either
  EXPECT_EQ(b.phase, "check");
  EXPECT_EQ(f.h.boxes().size(), 3u);
  EXPECT_EQ(ticks_in(f, "check"), 3);
}

}  // namespace
}  // namespace board_test
