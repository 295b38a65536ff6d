// Lower case for the game's own words (scene keys, phase names), which are
// ASCII: only A to Z change, whatever the locale, and the bytes of any other
// character pass through untouched.
#pragma once

#include <string>

inline std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}
