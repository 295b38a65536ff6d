#include "story/Form4.h"

#include <string>

#include "app/Module1.h"
#include "app/ascii.h"
#include "app/rounding.h"
#include "story/scene_script.h"

namespace {

tk::WindowDesign design() {
  tk::WindowDesign s;
  s.caption = "Pennavel";
  s.frame = tk::Frame::dialog;
  s.taskbar = false;
  s.start = tk::StartPos::owner_centre;
  s.background = tk::system_color(tk::SysColor::button_face);
  return s;
}

// Sized to its picture at design time, as the load places it again: the
// picture goes into an area that already has its size.
void portrait(tk::Picture& p, const std::string& image) {
  p.set_border(tk::Border::sunken);
  p.move(16, 16, 36, 36);
  p.set_image(image);
}

}  // namespace

Form4::Form4()
    : tk::Form(design()),
      Picture1(window().add_picture("Picture1")),
      Picture2(window().add_picture("Picture2")),
      Label1(window().add_label("Label1")),
      Cmd(window().add_button("Cmd")) {
  portrait(Picture1, "heroine");
  portrait(Picture2, "boss");
  window().set_accessible_name("会話画面");
  Picture1.set_accessible_name("オルナ");
  Picture2.set_accessible_name("親方");
  Cmd.set_accessible_name("次へ");
  Label1.set_boxed(true);
  Label1.set_font({"ＭＳ Ｐゴシック", 12, true});
  Cmd.on_click = [this] { Cmd_Click(); };
}

void Form4::Form_Load() {
  tpp_x = round_half_away(tk::twips_per_pixel_x());
  tpp_y = round_half_away(tk::twips_per_pixel_y());
  window().set_outer_size_twips(300 * tpp_x, 192 * tpp_y);
  Picture1.move(16, 16, 36, 36);
  Picture2.move(16, 16, 36, 36);
  Label1.move(56, 16, 224, 96);
  Cmd.move(122, 120, 96, 32);
  tk::Font f = Cmd.font();
  f.points = 18;
  Cmd.set_font(f);
  Cmd.set_caption("▼");
  serif();
}

void Form4::serif() {
  using scene_script::Portrait;
  const scene_script::Scene* s = scene_script::find(ascii_lower(Module1::scene));
  if (!s) return;  // an unknown key leaves the box empty and both portraits up
  Picture1.set_visible(s->portrait == Portrait::heroine);
  Picture2.set_visible(s->portrait == Portrait::boss);
  Label1.set_caption(scene_script::text(*s));
  window().set_accessible_description(spoken(*s));
}

// Who says it (the narrator goes unnamed, as the box shows no portrait), then
// the lines run on: the box breaks them to fit, a voice should not pause there.
std::string Form4::spoken(const scene_script::Scene& s) const {
  std::string words;
  for (const char ch : scene_script::text(s))
    if (ch != '\r') words += ch;
  if (s.portrait == scene_script::Portrait::none) return words;
  const tk::Picture& who = s.portrait == scene_script::Portrait::heroine ? Picture1 : Picture2;
  return who.accessible_name() + "：" + words;
}

void Form4::Cmd_Click() { Unload(); }
