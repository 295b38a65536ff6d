/*
 * Implements the toolkit logic that does not depend on a window system and sends the rest to the
 * installed Platform. Surface calls resolve their second corner and then reach the binding's
 * virtual draw functions. Setters on controls, windows and pictures store the new state first and
 * then call a change hook, so a binding reading back from the hook sees current values.
 * set_platform must run before anything that goes through platform().
 */
#include "toolkit/toolkit.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

namespace tk {
namespace {

Platform* current_platform = nullptr;

std::uint8_t clamp_byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// One generator serves the whole program. Until randomize runs it keeps the engine's fixed default
// seed, so draws repeat from run to run.
std::mt19937_64& generator() {
  static std::mt19937_64 g;
  return g;
}

}  // namespace

Color RGB(int red, int green, int blue) {
  return {clamp_byte(red), clamp_byte(green), clamp_byte(blue)};
}

Color QBColor(int n) {
  // Below 7 the index works as bits: 1 adds blue, 2 green, 4 red, each at 128. Adding 8 gives the
  // 255 version, so 12 (8 + 4) is {255, 0, 0}. The greys at 7 and 8 break the pattern.
  static constexpr std::array<Color, 16> table{{{0, 0, 0},
                                                {0, 0, 128},
                                                {0, 128, 0},
                                                {0, 128, 128},
                                                {128, 0, 0},
                                                {128, 0, 128},
                                                {128, 128, 0},
                                                {192, 192, 192},
                                                {128, 128, 128},
                                                {0, 0, 255},
                                                {0, 255, 0},
                                                {0, 255, 255},
                                                {255, 0, 0},
                                                {255, 0, 255},
                                                {255, 255, 0},
                                                {255, 255, 255}}};
  return n >= 0 && n < 16 ? table[static_cast<std::size_t>(n)] : Color{};
}

Color system_color(SysColor which) { return platform().system_color(which); }

void Surface::line(Point a, Point b, Color c, Corner second) {
  // A relative corner is an offset from a: a {10, 20} with b {5, -3} ends at {15, 17}. Draw
  // functions receive absolute corners only.
  if (second == Corner::relative) b = {a.x + b.x, a.y + b.y};
  draw_line(a, b, c);
}

void Surface::box(Point a, Point b, Color c, Corner second) {
  if (second == Corner::relative) b = {a.x + b.x, a.y + b.y};
  draw_box(a, b, c);
}

void Surface::fill_box(Point a, Point b, Color c, Corner second) {
  if (second == Corner::relative) b = {a.x + b.x, a.y + b.y};
  draw_fill(a, b, c);
}

Platform& platform() {
  if (!current_platform) {
    std::fprintf(stderr, "tk::platform(): no binding installed\n");
    std::abort();
  }
  return *current_platform;
}

void set_platform(Platform* p) { current_platform = p; }

double twips_per_pixel_x() { return platform().twips_per_pixel_x(); }
double twips_per_pixel_y() { return platform().twips_per_pixel_y(); }

void randomize() { randomize(platform().clock_seed()); }
void randomize(std::uint64_t seed) { generator().seed(seed); }

// The top 53 bits of a draw, scaled: always strictly below 1, unlike
// std::generate_canonical, which may round up to 1.0.
double rnd() { return static_cast<double>(generator()() >> 11) * 0x1.0p-53; }

void Control::set_accessible_name(const std::string& name) {
  if (name == accessible_name_) return;
  accessible_name_ = name;
  accessible_changed(-1, Told::name);
}

void Window::set_accessible_name(const std::string& name) {
  if (name == accessible_name_) return;
  accessible_name_ = name;
  accessible_name_changed();
}

void Window::set_accessible_description(const std::string& text) {
  if (text == accessible_description_) return;
  accessible_description_ = text;
  accessible_description_changed();
}

void Picture::set_focus_mark(Rect r, int part) {
  if (r == focus_mark_ && part == focus_part_) return;
  // Compared before focus_part_ is overwritten; a new rectangle on the same part redraws the mark
  // but tells readers nothing.
  const bool moved = part != focus_part_;
  focus_mark_ = r;
  focus_part_ = part;
  // A mark taken away ends what the keys were for (the paint phase): the next
  // mark shows from the next key, not for a player who goes on with the mouse.
  if (r.width <= 0 || r.height <= 0) keyed_ = false;
  // keyed_ was assigned directly above, not through set_keyed, so the binding gets one notice,
  // after all the fields agree.
  focus_mark_changed();
  if (moved && part >= 0) accessible_changed(part, Told::focus);
}

bool Picture::focus_mark_shown() const {
  return keyed_ && focus_mark_.width > 0 && focus_mark_.height > 0 && has_focus();
}

// Alt or Ctrl with the key: on its way to a button's mnemonic, no play on the area.
void Picture::key_pressed(std::int16_t shift) {
  // Shift alone still counts as play: 1 & 6 is 0. A key with Alt or Ctrl leaves keyed_ as it was.
  if (!(shift & (vbAltMask | vbCtrlMask))) set_keyed(true);
}

void Picture::mouse_pressed() { set_keyed(false); }

void Picture::set_keyed(bool keyed) {
  // A repeating key lands here each time; only a real change asks for a redraw.
  if (keyed == keyed_) return;
  keyed_ = keyed;
  focus_mark_changed();
}

void Picture::set_parts(Parts kind, int columns, std::vector<std::string> names) {
  parts_ = kind;
  // At least 1, so an index can be divided by it to find its row.
  part_columns_ = std::max(1, columns);
  part_names_ = std::move(names);
  // An old selection could point past the new names; the notice for the whole control covers this
  // reset.
  selected_part_ = -1;
  accessible_changed(-1, Told::name);
}

void Picture::set_part_name(int index, const std::string& name) {
  if (index < 0 || index >= static_cast<int>(part_names_.size())) return;
  auto& old = part_names_[static_cast<std::size_t>(index)];
  if (old == name) return;
  old = name;
  accessible_changed(index, Told::name);
}

void Picture::select_part(int index) {
  if (index == selected_part_) return;
  // Both notices go out after the new index is stored. Going from 2 to 5 tells part 2, then part
  // 5; a negative index clears the selection and tells only the old part.
  const int before = selected_part_;
  selected_part_ = index;
  if (before >= 0) accessible_changed(before, Told::selection);
  if (index >= 0) accessible_changed(index, Told::selection);
}

}  // namespace tk
