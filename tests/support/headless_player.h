// A scripted player on the headless binding, as whole games want one: it
// declines the opening story, answers every other box with OK, ends each of
// the game's modal windows by its button, reads the target off the board's
// pixels and paints it as a player would. A test that wants more wraps these
// pieces instead of writing them again.
#pragma once

#include <array>

#include "toolkit/headless/headless.h"

class Form1;

namespace support {

// Palette index of every panel, row by row.
using Painting = std::array<int, 25>;

// `story` to the opening story's Yes/No question, OK to every other box.
int answer(const headless::BoxRecord& box, int story = tk::vbNo);

// The button that ends `w` when it is the results window or a scene; nullptr
// for any other window.
tk::Button* ending_button(const tk::Window& w);

// Makes `h` play as the player above: No to the story, OK to every box, and
// each modal window ended by its button (one that has none, by its close box).
void decline_story_and_click_through(headless::Headless& h);

// The target as the board shows it while memorizing, read off its pixels.
Painting read_target(const Form1& board);

// One job the quick way: memorizing ended at once, `colours` painted (a white
// panel needs nothing), judged at once, and the check pause left to run out.
void play_job(headless::Headless& h, Form1& board, const Painting& colours);

}  // namespace support
