// The behaviour every binding must show, run once per binding through Driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/driver.h"
#include "toolkit/form.h"

namespace {

constexpr tk::Color black{0, 0, 0};
constexpr tk::Color white{255, 255, 255};

// What the probe forms did, in order.
std::vector<std::string> journal;

// A small form whose handlers the test supplies. N tells the forms apart.
template <int N>
class Probe : public tk::Form {
 public:
  static inline std::function<void(Probe&)> on_load, on_click, on_tick;
  static inline int loads = 0;
  static inline int alive = 0;  // objects, loaded or waiting to be destroyed

  Probe()
      : Form(design()),
        Cmd(window().add_button("Cmd")),
        Pic(window().add_picture("Pic")),
        Timer1(window().add_timer("Timer1")) {
    Cmd.on_click = [this] {
      if (on_click) on_click(*this);
    };
    Pic.on_mouse_down = [this](std::int16_t, std::int16_t, float x, float y) {
      journal.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    };
    Pic.on_key_down = [](std::int16_t key, std::int16_t) {
      journal.push_back("pic key " + std::to_string(key));
    };
    window().on_key_down = [](std::int16_t key, std::int16_t) {
      journal.push_back("window key " + std::to_string(key));
    };
    Timer1.on_tick = [this] {
      ++ticks;
      if (on_tick) on_tick(*this);
    };
    ++alive;
  }
  ~Probe() override { --alive; }
  void Form_Load() override {
    ++loads;
    window().set_outer_size_twips(200 * 15, 150 * 15);
    Cmd.move(120, 10, 60, 30);
    Pic.set_border(tk::Border::flat);
    Pic.set_background(white);
    Pic.move(10, 10, 42, 42);
    Pic.clear();
    if (on_load) on_load(*this);
  }
  using Form::Show;
  using Form::Unload;

  tk::Button& Cmd;
  tk::Picture& Pic;
  tk::Timer& Timer1;
  int ticks = 0;
  int state = 0;  // for telling a fresh object from an old one

 private:
  static tk::WindowDesign design() {
    tk::WindowDesign s;
    s.caption = "probe " + std::to_string(N);
    s.background = white;
    return s;
  }
};

using A = Probe<1>;
using B = Probe<2>;
using C = Probe<3>;

class Contract : public ::testing::Test {
 protected:
  void SetUp() override {
    journal.clear();
    reset<A>();
    reset<B>();
    reset<C>();
    driver = make_driver();
  }
  void TearDown() override { driver.reset(); }
  template <class F>
  static void reset() {
    F::on_load = F::on_click = F::on_tick = nullptr;
    F::loads = 0;
  }
  // Test code acting as the program's start-up: one outermost event.
  static void run(const std::function<void()>& fn) { tk::Lifecycle::dispatch(nullptr, fn); }

