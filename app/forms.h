// Every form of the game, for the start-up code and for tests.
#pragma once

#include "toolkit/form.h"

class Form1;

namespace forms {
// Opens the first window, as the program does when it starts.
void start();

tk::Slot<Form1>& form1();  // the board
}  // namespace forms
