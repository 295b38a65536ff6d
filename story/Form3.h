// The title window: the first window of the program and the one every game
// returns to. A click asks whether to play the opening story, then opens the
// board.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/form.h"

class Form3 : public tk::Form {
 public:
  Form3();

  void Form_Load() override;
  // Prints text with its top left at (x, y), bold, in console colour c at s points.
  void mess(int x, int y, int c, double s, const std::string& text);
  void Timer1_Timer();
  void Form_Click();
  void Label1_Click();
  // Return, Enter or Space: what a click on the window does.
  void Form_KeyDown(std::int16_t KeyCode, std::int16_t Shift);
  void go_init();

  tk::Label& Label1;
  tk::Timer& Timer1;

  std::int16_t blink = 0;  // 0 while the label is shown, -1 while hidden

 private:
  std::int16_t tpp_x = 0, tpp_y = 0;
};
