// The board window: deals a job, shows the target for ten seconds, lets the
// player repaint it from memory within thirty, and crosses out every panel
// that differs. One half-second timer drives every countdown.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "toolkit/form.h"

class Form1 : public tk::Form {
 public:
  Form1();

  // Events.
  void Form_Load() override;
  void Timer1_Timer();
  void Cmd_Click();
  void Pal_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
  void Panel_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y);
  // Keyboard play on the grid: the same picks and paints as the mouse's.
  void Panel_KeyDown(std::int16_t KeyCode, std::int16_t Shift);

  // The steps of a job.
  void set_panel();
  void hide_panel();
  void check_panel();
  void hantei();
  void deal();
  static std::string verdict_text(std::int16_t misses);

  // Drawing.
  tk::Color palette_color(std::int16_t index) const;
  void fill_panel(int index, tk::Color c);
  void fill_swatch(tk::Color c);

  tk::Label& P_sc;
  tk::Label& P_Lv;
  tk::Picture& Panel;
  tk::Label& Label1;
  tk::Picture& S_color;
  tk::Button& Cmd;
  tk::Picture& Pal;
  tk::Timer& Timer1;

  std::array<std::string, 25> patterns;
  std::array<std::string, 7> colors;
  std::array<std::int16_t, 7> shuffle{};
  std::int16_t pick = 0;
  std::string target;

  std::string phase;
  std::int16_t sec_left = 0;
  std::int16_t half_tick = 0;
  std::int16_t cur_color = 0;
  std::array<std::int16_t, 25> painted{};

  std::int16_t tpp_x = 0;
  std::int16_t tpp_y = 0;

  // The panel that Space and Return paint, moved by the arrow keys.
  std::int16_t focus_cell = 0;

  // What a screen reader says of a panel and of a colour.
  static std::string panel_name(int index, const std::string& colour, bool crossed);
  std::string colour_name(tk::Color c) const;

 private:
  void pick_color(std::int16_t index);
  void paint_panel(int index);
  void move_focus_cell(int index);
  void tell_panel(int index);
  void tell_time_left();
  void refresh_captions();
  void draw_grid_outline();
  void draw_palette_strip();
  void print_cross(int index);
  void show_scene(const std::string& key);

  std::array<std::string, 25> panel_colour_;  // the colour each panel shows, named
  std::array<bool, 25> panel_crossed_{};
};