  std::unique_ptr<Driver> driver;
  tk::Slot<A> a;
  tk::Slot<B> b;
  tk::Slot<C> c;
};

TEST_F(Contract, show_loads_once_and_reload_gives_a_fresh_object) {
  run([&] { a.show(); });
  ASSERT_TRUE(a.loaded());
  EXPECT_TRUE(driver->on_screen(a->window()));
  EXPECT_EQ(A::loads, 1);
  a->state = 42;
  run([&] { a.show(); });  // shown again while loaded: no second load
  EXPECT_EQ(A::loads, 1);
  EXPECT_EQ(a->state, 42);

  run([&] {
    a.unload();
    a.show();
  });
  ASSERT_TRUE(a.loaded());
  EXPECT_EQ(A::loads, 2);
  EXPECT_EQ(a->state, 0);
  EXPECT_FALSE(driver->ended());
}

TEST_F(Contract, modal_windows_nest_two_deep_and_return_in_order) {
  A::on_click = [&](A&) {
    journal.push_back("A opens B");
    b.show_modal();
    journal.push_back("A resumes");
  };
  B::on_click = [&](B& self) {
    journal.push_back("B opens C");
    tk::MsgBox("from B", tk::Buttons::ok, "t");
    c.show_modal();
    journal.push_back("B resumes");
    self.Unload();
  };
  C::on_click = [&](C& self) {
    tk::MsgBox("from C", tk::Buttons::ok, "t");
    journal.push_back("C closes");
    self.Unload();
  };
  // Every new window and box belongs to the innermost running handler's
  // window, not to the one at the bottom of the stack.
  driver->answer = [&](const std::string& text) {
    journal.push_back(text + " owned by " + driver->owner_caption(nullptr));
    return tk::vbOK;
  };
  driver->act = [&](tk::Window& w) {
    if (b.loaded() && &w == &b->window()) {
      journal.push_back("B owned by " + driver->owner_caption(&w));
      driver->click(b->Cmd);
    } else if (c.loaded() && &w == &c->window()) {
      journal.push_back("C owned by " + driver->owner_caption(&w));
      driver->click(c->Cmd);
    }
  };
  run([&] { a.show(); });
  driver->click(a->Cmd);
  EXPECT_EQ(journal, (std::vector<std::string>{"A opens B", "B owned by probe 1", "B opens C",
                                               "from B owned by probe 2", "C owned by probe 2",
                                               "from C owned by probe 3", "C closes", "B resumes",
                                               "A resumes"}));
  EXPECT_FALSE(b.loaded());
  EXPECT_FALSE(c.loaded());
  EXPECT_TRUE(a.loaded());
  EXPECT_FALSE(driver->ended());
}

// A handler that shows one modal window after another (the opening story
// plays 37 scenes inside one click) leaves no window behind it: each goes as
// soon as its show returns, closed by its button or by its close box.
TEST_F(Contract, a_modal_window_is_destroyed_as_soon_as_its_show_returns) {
  std::vector<int> alive_after;
  A::on_click = [&](A&) {
    for (int i = 0; i < 4; ++i) {
      b.show_modal();
      alive_after.push_back(B::alive);
    }
  };
  B::on_click = [](B& self) { self.Unload(); };
  int shown = 0;
  driver->act = [&](tk::Window& w) {
    if (!b.loaded() || &w != &b->window()) return;
    if (shown++ % 2 == 0)
      driver->click(b->Cmd);
    else
      driver->close_box(w);
  };
  run([&] { a.show(); });
  driver->click(a->Cmd);
  EXPECT_EQ(alive_after, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(B::loads, 4);
  EXPECT_EQ(A::alive, 1);
}

TEST_F(Contract, a_window_under_a_modal_one_takes_no_input) {
  A::on_click = [&](A&) { journal.push_back("A clicked"); };
  B::on_click = [&](B& self) { self.Unload(); };
  int acts = 0;
  driver->act = [&](tk::Window&) {
    if (++acts == 1) {
      driver->click(a->Cmd);           // blocked
      driver->close_box(a->window());  // blocked
      driver->mouse_down(a->Pic, 5, 5);
    } else {
      driver->click(b->Cmd);
    }
  };
  run([&] {
    a.show();
    b.show_modal();
  });
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(a.loaded());
  EXPECT_FALSE(b.loaded());
}

TEST_F(Contract, unloading_itself_in_its_own_tick_then_showing_another_form_is_safe) {
  A::on_load = [](A& self) {
    self.Timer1.set_interval(50);
    self.Timer1.set_enabled(true);
  };
  A::on_tick = [&](A& self) {
    self.Unload();
    self.state = 7;  // the object must still be alive here
    b.show();
    journal.push_back("tick done");
  };
  run([&] { a.show(); });
  driver->wait(200);
  EXPECT_EQ(journal, std::vector<std::string>{"tick done"});
  EXPECT_FALSE(a.loaded());
  ASSERT_TRUE(b.loaded());
  EXPECT_TRUE(driver->on_screen(b->window()));
  EXPECT_FALSE(driver->ended());
  driver->wait(50);
  EXPECT_TRUE(b.loaded());
  // Gone once its handler has returned: the board goes so at every game's end.
  EXPECT_EQ(A::alive, 0) << "an unloaded form left alive after its handler returned";
}

TEST_F(Contract, the_program_ends_when_the_last_window_is_closed) {
  run([&] { a.show(); });
  A::on_click = [&](A& self) {
    self.Unload();
    b.show();
  };
  driver->click(a->Cmd);  // unload-then-show inside one handler: goes on
  EXPECT_FALSE(driver->ended());
  ASSERT_TRUE(b.loaded());
  driver->close_box(b->window());
  EXPECT_FALSE(b.loaded());
  EXPECT_TRUE(driver->ended());
}

TEST_F(Contract, closing_one_of_two_windows_does_not_end_the_program) {
  run([&] {
    a.show();
    b.show();
  });
  driver->close_box(a->window());
  EXPECT_FALSE(a.loaded());
  EXPECT_FALSE(driver->ended());
}

// Timers: the assertions hold on a loaded machine, where a tick may come late
// but never early, and a wait may last longer than asked.
constexpr int slack_ms = 1;  // clock granularity between the binding and the driver

TEST_F(Contract, a_disabled_timer_never_ticks) {
  A::on_click = [&](A& self) {
    self.Timer1.set_interval(20);
    self.Timer1.set_enabled(true);
    // Let the tick fall due while this handler still runs, then disable.
    driver->stall(60);
    self.Timer1.set_enabled(false);
  };
  run([&] { a.show(); });
  driver->click(a->Cmd);
  driver->wait(150);
  EXPECT_EQ(a->ticks, 0);
}

TEST_F(Contract, enabling_a_timer_starts_a_fresh_interval) {
  std::vector<double> ticks_at;
  A::on_tick = [&](A&) { ticks_at.push_back(driver->now_ms()); };
  run([&] { a.show(); });
  a->Timer1.set_interval(300);
  a->Timer1.set_enabled(true);
  driver->wait(200);
  a->Timer1.set_enabled(false);
  const double enabled_at = driver->now_ms();
  a->Timer1.set_enabled(true);
  ASSERT_TRUE(driver->wait_until([&] { return a->ticks >= 1; }, 5000));
  // The old interval would have ended 100 ms or less after the new start.
  EXPECT_GE(ticks_at[0] - enabled_at, 300 - slack_ms);
}

// Enabling a timer that is already on changes nothing: restarted, it would
// stretch the second under way.
TEST_F(Contract, enabling_an_enabled_timer_does_not_restart_it) {
  run([&] { a.show(); });
  a->Timer1.set_interval(300);
  a->Timer1.set_enabled(true);
  const double enabled_at = driver->now_ms();
  // Enabled again every 50 ms: restarted each time, it would never tick.
  while (a->ticks == 0 && driver->now_ms() - enabled_at < 1500) {
    driver->wait(50);
    a->Timer1.set_enabled(true);
  }
  EXPECT_GE(a->ticks, 1) << "no tick in " << driver->now_ms() - enabled_at << " ms";
}

// A new interval starts counting at once, whether the timer was on or not.
TEST_F(Contract, a_new_interval_on_a_running_timer_starts_afresh) {
  std::vector<double> ticks_at;
  A::on_tick = [&](A&) { ticks_at.push_back(driver->now_ms()); };
  run([&] { a.show(); });
  a->Timer1.set_interval(200);
  a->Timer1.set_enabled(true);
  driver->wait(150);
  a->Timer1.set_interval(300);
  const double set_at = driver->now_ms();
  ticks_at.clear();  // a loaded machine may have let the old interval end
  ASSERT_TRUE(driver->wait_until([&] { return !ticks_at.empty(); }, 5000));
  EXPECT_GE(ticks_at[0] - set_at, 300 - slack_ms);
}

TEST_F(Contract, a_timer_is_not_reentered_while_its_handler_waits_in_a_box) {
  constexpr int interval = 50;
  std::vector<double> ticks_at;
  double closed_at = 0;
  int ticks_while_up = -1;
  A::on_load = [](A& self) {
    self.Timer1.set_interval(interval);
    self.Timer1.set_enabled(true);
  };
  A::on_tick = [&](A& self) {
    ticks_at.push_back(driver->now_ms());
    if (self.ticks == 1) {
      tk::MsgBox("wait", tk::Buttons::ok, "t");
      closed_at = driver->now_ms();
    }
  };
  driver->answer = [&](const std::string&) {
    driver->wait(6 * interval + interval / 2);  // off the timer's beat
    ticks_while_up = a->ticks;
    return tk::vbOK;
  };
  run([&] { a.show(); });
  ASSERT_TRUE(driver->wait_until([&] { return a->ticks >= 4; }, 5000));
  const double until = driver->now_ms();
  EXPECT_EQ(ticks_while_up, 1);
  ASSERT_GT(closed_at, 0);
  // The first tick after the box waits a whole interval...
  EXPECT_GE(ticks_at[1] - closed_at, interval - slack_ms);
  // ...and the missed ones are not made up: no more ticks than whole
  // intervals since the box closed.
  EXPECT_LE(a->ticks - 1, static_cast<int>((until - closed_at + slack_ms) / interval));
}

TEST_F(Contract, message_boxes_return_the_answer_and_other_timers_go_on) {
  B::on_load = [](B& self) {
    self.Timer1.set_interval(50);
    self.Timer1.set_enabled(true);
  };
  int yes = 0, no = 0, ok = 0;
  bool ticked_during_box = false;
  driver->answer = [&](const std::string& text) {
    if (text == "ok") return tk::vbOK;
    const int before = b->ticks;
    ticked_during_box = driver->wait_until([&] { return b->ticks >= before + 3; }, 5000);
    return text == "yes?" ? tk::vbYes : tk::vbNo;
  };
  run([&] {
    b.show();
    yes = tk::MsgBox("yes?", tk::Buttons::yes_no, "title");
    no = tk::MsgBox("no?", tk::Buttons::yes_no, "title");
    ok = tk::MsgBox("ok", tk::Buttons::ok, "title");
  });
  EXPECT_EQ(yes, tk::vbYes);
  EXPECT_EQ(no, tk::vbNo);
  EXPECT_EQ(ok, tk::vbOK);
  EXPECT_TRUE(ticked_during_box);
}

// ---- drawing ---------------------------------------------------------------

class Drawing : public Contract {
 protected:
  void SetUp() override {
    Contract::SetUp();
    run([&] { a.show(); });
  }
  tk::Color at(int x, int y) { return driver->pixel(a->Pic, x, y); }
  int count(tk::Color c) {
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) n += at(x, y) == c;
    return n;
  }
};

TEST_F(Drawing, drawing_area_is_inside_the_border) {
  EXPECT_EQ(a->Pic.draw_width(), 40);
  EXPECT_EQ(a->Pic.draw_height(), 40);
}

TEST_F(Drawing, box_outline_includes_both_corners_and_nothing_more) {
  a->Pic.box({2, 2}, {29, 29}, black);
  for (auto [x, y] :
       std::vector<std::pair<int, int>>{{2, 2}, {29, 2}, {2, 29}, {29, 29}, {15, 2}, {2, 15}})
    EXPECT_EQ(at(x, y), black) << x << "," << y;
  for (auto [x, y] :
       std::vector<std::pair<int, int>>{{1, 1}, {30, 30}, {3, 3}, {28, 28}, {30, 2}, {2, 30}})
    EXPECT_EQ(at(x, y), white) << x << "," << y;
  EXPECT_EQ(count(black), 4 * 27);
}

TEST_F(Drawing, filled_box_with_relative_corner_covers_28_by_28) {
  const tk::Color red{255, 0, 0};
  a->Pic.fill_box({2, 2}, {27, 27}, red, tk::Corner::relative);
  EXPECT_EQ(count(red), 28 * 28);
  EXPECT_EQ(at(2, 2), red);
  EXPECT_EQ(at(29, 29), red);
  EXPECT_EQ(at(30, 29), white);
  EXPECT_EQ(at(1, 2), white);
}

TEST_F(Drawing, filled_box_corners_may_come_in_any_order) {
  const tk::Color blue{0, 0, 255};
  a->Pic.fill_box({9, 9}, {5, 5}, blue);
  EXPECT_EQ(count(blue), 25);
}

TEST_F(Drawing, lines_include_both_ends) {
  a->Pic.line({3, 5}, {12, 5}, black);
  a->Pic.line({20, 3}, {20, 30}, black);
  EXPECT_EQ(at(3, 5), black);
  EXPECT_EQ(at(12, 5), black);
  EXPECT_EQ(at(13, 5), white);
  EXPECT_EQ(at(2, 5), white);
  EXPECT_EQ(at(20, 3), black);
  EXPECT_EQ(at(20, 30), black);
  EXPECT_EQ(count(black), 10 + 28);
}

TEST_F(Drawing, text_is_placed_by_its_top_left_corner) {
  const tk::Color ink{0, 0, 0};
  a->Pic.set_current(4, 4);
  a->Pic.set_fore_color(ink);
  a->Pic.set_font_size(18);
  a->Pic.set_bold(true);
  a->Pic.print("×");
  const tk::Rect r = driver->ink(a->Pic, ink);
  EXPECT_GE(r.left, 4);
  EXPECT_GE(r.top, 4);
  EXPECT_LE(r.left, 12);
  EXPECT_LE(r.top, 14);
  EXPECT_GT(r.width, 0);
  EXPECT_EQ(at(0, 0), white);  // no background box around the text
  EXPECT_EQ(at(3, 3), white);
}

TEST_F(Drawing, drawings_survive_hiding_and_showing) {
  const tk::Color green{0, 255, 0};
  a->Pic.fill_box({0, 0}, {9, 9}, green);
  a->Pic.set_visible(false);
  driver->wait(20);
  a->Pic.fill_box({10, 10}, {19, 19}, green);  // drawn while hidden
  a->Pic.set_visible(true);
  driver->wait(20);
  EXPECT_EQ(count(green), 200);
}

TEST_F(Drawing, clear_restores_the_background) {
  a->Pic.fill_box({0, 0}, {39, 39}, black);
  a->Pic.clear();
  EXPECT_EQ(count(white), 1600);
}

TEST_F(Drawing, mouse_down_positions_are_pixels_of_the_drawing_area) {
  driver->mouse_down(a->Pic, 7, 9);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0], "down " + std::to_string(7.0f) + "," + std::to_string(9.0f));
}

