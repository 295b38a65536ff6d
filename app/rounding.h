// Twips per pixel as every window keeps them: the platform's figure to the
// nearest whole number, halves away from zero (12.5 gives 13), in the 16-bit
// width the windows size themselves by.
#pragma once

#include <cmath>
#include <cstdint>

inline std::int16_t round_half_away(double v) { return static_cast<std::int16_t>(std::lround(v)); }
