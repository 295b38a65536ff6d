// Every form of the game, for the start-up code and for tests.
#pragma once

#include "toolkit/form.h"

class Form1;
class Form2;
class Form3;
class Form4;

namespace forms {
// Opens the first window, as the program does when it starts.
void start();

tk::Slot<Form1>& form1();  // the board
tk::Slot<Form2>& form2();  // the results window
tk::Slot<Form3>& form3();  // the title window
tk::Slot<Form4>& form4();  // the dialogue window
}  // namespace forms