// Text printed on a window stays readable until a filled box covers its
// top-left corner (the corners of the box included, in any order) or the
// window is cleared; a box over the rest of it leaves it.
TEST_F(Contract, printed_texts_last_until_a_filled_box_covers_their_corner) {
  run([&] { a.show(); });
  tk::Window& w = a->window();
  for (const auto& [x, text] : std::vector<std::pair<int, std::string>>{
           {10, "one"}, {60, "two"}, {100, "three"}, {140, "four"}}) {
    w.set_current(x, 60);
    w.print(text);
  }
  const tk::Color red{255, 0, 0};
  w.fill_box({0, 0}, {10, 60}, red);      // "one"'s corner at its own corner
  w.fill_box({61, 61}, {99, 90}, red);    // under "two", a pixel short of its corner
  w.fill_box({120, 70}, {100, 60}, red);  // "three", corners given the other way round
  w.fill_box({141, 50}, {180, 70}, red);  // across "four", a pixel right of its corner
  EXPECT_EQ(driver->printed(w), (std::vector<std::string>{"two", "four"}));
  w.clear();
  EXPECT_TRUE(driver->printed(w).empty());
}

// Each side of the outer size goes to the nearest pixel, at the 15 twips per
// pixel both bindings report.
TEST_F(Contract, the_outer_size_in_twips_is_rounded_to_the_nearest_pixel) {
  run([&] { a.show(); });
  ASSERT_EQ(tk::twips_per_pixel_x(), 15);
  ASSERT_EQ(tk::twips_per_pixel_y(), 15);
  struct Case {
    int twips_w, twips_h, width, height;
  };
  for (const Case& c :
       {Case{3006, 2259, 200, 151}, Case{3009, 2256, 201, 150}, Case{4500, 1500, 300, 100}}) {
    run([&] { a->window().set_outer_size_twips(c.twips_w, c.twips_h); });
    const tk::Rect r = driver->outer_size(a->window());
    EXPECT_EQ(std::make_pair(r.width, r.height), std::make_pair(c.width, c.height))
        << c.twips_w << " x " << c.twips_h << " twips";
  }
}

