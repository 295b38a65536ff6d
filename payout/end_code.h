// The end code: four characters derived from the final score, shown in the
// closing scenes for the player to remember.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace end_code {

// No l, i, o, 1 or 0: the player copies the code by hand, so nothing in it
// should be misread.
inline constexpr std::string_view alphabet = "q7fkx2mwa9tcehz4rnpybdjs5u3";
inline constexpr std::int32_t radix = 19;
// Character numbers count from 1 along the alphabet.
inline constexpr std::int16_t first_offset = 7;
inline constexpr std::int16_t second_offset = 11;
inline constexpr std::int16_t fourth_offset = 3;
inline constexpr std::string_view fixed = "8";

}  // namespace end_code

// The code for Module1::score: middle digit, high part, fixed digit, low digit
// in the radix above.
std::string ps();
