/*
 * Steady-clock timing helpers; the poll tests its condition before the deadline, so the condition
 * runs at least once even when given zero seconds.
 */
#include "tests/support/x/wait.h"

#include <thread>

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool wait_for(double seconds, const std::function<bool()>& done, std::chrono::microseconds step) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(step);
  }
  return true;
}
