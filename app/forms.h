// Every form of the game, for the start-up code and for tests.
#pragma once

#include "toolkit/form.h"

class Form1;
class Form2;

namespace forms {
// Opens the first window, as the program does when it starts.
void start();

tk::Slot<Form1>& form1();  // the board
tk::Slot<Form2>& form2();  // the results window
}  // namespace forms
