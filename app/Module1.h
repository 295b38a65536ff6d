// The game record: state that crosses windows, alive for the whole run.
#pragma once

#include <cstdint>
#include <string>

namespace Module1 {

// A game is this many jobs, one per level; the level is jobs_done + 1.
inline constexpr std::int16_t jobs_per_game = 5;
// jobs_done while the last job is played: its results window settles up, and
// the judgement ends the game once it is paid.
inline constexpr std::int16_t last_job = jobs_per_game - 1;
// The best job at level L pays this much times L (no cross 250, all thirty
// paint seconds left 60, memorized at once 10), so no game pays more than
// max_score, which the end code must cover.
inline constexpr std::int32_t best_pay_per_level = 320;
inline constexpr std::int32_t max_score =
    best_pay_per_level * jobs_per_game * (jobs_per_game + 1) / 2;

inline std::int32_t score = 0;       // total pay of the current game, 0..max_score
inline std::int16_t jobs_done = 0;   // jobs finished and paid, 0..jobs_per_game
inline std::int16_t miss_count = 0;  // crosses in the last check, 0..25
inline std::int16_t paint_left = 0;  // paint seconds left when the check began
inline std::int16_t memo_left = 0;   // memorize seconds left when it ended
inline std::string scene;            // key of the next dialogue scene
}  // namespace Module1
