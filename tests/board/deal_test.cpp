/*
 * Checks the pattern book, the palette and the deal that turns a pattern into the target to
 * memorize. A deal shuffles the colours with white held in place, picks one of the five patterns
 * of the current level and sends each digit of it through the shuffle. The level comes from
 * Module1::jobs_done and the chance from the toolkit's shared generator, so a test sets both
 * before calling deal(). Several tests seed the generator twice with the same value, once to work
 * out the draws by hand and once for the deal itself.
 */
#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "app/Module1.h"
#include "board/pattern_book.h"
#include "board_fixture.h"

namespace board_test {
namespace {

// The index is 5 * (level - 1) + slot, so entry 22 is slot 2 of level 5. The deal relies on this
// order to find a level's patterns.
TEST(PatternBook, holds_the_patterns_in_index_order) {
  BoardFixture f;
  const Form1& b = f.open();
  EXPECT_EQ(b.patterns[0], "1000001010001000101000001");
  EXPECT_EQ(b.patterns[9], "1001200001002001000021001");
  EXPECT_EQ(b.patterns[13], "0101002220303030222001010");
  EXPECT_EQ(b.patterns[22], "0010002020033304404455555");
  EXPECT_EQ(b.patterns[24], "0100512150015300534350030");
}

TEST(PatternBook, level_n_uses_roles_0_to_n_on_the_tabled_number_of_panels) {
  BoardFixture f;
  const Form1& b = f.open();
  // Indexed by pattern: levels 1 and 2 have one count each, but level 3 is mixed, with 11 for
  // patterns 10 to 12 and 13 for patterns 13 and 14.
  const std::vector<int> non_white{7,  7,  7,  7,  7,  9,  9,  9,  9,  9,  11, 11, 11,
                                   13, 13, 13, 13, 13, 13, 13, 15, 15, 15, 15, 15};
  for (int p = 0; p < 25; ++p) {
    const std::string& text = b.patterns[static_cast<std::size_t>(p)];
    // Pattern 13 gives 13 / 5 + 1 = 3, so it must contain the digits 0, 1, 2 and 3 and no others.
    // Comparing sets catches a missing role as well as one too high.
    const int level = p / 5 + 1;
    ASSERT_EQ(text.size(), 25u) << p;
    std::set<char> roles(text.begin(), text.end());
    std::set<char> want;
    for (int r = 0; r <= level; ++r) want.insert(static_cast<char>('0' + r));
    EXPECT_EQ(roles, want) << "pattern " << p;
    EXPECT_EQ(25 - std::count(text.begin(), text.end(), '0'),
              non_white[static_cast<std::size_t>(p)])
        << "pattern " << p;
  }
}

TEST(Palette, bits_give_white_red_green_blue_cyan_magenta_yellow) {
  BoardFixture f;
  const Form1& b = f.open();
  // The three digits switch red, green and blue in that order, so 011 is green with blue, which is
  // cyan.
  const std::vector<std::string> bits{"111", "100", "010", "001", "011", "101", "110"};
  for (std::int16_t k = 0; k < 7; ++k) {
    EXPECT_EQ(b.colors[static_cast<std::size_t>(k)], bits[static_cast<std::size_t>(k)]) << k;
    EXPECT_EQ(b.palette_color(k), palette[static_cast<std::size_t>(k)]) << k;
  }
}

// Every level and many seeds: the colouring is a relabelling of the pattern's
// roles by a permutation that keeps white in place.
TEST(Deal, recolours_the_picked_pattern_through_a_permutation_fixing_white) {
  BoardFixture f;
  Form1& b = f.open();
  for (std::int16_t level = 1; level <= Module1::jobs_per_game; ++level) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
      SCOPED_TRACE("level " + std::to_string(level) + " seed " + std::to_string(seed));
      // The level is jobs_done + 1, hence the subtraction. Both this and the seed must be set
      // before the deal, which reads them.
      Module1::jobs_done = static_cast<std::int16_t>(level - 1);
      tk::randomize(seed);
      b.deal();

      // A sorted copy equal to 0 to 6 proves that no colour was lost or doubled. These checks are
      // ASSERTs because shuffle and pick serve as indexes below.
      std::vector<std::int16_t> sorted(b.shuffle.begin(), b.shuffle.end());
      std::sort(sorted.begin(), sorted.end());
      ASSERT_EQ(sorted, (std::vector<std::int16_t>{0, 1, 2, 3, 4, 5, 6}));
      ASSERT_EQ(b.shuffle[0], 0);
      ASSERT_GE(b.pick, 0);
      ASSERT_LE(b.pick, 4);

      const std::string& pattern = b.patterns[static_cast<std::size_t>(5 * (level - 1) + b.pick)];
      ASSERT_EQ(b.target.size(), 25u);
      std::set<char> colours;
      for (int k = 0; k < 25; ++k) {
        const int role = digit_at(pattern, k);
        // The pattern's digit is a role and the target's digit a colour: if shuffle[2] is 5, each
        // 2 in the pattern becomes a 5 in the target.
        ASSERT_EQ(digit_at(b.target, k), b.shuffle[static_cast<std::size_t>(role)])
            << "panel " << k;
        ASSERT_EQ(role == 0, b.target[static_cast<std::size_t>(k)] == '0') << "panel " << k;
        if (role != 0) colours.insert(b.target[static_cast<std::size_t>(k)]);
      }
      // Roles 1 to level all occur in the pattern and the permutation keeps them apart, so a level
      // 3 target has exactly three colours besides white.
      ASSERT_EQ(colours.size(), static_cast<std::size_t>(level));
    }
  }
  EXPECT_EQ(b.patterns[22], "0010002020033304404455555") << "the deal must not touch the book";
}