// ---- keys ------------------------------------------------------------------

// A window with no focused control takes its keys itself (the title window
// starts on Return); a picture area given the focus takes them from then on.
TEST_F(Contract, keys_go_to_the_window_until_a_picture_area_takes_the_focus) {
  A::on_load = [](A& f) { f.Cmd.set_visible(false); };  // it would take the focus
  run([&] { a.show(); });
  driver->wait(20);
  driver->key(a->window(), tk::vbKeyReturn);
  run([&] { a->Pic.set_focus(); });
  driver->wait(20);
  for (const std::int16_t k :
       {tk::vbKeyLeft, tk::vbKeyUp, tk::vbKeyRight, tk::vbKeyDown,
        static_cast<std::int16_t>(tk::vbKey0 + 7), tk::vbKeySpace, tk::vbKeyReturn})
    driver->key(a->window(), k);
  EXPECT_TRUE(a->Pic.has_focus());
  EXPECT_EQ(journal,
            (std::vector<std::string>{"window key 13", "pic key 37", "pic key 38", "pic key 39",
                                      "pic key 40", "pic key 55", "pic key 32", "pic key 13"}));
}

// Every button can be pressed from the keyboard, as a message box's can:
// Return and Space press the focused one. Other keys go nowhere, arrows
// included: the focus stays on the button (the board's grid, which has taken
// the focus before, must not take it from 憶えた！), and a window's own keys
// are for a window where no control has the focus.
TEST_F(Contract, return_and_space_press_the_focused_button_and_other_keys_reach_no_handler) {
  A::on_click = [](A&) { journal.push_back("click"); };
  run([&] { a.show(); });
  driver->wait(20);
  ASSERT_TRUE(a->Cmd.has_focus()) << "the window's first button takes the focus when shown";
  run([&] {
    a->Pic.set_focus();
    a->Cmd.set_focus();
  });
  driver->wait(20);
  for (const std::int16_t k :
       {tk::vbKeyReturn, tk::vbKeySpace, static_cast<std::int16_t>(tk::vbKey0 + 7), tk::vbKeyRight,
        tk::vbKeyDown, tk::vbKeyLeft, tk::vbKeyUp, tk::vbKeyReturn})
    driver->key(a->window(), k);
  EXPECT_EQ(journal, (std::vector<std::string>{"click", "click", "click"}));
  EXPECT_TRUE(a->Cmd.has_focus());
}

