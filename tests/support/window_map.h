// The game's windows as a player finds them from outside: told apart by
// caption and, for the four that share one, by client size; and the places on
// them a player clicks. Client pixels at scale 1, no window frame.
#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>

namespace window_map {

enum class Kind { title, board, results, dialogue, start_box, boss_box, unknown };

struct KindInfo {
  Kind kind;
  const char* name;  // for messages
  const char* slug;  // for file names
  const char* caption;
  int width, height;  // 0: any size
};

inline constexpr KindInfo kinds[] = {
    {Kind::title, "title window", "title", "Pennavel", 400, 300},
    {Kind::board, "board", "board", "Pennavel", 300, 300},
    {Kind::results, "results window", "results", "Pennavel", 256, 240},
    {Kind::dialogue, "dialogue window", "dialogue", "Pennavel", 300, 192},
    {Kind::start_box, "\"最初に\" box", "start-box", "最初に", 0, 0},
    {Kind::boss_box, "\"親方のせりふ\" box", "boss-box", "親方のせりふ", 0, 0},
    {Kind::unknown, "unknown window", "unknown", "", 0, 0},
};

constexpr const KindInfo& info(Kind kind) {
  return *std::find_if(std::begin(kinds), std::end(kinds),
                       [&](const KindInfo& k) { return k.kind == kind; });
}

constexpr Kind kind_of(std::string_view caption, int width, int height) {
  for (const KindInfo& k : kinds)
    if (caption == k.caption && (k.width == 0 || (width == k.width && height == k.height)))
      return k.kind;
  return Kind::unknown;
}

struct Point {
  int x, y;
};

// A click anywhere on the title window starts a game; this spot is clear of
// its printed lines.
inline constexpr Point title_start{350, 200};
// The buttons' centres.
inline constexpr Point board_button{192 + 48, 160 + 24};
inline constexpr Point dialogue_button{122 + 48, 120 + 16};
inline constexpr Point results_button{72 + 48, 168 + 20};

// On the board, each drawing area starts inside its one-pixel border: the
// grid's at (17, 49), the palette strip's at (17, 225), the swatch's at
// (193, 113). Panels are 32 pixels apart, palette entries 24.
inline constexpr Point grid{17, 49};
inline constexpr Point strip{17, 225};
inline constexpr Point swatch_centre{193 + 11, 113 + 11};

// The middle of panel i and of palette entry k, in their drawing areas (where
// the game's mouse handlers take them)...
constexpr Point panel_in_grid(int i) { return {32 * (i % 5) + 15, 32 * (i / 5) + 15}; }
constexpr Point entry_in_strip(int k) { return {24 * k + 11, 11}; }
// ... and on the board's client area.
constexpr Point panel_on_board(int i) {
  return {grid.x + panel_in_grid(i).x, grid.y + panel_in_grid(i).y};
}
constexpr Point entry_on_board(int k) {
  return {strip.x + entry_in_strip(k).x, strip.y + entry_in_strip(k).y};
}

}  // namespace window_map
