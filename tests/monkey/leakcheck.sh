#!/bin/sh
# Memory over many games, in a build without sanitizers (their quarantine
# makes the resident size meaningless); ctest runs the same checks shorter:
#   1. 1000 whole games in one process on the headless binding: no window
#      left after its form, the heap (the binding's logs emptied) and VmRSS
#      after game 10 against the last;
#   2. the real program under Xvfb, 100 quick games, its private resident
#      memory after game 5 against the last;
#   3. valgrind's memcheck on one whole headless game and on a short random
#      play: no error, nothing lost.
# Each step fails the script when growth passes its limit (1 MiB; 64 KiB for
# the heap) or memcheck finds an error. Takes about four minutes, most of it
# the real program's games.
#
#   tests/monkey/leakcheck.sh [BUILD_DIR]     default: build
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target leak_games monkey game_test pennavel x11_soak
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
status=0

"$build/tests/monkey/leak_games" 1000 || status=1
"$build/tests/monkey/x11_soak" leak "$build/pennavel" --games 100 || status=1

if command -v valgrind >/dev/null; then
  memcheck="valgrind -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect,possible"
  $memcheck "$build/tests/game/game_test" --gtest_filter='Game.a_perfect_game*' >/dev/null &&
    echo "memcheck: one whole headless game (a perfect one): no error, nothing lost" || status=1
  $memcheck "$build/tests/monkey/monkey" --seed 4 --events 3000 || status=1
else
  echo "memcheck: skipped, valgrind is not installed (apt-get install valgrind)"
fi
exit $status