// The board shows its button only once its window is up: the button takes the
// focus then, if nothing has it, so that Return reaches it.
TEST_F(Contract, a_button_shown_where_nothing_has_the_focus_takes_it) {
  A::on_load = [](A& f) { f.Cmd.set_visible(false); };
  A::on_click = [](A&) { journal.push_back("click"); };
  run([&] { a.show(); });
  driver->wait(20);
  ASSERT_FALSE(a->Cmd.has_focus());
  run([&] { a->Cmd.set_visible(true); });
  driver->wait(20);
  EXPECT_TRUE(a->Cmd.has_focus());
  driver->key(a->window(), tk::vbKeySpace);
  EXPECT_EQ(journal, std::vector<std::string>{"click"});
}

// Only while played with keys: a player who paints with the mouse never sees it.
TEST_F(Contract, the_focus_mark_is_drawn_over_the_retained_image_only_while_focused) {
  run([&] { a.show(); });
  a->Pic.fill_box({0, 0}, {39, 39}, {255, 255, 0});
  a->Pic.set_focus_mark({8, 8, 16, 16}, 0);
  driver->wait(20);
  EXPECT_FALSE(driver->focus_mark_drawn(a->Pic)) << "drawn without the focus";
  run([&] { a->Pic.set_focus(); });
  driver->wait(20);
  EXPECT_FALSE(driver->focus_mark_drawn(a->Pic)) << "drawn before any key on it";
  driver->key(a->window(), tk::vbKeyRight);
  driver->wait(20);
  EXPECT_TRUE(driver->focus_mark_drawn(a->Pic));
  driver->mouse_down(a->Pic, 5, 5);
  driver->wait(20);
  EXPECT_FALSE(driver->focus_mark_drawn(a->Pic)) << "drawn for a mouse player";
  // With Alt or Ctrl a key is on its way to a mnemonic, no play on the area.
  for (const std::int16_t held : {tk::vbAltMask, tk::vbCtrlMask}) {
    driver->key(a->window(), tk::vbKeyRight, held);
    driver->wait(20);
    EXPECT_FALSE(driver->focus_mark_drawn(a->Pic)) << "drawn after a key with Shift bits " << held;
  }
  driver->key(a->window(), tk::vbKeyRight);
  driver->wait(20);
  EXPECT_TRUE(driver->focus_mark_drawn(a->Pic)) << "not drawn again after a key";
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{8, 8}, {23, 23}, {10, 10}, {30, 30}})
    EXPECT_EQ(driver->pixel(a->Pic, x, y), (tk::Color{255, 255, 0}))
        << "in the image " << x << "," << y;
  run([&] { a->Cmd.set_focus(); });
  driver->wait(20);
  EXPECT_FALSE(driver->focus_mark_drawn(a->Pic)) << "drawn after the focus left";
  run([&] { a->Pic.set_focus(); });
  a->Pic.set_focus_mark({});
  driver->wait(20);
  EXPECT_FALSE(driver->focus_mark_drawn(a->Pic)) << "drawn with no mark set";
  // A mark taken away (the paint phase over) forgets the keys: the next one
  // shows from a key again, not for a player who now uses the mouse.
  run([&] { a->Pic.set_focus_mark({8, 8, 16, 16}, 0); });
  driver->wait(20);
  EXPECT_FALSE(driver->focus_mark_drawn(a->Pic)) << "the keys before the mark was taken away count";
  driver->key(a->window(), tk::vbKeyRight);
  driver->wait(20);
  EXPECT_TRUE(driver->focus_mark_drawn(a->Pic)) << "not drawn after a key on the new mark";
}

}  // namespace
