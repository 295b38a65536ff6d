#include "payout/end_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/Module1.h"
#include "payout/Form2.h"

namespace {

std::string code_for(std::int32_t score) {
  Module1::score = score;
  return ps();
}

// Where c stands in the alphabet, counting from 1.
std::int32_t number_of(char c) { return static_cast<std::int32_t>(end_code::alphabet.find(c)) + 1; }

// Written out by hand from the rules (digits in radix 19: middle + 7, high + 11,
// "8", low + 3 in "q7fkx2mwa9tcehz4rnpybdjs5u3"), not through the constants
// under test: another alphabet, radix or offset that also keeps every code in
// range must fail here.
TEST(EndCode, fixed_scores_give_these_codes) {
  const std::vector<std::pair<std::int32_t, std::string>> rows{
      {0, "mt8f"},   {1, "mt8k"},    {18, "mt8b"},   {19, "wt8f"},  {360, "5t8b"},
      {361, "mc8f"}, {4800, "cs8z"}, {6136, "538b"}, {6137, "m8f"},
  };
  for (const auto& [score, code] : rows) EXPECT_EQ(code_for(score), code) << score;
}

TEST(EndCode, alphabet_is_27_distinct_letters_and_digits_none_of_them_confusable) {
  const std::string a(end_code::alphabet);
  EXPECT_EQ(a.size(), 27u);
  EXPECT_EQ(std::set<char>(a.begin(), a.end()).size(), a.size());
  for (const char c : a) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << c;
  for (const char c : std::string("lio10")) EXPECT_EQ(a.find(c), std::string::npos) << c;
}

TEST(EndCode, every_reachable_score_has_four_characters_and_the_fixed_third) {
  for (std::int32_t s = 0; s <= Module1::max_score; ++s) {
    const std::string code = code_for(s);
    ASSERT_EQ(code.size(), 4u) << s;
    ASSERT_EQ(code[2], end_code::fixed[0]) << s;
  }
}

TEST(EndCode, score_zero_reads_the_offsets) {
  const std::string code = code_for(0);
  EXPECT_EQ(number_of(code[0]), end_code::first_offset);
  EXPECT_EQ(number_of(code[1]), end_code::second_offset);
  EXPECT_EQ(number_of(code[3]), end_code::fourth_offset);
}

TEST(EndCode, one_more_point_moves_the_fourth_character_and_carries_on_a_wrap) {
  const std::int32_t r = end_code::radix;
  for (std::int32_t s = 0; s < Module1::max_score; ++s) {
    const std::string a = code_for(s), b = code_for(s + 1);
    SCOPED_TRACE(std::to_string(s) + ": " + a + " -> " + b);
    const auto moved = [&](int i) { return number_of(b[i]) - number_of(a[i]); };
    if ((s + 1) % r != 0) {
      EXPECT_EQ(moved(3), 1);
      EXPECT_EQ(moved(0), 0);
      EXPECT_EQ(moved(1), 0);
    } else if ((s + 1) % (r * r) != 0) {
      EXPECT_EQ(number_of(b[3]), end_code::fourth_offset);
      EXPECT_EQ(moved(0), 1);
      EXPECT_EQ(moved(1), 0);
    } else {
      EXPECT_EQ(number_of(b[3]), end_code::fourth_offset);
      EXPECT_EQ(number_of(b[0]), end_code::first_offset);
      EXPECT_EQ(moved(1), 1);
    }
    if (testing::Test::HasFailure()) return;
  }
}

TEST(EndCode, distinct_reachable_scores_give_distinct_codes) {
  std::set<std::string> codes;
  for (std::int32_t s = 0; s <= Module1::max_score; ++s) codes.insert(code_for(s));
  EXPECT_EQ(codes.size(), static_cast<std::size_t>(Module1::max_score + 1));
}

TEST(EndCode, a_high_part_past_the_alphabet_drops_the_second_character) {
  const std::int32_t square = end_code::radix * end_code::radix;
  const auto past_end = static_cast<std::int32_t>(end_code::alphabet.size()) + 1;
  const std::int32_t first_short = (past_end - end_code::second_offset) * square;
  ASSERT_GT(first_short, Module1::max_score);
  EXPECT_EQ(code_for(first_short - 1).size(), 4u);
  const std::string four = code_for(first_short - square + 5);  // same digits, high part one less
  EXPECT_EQ(code_for(first_short + 5), (std::string{four[0], four[2], four[3]}));
  // The high part is never reduced, so no larger score comes back to four.
  for (const std::int32_t s : {end_code::radix * square, std::numeric_limits<std::int32_t>::max()})
    EXPECT_EQ(code_for(s).size(), 3u) << s;
}

// The bound the code is built for must cover what the pay rules can pay out:
// the best job of each level of a game.
TEST(EndCode, bound_is_the_best_game_the_pay_rules_allow) {
  std::int32_t best_game = 0;
  for (std::int16_t level = 1; level <= Module1::jobs_per_game; ++level) {
    std::int32_t best_job = 0;
    for (std::int16_t miss = 0; miss <= 5; ++miss)
      for (std::int16_t paint = 0; paint <= 30; ++paint)
        for (std::int16_t memo = 0; memo <= 10; ++memo)
          best_job = std::max<std::int32_t>(best_job, Form2::completion_pay(miss, level) +
                                                          Form2::time_pay(paint, level) +
                                                          Form2::memo_pay(memo, level));
    best_game += best_job;
  }
  EXPECT_EQ(best_game, Module1::max_score);
}

}  // namespace
