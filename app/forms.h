// Every form of the game, for the start-up code and for tests.
#pragma once

#include "toolkit/form.h"

namespace forms {
// Opens the first window, as the program does when it starts.
void start();
}  // namespace forms
