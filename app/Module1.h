// The game record: state that crosses windows, alive for the whole run.
#pragma once

#include <cstdint>
#include <string>

namespace Module1 {
inline std::int32_t score = 0;       // total pay of the current game, 0..4800
inline std::int16_t jobs_done = 0;   // jobs finished and paid, 0..5
inline std::int16_t miss_count = 0;  // crosses in the last check, 0..25
inline std::int16_t paint_left = 0;  // paint seconds left when the check began
inline std::int16_t memo_left = 0;   // memorize seconds left when it ended
inline std::string scene;            // key of the next dialogue scene
}  // namespace Module1
