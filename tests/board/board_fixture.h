// A board on the headless binding, opened the way the title window opens it,
// with a player who closes every message box at once and may act while one is
// up. Time runs only when a test advances the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Module1.h"
#include "app/forms.h"
#include "app/openings.h"
#include "board/Form1.h"
#include "toolkit/headless/headless.h"

namespace tk {
inline void PrintTo(Color c, std::ostream* os) {
  *os << "(" << int{c.r} << "," << int{c.g} << "," << int{c.b} << ")";
}
}  // namespace tk

namespace board_test {

inline constexpr tk::Color white{255, 255, 255};
inline constexpr tk::Color black{0, 0, 0};

// The palette as the player sees it, index by index.
inline const std::vector<tk::Color> palette{{255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                                            {0, 0, 255},     {0, 255, 255}, {255, 0, 255},
                                            {255, 255, 0}};

enum class Rule { memorize, paint, check, verdict, other };

inline Rule rule_of(const headless::BoxRecord& box) {
  if (box.text.starts_with("まずは")) return Rule::memorize;
  if (box.text.starts_with("しっかり")) return Rule::paint;
  if (box.text.starts_with("よし")) return Rule::check;
  if (box.text.starts_with("うむ") || box.text.starts_with("「×」")) return Rule::verdict;
  return Rule::other;
}

inline int digit_at(const std::string& s, int i) { return s[static_cast<std::size_t>(i)] - '0'; }

// Every pixel of a surface's retained image, row by row.
inline std::vector<tk::Color> pixels_of(const tk::Surface& s) {
  const headless::Retained& r = headless::retained(s);
  std::vector<tk::Color> v;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) v.push_back(r.pixel(x, y));
  return v;
}

// The grid as it must look: white edges and gaps, a black 30 x 30 frame per
// panel and a 28 x 28 inside in the colour fill(panel) gives.
inline tk::Color grid_pixel(int x, int y, const std::function<tk::Color(int)>& fill) {
  const int u = x % 32, v = y % 32;
  if (u == 0 || u == 31 || v == 0 || v == 31) return white;
  if (u == 1 || u == 30 || v == 1 || v == 30) return black;
  return fill(5 * (y / 32) + x / 32);
}

// The first (x, y) where the grid differs from grid_pixel, or "" if none.
inline std::string grid_mismatch(const tk::Surface& panel,
                                 const std::function<tk::Color(int)>& fill) {
  const headless::Retained& r = headless::retained(panel);
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x)
      if (r.pixel(x, y) != grid_pixel(x, y, fill))
        return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
  return "";
}

// What a player can see of the board and what it keeps of the job, to tell
// whether an act changed any of it.
struct Board {
  std::vector<tk::Color> panel, pal, swatch;
  std::size_t prints;
  std::array<std::int16_t, 25> painted;
  std::int16_t cur_color;
  std::vector<std::string> cells;
  int selected;
  friend bool operator==(const Board&, const Board&) = default;
};

inline Board look_at(const Form1& b) {
  return {pixels_of(b.Panel),
          pixels_of(b.Pal),
          pixels_of(b.S_color),
          headless::retained(b.Panel).prints().size(),
          b.painted,
          b.cur_color,
          b.Panel.part_names(),
          b.Pal.selected_part()};
}

struct BoardFixture {
  explicit BoardFixture(std::uint64_t clock_start = 1) : h(clock_start) {
    h.on_box = [this](const headless::BoxRecord& box) {
      timer_on_in_box.push_back(forms::form1().get() && board().Timer1.enabled());
      if (inside_box) inside_box(box);
      return tk::vbOK;
    };
    // The judgement's scenes and results window: closed at once, which pays
    // nothing, so a passed job is dealt again and a failed one ends the game.
    h.on_modal = [this](tk::Window& w) { h.close_box(w); };
  }

  headless::Headless h;
  // What the player does while a box is up, before closing it.
  std::function<void(const headless::BoxRecord&)> inside_box;
  // Whether the board's timer ran while each box was up.
  std::vector<bool> timer_on_in_box;

  Form1& open() {
    tk::Lifecycle::dispatch(nullptr, [] { openings::show_board(); });
    return board();
  }
  Form1& board() const { return *forms::form1().get(); }
  bool board_loaded() const { return forms::form1().loaded(); }

  void ticks(int n) { h.advance(std::int64_t{500} * n); }
  void press_button() { h.click(board().Cmd); }
  // Presses in the middle of palette entry k and of panel i, as a player would.
  void choose(int k) { h.mouse_down(board().Pal, 24.0f * k + 12, 12); }
  void press_panel(int i) {
    h.mouse_down(board().Panel, 32.0f * (i % 5) + 16, 32.0f * (i / 5) + 16);
  }
  void paint(int i, int k) {
    choose(k);
    press_panel(i);
  }
  // The next job, dealt from a handler of the board with its timer off, as the
  // judgement deals it, without waiting for the judgement.
  void deal_again() {
    tk::Lifecycle::dispatch(&board().window(), [this] {
      board().Timer1.set_enabled(false);
      board().set_panel();
    });
  }
};

// Runs probe(f) once at each moment outside painting, on a fresh board each:
// memorizing, the check's pause, and inside the paint, check and verdict
// boxes. paint(f) paints something during the paint phase, so that the check
// has a panel to cross.
inline void at_each_moment_outside_painting(const std::function<void(BoardFixture&)>& paint,
                                            const std::function<void(BoardFixture&)>& probe) {
  struct Row {
    std::string name;
    Rule inside;  // the box to probe from, or other to probe once reached
    std::function<void(BoardFixture&)> reach;
  };
  const auto paint_then_check = [&](BoardFixture& f) {
    f.press_button();
    paint(f);
    f.press_button();
  };
  const std::vector<Row> rows{
      {"memorize", Rule::other, [](BoardFixture&) {}},
      {"check pause", Rule::other, paint_then_check},
      {"inside the verdict", Rule::verdict,
       [&](BoardFixture& f) {
         paint_then_check(f);
         f.ticks(4);
       }},
      {"inside the paint rule", Rule::paint, [](BoardFixture& f) { f.press_button(); }},
      {"inside the check rule", Rule::check, paint_then_check},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BoardFixture f;
    int probes = 0;
    const auto once = [&] {
      ++probes;
      probe(f);
    };
    f.inside_box = [&](const headless::BoxRecord& box) {
      if (rule_of(box) == row.inside) once();
    };
    f.open();
    row.reach(f);
    if (row.inside == Rule::other) once();
    EXPECT_EQ(probes, 1);
  }
}

}  // namespace board_test
