#include "payout/end_code.h"

#include "app/Module1.h"

namespace end_code {
namespace {

constexpr bool allowed(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

constexpr bool well_formed(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!allowed(s[i])) return false;
    for (std::size_t j = i + 1; j < s.size(); ++j)
      if (s[i] == s[j]) return false;
  }
  return true;
}

constexpr std::int32_t size = static_cast<std::int32_t>(alphabet.size());

static_assert(size == 27);
static_assert(well_formed(alphabet), "alphabet: distinct lower-case letters and digits only");
static_assert(radix > 1);
static_assert(first_offset >= 1 && second_offset >= 1 && fourth_offset >= 1);
// The first and fourth characters hold one radix digit each: always present.
static_assert(radix - 1 + first_offset <= size);
static_assert(radix - 1 + fourth_offset <= size);
// The second holds the unbounded high part: present for every reachable score.
static_assert(Module1::max_score / (radix * radix) + second_offset <= size);
static_assert(fixed.size() == 1 && fixed[0] >= '0' && fixed[0] <= '9');

// The character numbered n, or nothing past the alphabet's end.
std::string character(std::int32_t n) {
  if (n < 1 || n > size) return {};
  return std::string(1, alphabet[static_cast<std::size_t>(n - 1)]);
}

}  // namespace
}  // namespace end_code

std::string ps() {
  using namespace end_code;
  const std::int32_t score = Module1::score;
  const std::int32_t low = score % radix;
  const std::int32_t middle = score / radix % radix;
  const std::int32_t high = score / radix / radix;
  return character(middle + first_offset) + character(high + second_offset) + std::string(fixed) +
         character(low + fourth_offset);
}
