#include "story/Form3.h"

#include "app/Module1.h"
#include "app/openings.h"
#include "app/rounding.h"

namespace {

tk::WindowDesign design() {
  tk::WindowDesign s;
  s.caption = "Pennavel";
  s.frame = tk::Frame::dialog;
  s.taskbar = false;
  s.start = tk::StartPos::screen_centre;
  s.background = tk::RGB(128, 255, 255);
  // The desktop's proportional Japanese face: narrow enough that the version
  // line, printed from x = 240 at 18 points, ends inside the window.
  s.font.face = "ＭＳ Ｐゴシック";
  return s;
}

constexpr int opening_scenes = 37;

}  // namespace

Form3::Form3()
    : tk::Form(design()),
      Label1(window().add_label("Label1")),
      Timer1(window().add_timer("Timer1")) {
  Label1.set_caption("Click to Start");
  Label1.set_font({"Impact", 18, true});
  Label1.set_fore_color(tk::RGB(255, 0, 0));
  Label1.move(0, 0, 161, 36);  // designed size; the load places it
  Label1.on_click = [this] { Label1_Click(); };
  window().on_click = [this] { Form_Click(); };
  window().on_key_down = [this](std::int16_t k, std::int16_t s) { Form_KeyDown(k, s); };
  window().set_accessible_name("タイトル画面");
  Timer1.set_interval(500);
  Timer1.set_enabled(true);
  Timer1.on_tick = [this] { Timer1_Timer(); };
}

void Form3::Form_Load() {
  tpp_x = round_half_away(tk::twips_per_pixel_x());
  tpp_y = round_half_away(tk::twips_per_pixel_y());
  window().set_outer_size_twips(400 * tpp_x, 300 * tpp_y);
  mess(8, 240, 9, 18, "(C) 2026 Quillmoor Works");
  mess(16, 16, 1, 12, "Quillmoor Epsiode 1");
  mess(8, 64, 2, 36, "Pennavel");
  mess(240, 112, 12, 18, "Version 1.00");
  Label1.move(128, 160);
  blink = 0;
  // Every line, whatever the blink shows now, and how to start by keys,
  // which the screen never says.
  window().set_accessible_description(
      "Pennavel。Quillmoor Epsiode 1。Version 1.00。(C) 2026 Quillmoor Works。Click to "
      "Start。Returnキーで始まります。");
  Show();
}

void Form3::mess(int x, int y, int c, double s, const std::string& text) {
  tk::Window& w = window();
  w.set_current(x, y);
  w.set_bold(true);
  w.set_fore_color(tk::QBColor(c));
  w.set_font_size(s);
  w.print(text);
}

void Form3::Timer1_Timer() {
  if (blink == -1) {
    Label1.set_visible(true);
    blink = 0;
  } else if (blink == 0) {
    Label1.set_visible(false);
    blink = -1;
  }
}

void Form3::Form_Click() { go_init(); }
void Form3::Label1_Click() { go_init(); }

void Form3::Form_KeyDown(std::int16_t KeyCode, std::int16_t Shift) {
  if (Shift & (tk::vbCtrlMask | tk::vbAltMask)) return;
  if (KeyCode == tk::vbKeyReturn || KeyCode == tk::vbKeySpace) go_init();
}

void Form3::go_init() {
  const int answer = tk::MsgBox("冒頭のストーリーを見ますか？", tk::Buttons::yes_no, "最初に");
  if (answer == tk::vbYes) {
    for (int i = 1; i <= opening_scenes; ++i) {
      Module1::scene = "story" + std::to_string(i);
      openings::show_scene_modal();
    }
  }
  Unload();
  openings::show_board();
}
