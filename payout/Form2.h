// The results window: shown modally after every passed job. It works out the
// job's pay from the game record, prints it, and its button pays it out.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/form.h"

class Form2 : public tk::Form {
 public:
  Form2();

  void Form_Load() override;
  void Cmd_Click();

  // Prints text with its top left at (x, y) in console colour c.
  void mess(int x, int y, int c, const std::string& text);
  // a right-aligned in n characters; only the rightmost n are kept.
  static std::string strnum(int a, int n);

  // The pay lines of a job at `level`, in the game's 16-bit arithmetic.
  static std::int16_t completion_pay(std::int16_t miss_count, std::int16_t level);
  static std::int16_t time_pay(std::int16_t paint_left, std::int16_t level);
  static std::int16_t memo_pay(std::int16_t memo_left, std::int16_t level);

  tk::Button& Cmd;

 private:
  std::string spoken_page() const;
  void pay_line(int y, std::int16_t pts);

  std::int16_t tpp_x = 0, tpp_y = 0;
  std::int16_t line_pts = 0;
  std::int16_t total = 0;
};
