// How the players, the soak and the benchmark wait for the program: look,
// pause a moment, look again, up to a deadline. A look may throw to end the
// wait early (the program ended meanwhile); what a timeout means is the
// caller's to say.
#pragma once

#include <chrono>
#include <functional>

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t);

void pause_ms(int ms);

// Polls `done` every `step` until it holds or `seconds` have gone; whether it
// held.
bool wait_for(double seconds, const std::function<bool()>& done,
              std::chrono::microseconds step = std::chrono::milliseconds(20));
