/*
 * Plays the game through the headless binding: handlers answer boxes and end modal windows, while
 * read_target() and play_job() work the board by pixel and mouse position. The target must be read
 * while the board still shows it, before play_job() ends memorizing with its first click.
 */
#include "tests/support/headless_player.h"

#include "app/forms.h"
#include "board/Form1.h"
#include "payout/Form2.h"
#include "story/Form4.h"
#include "tests/support/window_map.h"

namespace support {

int answer(const headless::BoxRecord& box, int story) {
  return box.buttons == tk::Buttons::yes_no ? story : tk::vbOK;
}

// Tells windows apart by address; a form that is not loaded gives a null pointer and is passed
// over.
tk::Button* ending_button(const tk::Window& w) {
  if (Form2* f = forms::form2().get(); f && &w == &f->window()) return &f->Cmd;
  if (Form4* f = forms::form4().get(); f && &w == &f->window()) return &f->Cmd;
  return nullptr;
}

void decline_story_and_click_through(headless::Headless& h) {
  h.on_box = [](const headless::BoxRecord& box) { return answer(box); };
  h.on_modal = [&h](tk::Window& w) {
    if (tk::Button* b = ending_button(w)) return h.click(*b);
    h.close_box(w);
  };
}

Painting read_target(const Form1& board) {
  // Samples each panel's middle: panel 7 is read at (79, 47). A colour outside the palette leaves
  // the entry at 0.
  const headless::Retained& img = headless::retained(board.Panel);
  Painting t{};
  for (int i = 0; i < 25; ++i) {
    const window_map::Point at = window_map::panel_in_grid(i);
    const tk::Color c = img.pixel(at.x, at.y);
    for (std::int16_t k = 0; k < 7; ++k)
      if (board.palette_color(k) == c) t[static_cast<std::size_t>(i)] = k;
  }
  return t;
}

void play_job(headless::Headless& h, Form1& board, const Painting& colours) {
  h.click(board.Cmd);
  for (int i = 0; i < 25; ++i) {
    const int k = colours[static_cast<std::size_t>(i)];
    if (k == 0) continue;
    const window_map::Point entry = window_map::entry_in_strip(k);
    const window_map::Point panel = window_map::panel_in_grid(i);
    // The palette press comes first, as it picks the colour that the panel press applies.
    h.mouse_down(board.Pal, static_cast<float>(entry.x), static_cast<float>(entry.y));
    h.mouse_down(board.Panel, static_cast<float>(panel.x), static_cast<float>(panel.y));
  }
  h.click(board.Cmd);
  h.advance(2000);
}

}  // namespace support
