#include "payout/Form2.h"

#include <algorithm>
#include <array>

#include "app/Module1.h"
#include "app/rounding.h"

namespace {

tk::WindowDesign design() {
  tk::WindowDesign s;
  s.caption = "Pennavel";
  s.frame = tk::Frame::dialog;
  s.taskbar = false;
  s.start = tk::StartPos::owner_centre;
  s.background = tk::system_color(tk::SysColor::button_face);
  // Fixed pitch: the right-aligned fields of the pay lines stand in columns.
  s.font = {"ＭＳ ゴシック", 12, true};
  return s;
}

constexpr int light_blue = 9;
constexpr int black = 0;

}  // namespace

Form2::Form2() : tk::Form(design()), Cmd(window().add_button("Cmd")) {
  Cmd.set_font({"ＭＳ Ｐゴシック", 9, false});
  Cmd.set_caption("Command1");
  Cmd.on_click = [this] { Cmd_Click(); };
  window().set_accessible_name("報酬画面");
}

void Form2::Form_Load() {
  tpp_x = round_half_away(tk::twips_per_pixel_x());
  tpp_y = round_half_away(tk::twips_per_pixel_y());
  window().set_outer_size_twips(256 * tpp_x, 240 * tpp_y);
  total = 0;

  const auto level = static_cast<std::int16_t>(Module1::jobs_done + 1);
  mess(96, 16, light_blue, "報酬");
  mess(16, 48, light_blue, "完成度");
  mess(96, 48, black, strnum(100 - 4 * Module1::miss_count, 3) + "%");
  pay_line(48, completion_pay(Module1::miss_count, level));
  mess(16, 72, light_blue, "残り時間");
  mess(96, 72, black, strnum(Module1::paint_left, 3) + "sec");
  pay_line(72, time_pay(Module1::paint_left, level));
  mess(16, 96, light_blue, "早覚え");
  mess(96, 96, black, strnum(10 - Module1::memo_left, 3) + "sec");
  pay_line(96, memo_pay(Module1::memo_left, level));
  window().line({8, 120}, {231, 120}, tk::QBColor(black));
  mess(16, 136, light_blue, "合計");
  mess(160, 136, light_blue, strnum(total, 4) + " pts");

  window().set_accessible_description(spoken_page());

  Cmd.move(72, 168, 96, 40);
  Cmd.set_caption(Module1::jobs_done == Module1::last_job ? "精算(&S)" : "次へ(&N)");
}

void Form2::pay_line(int y, std::int16_t pts) {
  line_pts = pts;
  mess(160, y, light_blue, strnum(line_pts, 4) + " pts");
  total = static_cast<std::int16_t>(total + line_pts);
}

// The page as a reader says it: each line's figures without the padding
// that aligns them on screen.
std::string Form2::spoken_page() const {
  const auto level = static_cast<std::int16_t>(Module1::jobs_done + 1);
  const auto line = [](const std::string& what, int figure, const std::string& unit, int pts) {
    return what + " " + std::to_string(figure) + unit + "、" + std::to_string(pts) + " pts。";
  };
  return "報酬。" +
         line("完成度", 100 - 4 * Module1::miss_count, "%",
              completion_pay(Module1::miss_count, level)) +
         line("残り時間", Module1::paint_left, "sec", time_pay(Module1::paint_left, level)) +
         line("早覚え", 10 - Module1::memo_left, "sec", memo_pay(Module1::memo_left, level)) +
         "合計 " + std::to_string(total) + " pts。";
}

void Form2::Cmd_Click() {
  Module1::score += total;
  Module1::jobs_done = static_cast<std::int16_t>(Module1::jobs_done + 1);
  Unload();
}

void Form2::mess(int x, int y, int c, const std::string& text) {
  tk::Window& w = window();
  w.set_current(x, y);
  w.set_fore_color(tk::QBColor(c));
  w.print(text);
}

std::string Form2::strnum(int a, int n) {
  const std::string padded = std::string(static_cast<std::size_t>(n), ' ') + std::to_string(a);
  return padded.substr(padded.size() - static_cast<std::size_t>(n));
}

std::int16_t Form2::completion_pay(std::int16_t miss_count, std::int16_t level) {
  // Each further cross costs less: 100, then 50, 40, 30 and 20.
  static constexpr std::array<std::int16_t, 6> base{250, 150, 100, 60, 30, 10};
  return static_cast<std::int16_t>(base[static_cast<std::size_t>(miss_count)] * level);
}

std::int16_t Form2::time_pay(std::int16_t paint_left, std::int16_t level) {
  return static_cast<std::int16_t>(paint_left * 2 * level);
}

std::int16_t Form2::memo_pay(std::int16_t memo_left, std::int16_t level) {
  return static_cast<std::int16_t>(std::max(0, memo_left * level));
}
