// The fixed data every job is made of: the pattern book, written in colour
// roles (0 background, 1..5 the pattern's own colours), and the palette, each
// entry three on/off bits for red, green and blue. The board copies both into
// its own tables when it loads.
#pragma once

#include <array>
#include <string_view>

#include "app/Module1.h"

namespace board {

// Five patterns per level, one level per job in order; character k is panel
// k, row by row from the top left.
inline constexpr int patterns_per_level = 5;
inline constexpr std::array<std::string_view, 25> pattern_book{
    "1000001010001000101000001", "0010000100011100010000100", "0101000000011100000001010",
    "0110001000001000001000110", "0010110000001000000110100", "0010002020101010202000100",
    "0000202100012100012020000", "0000001210102010121000000", "0020000100212120010000200",
    "1001200001002001000021001", "2010201010003000101020102", "0121000300303030030001210",
    "1202100030003000300012021", "0101002220303030222001010", "0000021112303032111200000",
    "1210000300134310030000121", "0111030003042403000301110", "0234012000023400004102340",
    "0101002130014100312001010", "3121300100004000010031213", "1020102320405040232010201",
    "1204120004035304000214021", "0010002020033304404455555", "0111030403205023040301110",
    "0100512150015300534350030",
};
static_assert(pattern_book.size() == patterns_per_level * Module1::jobs_per_game);

// White, red, green, blue, cyan, magenta, yellow.
inline constexpr std::array<std::string_view, 7> palette_bits{"111", "100", "010", "001",
                                                              "011", "101", "110"};

}  // namespace board