// Compared with a fresh generator: a deal takes exactly 201 draws, and the
// slot comes from the last of them.
TEST(Deal, makes_exactly_201_draws_and_picks_the_slot_with_the_last) {
  BoardFixture f;
  Form1& b = f.open();
  for (std::uint64_t seed = 1; seed <= 100; ++seed) {
    // The remainder runs through the levels, which shows that the number of draws does not depend
    // on the level.
    Module1::jobs_done = static_cast<std::int16_t>(seed % Module1::jobs_per_game);
    tk::randomize(seed);
    // A hundred swaps take two draws each. The slot is then draw 201, and after is draw 202, which
    // the generator must give next once the deal is done; a draw too many or too few would shift
    // it.
    for (int i = 0; i < 200; ++i) tk::rnd();
    // The cast cuts off the fraction: with five patterns a draw of 0.79 gives 3.95 and so slot 3.
    const auto slot = static_cast<std::int16_t>(tk::rnd() * board::patterns_per_level);
    const double after = tk::rnd();

    tk::randomize(seed);
    b.deal();
    EXPECT_EQ(b.pick, slot) << "seed " << seed;
    EXPECT_EQ(tk::rnd(), after) << "seed " << seed;
  }
}

// The draws are used in order: two per swap, a before b, then the slot.
TEST(Deal, swaps_follow_the_draws_in_order) {
  BoardFixture f;
  Form1& b = f.open();
  Module1::jobs_done = 2;
  for (std::uint64_t seed = 1; seed <= 50; ++seed) {
    tk::randomize(seed);
    std::array<std::int16_t, 7> want{0, 1, 2, 3, 4, 5, 6};
    for (int round = 0; round < 100; ++round) {
      // Drawn in two initializers, which run left to right. Calls placed straight in the arguments
      // of swap would have no fixed order.
      const double a = tk::rnd(), b_draw = tk::rnd();
      // A draw of 0.5 gives 3 + 1 = 4. The result stays within 1 to 6, so entry 0, white, is never
      // moved.
      std::swap(want[static_cast<std::size_t>(a * 6) + 1],
                want[static_cast<std::size_t>(b_draw * 6) + 1]);
    }
    tk::randomize(seed);
    b.deal();
    EXPECT_EQ(b.shuffle, want) << "seed " << seed;
  }
}

// Off-by-one scaling of a draw would leave a slot or a colour unreachable.
TEST(Deal, reaches_every_slot_and_gives_every_role_every_colour) {
  BoardFixture f;
  Form1& b = f.open();
  Module1::jobs_done = Module1::last_job;
  std::set<std::int16_t> slots;
  // Indexed by role; entry 0 stays empty because white is not shuffled.
  std::vector<std::set<std::int16_t>> colours_of_role(7);
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    tk::randomize(seed);
    b.deal();
    slots.insert(b.pick);
    for (std::size_t role = 1; role <= 6; ++role) colours_of_role[role].insert(b.shuffle[role]);
  }
  EXPECT_EQ(slots, (std::set<std::int16_t>{0, 1, 2, 3, 4}));
  for (std::size_t role = 1; role <= 6; ++role)
    EXPECT_EQ(colours_of_role[role], (std::set<std::int16_t>{1, 2, 3, 4, 5, 6})) << "role " << role;
}

// The load seeds from the toolkit's clock and draws nothing before the deal.
TEST(Deal, first_deal_follows_from_the_clock_seed_at_load) {
  for (const std::uint64_t clock : {7u, 12345u}) {
    BoardFixture f(clock);
    Form1& b = f.open();
    // Copies, since the second deal overwrites both members of the same board.
    const auto shuffle = b.shuffle;
    const std::string target = b.target;

    tk::randomize(clock);  // the virtual clock stood at 0 when the board loaded
    Module1::jobs_done = 0;
    b.deal();
    EXPECT_EQ(b.shuffle, shuffle) << clock;
    EXPECT_EQ(b.target, target) << clock;
  }
}

}  // namespace
}  // namespace board_test
