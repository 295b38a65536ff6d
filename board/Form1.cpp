#include "board/Form1.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/Module1.h"
#include "app/ascii.h"
#include "app/openings.h"
#include "app/rounding.h"
#include "board/pattern_book.h"

namespace {

const std::string boss = "親方のせりふ";

tk::WindowDesign board_design() {
  tk::WindowDesign s;
  s.caption = "Pennavel";
  s.frame = tk::Frame::single;
  s.taskbar = true;
  s.start = tk::StartPos::owner_centre;
  s.background = tk::system_color(tk::SysColor::button_face);
  return s;
}

int digit(char ch) { return ch - '0'; }

// Both ends included; written so that a NaN position is outside too.
bool inside(float v, float last) { return v >= 0 && v <= last; }

// Mouse positions arrive unrounded; a half goes to the even neighbour.
int round_half_even(float v) { return static_cast<int>(std::lrint(v)); }

tk::Point panel_corner(int index, int offset) {
  return {32 * (index % 5) + offset, 32 * (index / 5) + offset};
}

// In palette order, as a Japanese player names them.
const std::array<std::string, 7> colour_names{"白", "赤", "緑", "青", "水色", "マゼンタ", "黄"};

}  // namespace

Form1::Form1()
    : tk::Form(board_design()),
      P_sc(window().add_label("P_sc")),
      P_Lv(window().add_label("P_Lv")),
      Panel(window().add_picture("Panel")),
      Label1(window().add_label("Label1")),
      S_color(window().add_picture("S_color")),
      Cmd(window().add_button("Cmd")),
      Pal(window().add_picture("Pal")),
      Timer1(window().add_timer("Timer1")) {
  const tk::Font impact{"Impact", 18, false};
  for (tk::Label* l : {&P_sc, &P_Lv}) {
    l->set_font(impact);
    l->set_fore_color(tk::RGB(0, 0, 255));
  }
  P_sc.set_caption("SCORE:11111");
  P_Lv.set_caption("Level:1");
  Label1.set_font({"ＭＳ Ｐゴシック", 24, true});
  Cmd.set_caption("Command1");

  Panel.set_border(tk::Border::flat);
  Panel.set_background(tk::RGB(255, 255, 255));
  for (tk::Picture* p : {&S_color, &Pal}) {
    p->set_border(tk::Border::flat);
    p->set_background(tk::system_color(tk::SysColor::window));
  }
  Timer1.set_interval(500);
  Timer1.set_enabled(false);

  Timer1.on_tick = [this] { Timer1_Timer(); };
  Cmd.on_click = [this] { Cmd_Click(); };
  Pal.on_mouse_down = [this](std::int16_t b, std::int16_t s, float x, float y) {
    Pal_MouseDown(b, s, x, y);
  };
  Panel.on_mouse_down = [this](std::int16_t b, std::int16_t s, float x, float y) {
    Panel_MouseDown(b, s, x, y);
  };
  Panel.on_key_down = [this](std::int16_t k, std::int16_t s) { Panel_KeyDown(k, s); };

  window().set_accessible_name("作業画面");
  Panel.set_accessible_name("パネル");
  Pal.set_accessible_name("パレット");
  Pal.set_parts(tk::Picture::Parts::list, 7, {colour_names.begin(), colour_names.end()});
  panel_colour_.fill(colour_names[0]);
  std::vector<std::string> panels;
  for (int i = 0; i < 25; ++i) panels.push_back(panel_name(i, colour_names[0], false));
  Panel.set_parts(tk::Picture::Parts::table, 5, std::move(panels));
  S_color.set_accessible_name("選んだ色：" + colour_names[0]);
}

void Form1::Form_Load() {
  tk::randomize();
  tpp_x = round_half_away(tk::twips_per_pixel_x());
  tpp_y = round_half_away(tk::twips_per_pixel_y());
  window().set_outer_size_twips(300 * tpp_x, 300 * tpp_y);

  Panel.move(16, 48, 162, 162);
  Panel.clear();
  Pal.move(16, 224, 170, 26);
  Pal.set_visible(false);
  S_color.move(192, 112, 26, 26);
  S_color.set_visible(false);
  // Captioned before the record is reset, so these may show the last game's
  // values; the first deal captions them again before anyone sees them.
  P_sc.move(16, 4, 144, 32);
  P_sc.set_caption("Score:" + std::to_string(Module1::score));
  P_Lv.move(160, 4, 144, 32);
  P_Lv.set_caption("Level:" + std::to_string(Module1::jobs_done + 1));
  Timer1.set_interval(500);
  Timer1.set_enabled(false);
  Label1.set_caption("");
  Cmd.set_visible(false);
  Cmd.move(192, 160, 96, 48);
  Label1.move(192, 64, 96, 56);

  draw_grid_outline();
  for (std::size_t i = 0; i < patterns.size(); ++i) patterns[i] = board::pattern_book[i];
  for (std::size_t k = 0; k < colors.size(); ++k) colors[k] = board::palette_bits[k];
  draw_palette_strip();

  Module1::score = 0;
  Module1::jobs_done = 0;
  set_panel();
}

void Form1::refresh_captions() {
  P_sc.set_caption("Score:" + std::to_string(Module1::score));
  P_Lv.set_caption("Level:" + std::to_string(Module1::jobs_done + 1));
}

void Form1::draw_grid_outline() {
  for (int i = 0; i < 25; ++i)
    Panel.box(panel_corner(i, 1), {29, 29}, tk::QBColor(0), tk::Corner::relative);
}

// Drawn once while the strip is hidden; its retained image keeps it for every
// paint phase of the game.
void Form1::draw_palette_strip() {
  for (std::int16_t k = 0; k < 7; ++k) {
    Pal.box({24 * k + 1, 1}, {21, 21}, tk::QBColor(0), tk::Corner::relative);
    Pal.fill_box({24 * k + 2, 2}, {19, 19}, palette_color(k), tk::Corner::relative);
  }
}

tk::Color Form1::palette_color(std::int16_t index) const {
  const std::string& bits = colors[static_cast<std::size_t>(index)];
  const auto level = [&](std::size_t n) {
    return static_cast<int>(std::lround(digit(bits[n]) * 255.0));
  };
  return tk::RGB(level(0), level(1), level(2));
}

void Form1::fill_panel(int index, tk::Color c) {
  Panel.fill_box(panel_corner(index, 2), {27, 27}, c, tk::Corner::relative);
  const auto at = static_cast<std::size_t>(index);
  panel_colour_[at] = colour_name(c);
  panel_crossed_[at] = false;  // the fill covers the cross
  tell_panel(index);
}

void Form1::fill_swatch(tk::Color c) {
  S_color.fill_box({0, 0}, {23, 23}, c, tk::Corner::absolute);
  S_color.set_accessible_name("選んだ色：" + colour_name(c));
}

std::string Form1::panel_name(int index, const std::string& colour, bool crossed) {
  return std::to_string(index / 5 + 1) + "行" + std::to_string(index % 5 + 1) + "列" +
         (colour.empty() ? "" : " " + colour) + (crossed ? " ×" : "");
}

// The board only ever fills with palette colours (white clears).
std::string Form1::colour_name(tk::Color c) const {
  for (std::int16_t k = 0; k < 7; ++k)
    if (!colors[static_cast<std::size_t>(k)].empty() && palette_color(k) == c)
      return colour_names[static_cast<std::size_t>(k)];
  return c == tk::Color{255, 255, 255} ? colour_names[0] : "";
}

void Form1::tell_panel(int index) {
  const auto at = static_cast<std::size_t>(index);
  Panel.set_part_name(index, panel_name(index, panel_colour_[at], panel_crossed_[at]));
}

void Form1::deal() {
  for (std::int16_t i = 0; i < 7; ++i) shuffle[static_cast<std::size_t>(i)] = i;
  for (int round = 0; round < 100; ++round) {
    const auto a = static_cast<std::size_t>(static_cast<int>(tk::rnd() * 6) + 1);
    const auto b = static_cast<std::size_t>(static_cast<int>(tk::rnd() * 6) + 1);
    std::swap(shuffle[a], shuffle[b]);
  }
  pick = static_cast<std::int16_t>(tk::rnd() * board::patterns_per_level);
  target =
      patterns[static_cast<std::size_t>(board::patterns_per_level * Module1::jobs_done + pick)];
  for (char& ch : target) ch = std::to_string(shuffle[static_cast<std::size_t>(digit(ch))]).front();
}

void Form1::set_panel() {
  Timer1.set_interval(500);
  refresh_captions();
  deal();
  Show();
  tk::MsgBox(
      "まずは、完成図を憶えてもらうぞ。\r"
      "１０秒間しか出ないから、しっかり憶えてくれ。\r"
      "１０秒経つ前に憶えたんなら、【憶えた！】を押してくれ。",
      tk::Buttons::ok, boss);
  for (int i = 0; i < 25; ++i)
    fill_panel(
        i, palette_color(static_cast<std::int16_t>(digit(target[static_cast<std::size_t>(i)]))));
  sec_left = 10;
  half_tick = 0;
  Timer1.set_enabled(true);
  phase = "memorize";
  Cmd.set_caption("憶えた！(&M)");
  Cmd.set_visible(true);
  Cmd.set_focus();     // from the grid, which had it while painting
  move_focus_cell(0);  // where a reader who tabs to the grid starts
  Label1.set_caption(std::to_string(sec_left));
  Label1.set_fore_color(tk::RGB(0, 0, 255));
}

void Form1::hide_panel() {
  fill_swatch(tk::QBColor(15));
  for (int i = 0; i < 25; ++i) {
    fill_panel(i, tk::QBColor(15));
    painted[static_cast<std::size_t>(i)] = 0;
  }
  Timer1.set_enabled(false);
  Label1.set_caption("30");
  Module1::memo_left = sec_left;
  Show();
  tk::MsgBox(
      "しっかり完成図は憶えたか？\r"
      "それじゃ、次は憶えたとおりに色を塗っていってくれ。\r"
      "制限時間は３０秒。そのあとに判定するからな。\r"
      "もし、３０秒経つ前に完成したのなら、【判定】ボタンを押してくれ。",
      tk::Buttons::ok, boss);
  Pal.set_visible(true);
  S_color.set_visible(true);
  phase = "answer";
  cur_color = 0;
  sec_left = 30;
  half_tick = 0;
  Timer1.set_enabled(true);
  Cmd.set_caption("判定(&C)");
  // Keys paint from here on, starting at the top-left panel every job.
  Pal.select_part(cur_color);
  move_focus_cell(0);
  Panel.set_focus();
}

void Form1::check_panel() {
  Timer1.set_enabled(false);
  Module1::miss_count = 0;
  phase = "check";
  Module1::paint_left = sec_left;
  Pal.set_visible(false);
  S_color.set_visible(false);
  Cmd.set_visible(false);
  Panel.set_focus_mark({});  // nothing is painted any more
  tk::MsgBox(
      "よし、お前の塗ったパネルと完成図のパネルをチェックするぞ。\r"
      "完成図と違う色のパネルがあったら、容赦なく「×」印をつけていく。\r"
      "「×」印が５つ以内なら報酬を払おう。\r"
      "６つ以上なら、直ちにクビだ。わかったな。",
      tk::Buttons::ok, boss);
  std::string crossed;
  for (int i = 0; i < 25; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (digit(target[at]) == painted[at]) continue;
    ++Module1::miss_count;
    print_cross(i);
    crossed += (crossed.empty() ? "" : "、") + panel_name(i, "", false);
  }
  // The crosses in words, before the verdict names only their count.
  window().announce(crossed.empty() ? "×なし" : "×：" + crossed);
  sec_left = 2;
  half_tick = 0;
  Timer1.set_enabled(true);
}

void Form1::print_cross(int index) {
  const tk::Point at = panel_corner(index, 4);
  Panel.set_current(at.x, at.y);
  Panel.set_fore_color(tk::RGB(0, 0, 0));
  Panel.set_font_size(18);
  Panel.set_bold(true);
  Panel.print("×");
  panel_crossed_[static_cast<std::size_t>(index)] = true;
  tell_panel(index);
}

std::string Form1::verdict_text(std::int16_t misses) {
  std::string text =
      misses == 0 ? "うむ。完璧だな。" : "「×」印は " + std::to_string(misses) + "箇所か。";
  text += '\r';
  text += misses <= 5 ? "いいだろう。よし、報酬を払おう。"
                      : "これはいかんな。残念ながら、お前はクビだ。";
  return text;
}

void Form1::show_scene(const std::string& key) {
  Module1::scene = key;
  openings::show_scene_modal();
}

// Runs inside the board's own tick with the timer off; the windows it opens
// nest here, and an ending unloads the board before the title comes back.
void Form1::hantei() {
  Timer1.set_enabled(false);
  tk::MsgBox(verdict_text(Module1::miss_count), tk::Buttons::ok, boss);
  if (Module1::miss_count > 5) {
    show_scene("gameover1");
    show_scene("gameover2");
    Unload();
    openings::show_title();
    return;
  }
  if (Module1::jobs_done != Module1::last_job)
    show_scene("clear" + std::to_string(Module1::jobs_done + 1));
  openings::show_results_modal();
  if (Module1::jobs_done > Module1::last_job) {
    tk::MsgBox("よくやった。これでお前の担当の仕事は終わりだ。\rなかなか筋がいいじゃないか。",
               tk::Buttons::ok, boss);
    show_scene("allclear");
    Unload();
    openings::show_title();
    return;
  }
  set_panel();
}

void Form1::Timer1_Timer() {
  half_tick = static_cast<std::int16_t>(1 - half_tick);
  if (half_tick == 1) return;
  --sec_left;
  tell_time_left();
  if (sec_left < 1) {
    sec_left = 0;
    const std::string p = ascii_lower(phase);
    if (p == "memorize") {
      hide_panel();
    } else if (p == "answer") {
      check_panel();
    } else if (p == "check") {
      hantei();
    }
  }
  // The tick that ends painting has already set the phase to "check", so the
  // label keeps its last count through the pause.
  if (phase != "check") Label1.set_caption(std::to_string(sec_left));
}

// A few warnings, not every second, and the end itself.
void Form1::tell_time_left() {
  const std::string p = ascii_lower(phase);
  const bool warned =
      (p == "memorize" && sec_left == 5) || (p == "answer" && (sec_left == 10 || sec_left == 5));
  if (warned) window().announce("残り" + std::to_string(sec_left) + "秒");
  if ((p == "memorize" || p == "answer") && sec_left < 1) window().announce("時間切れ");
}

void Form1::Cmd_Click() {
  const std::string p = ascii_lower(phase);
  if (p == "memorize") {
    hide_panel();
  } else if (p == "answer") {
    check_panel();
  }
}

void Form1::Pal_MouseDown(std::int16_t, std::int16_t, float X, float Y) {
  if (phase != "answer" || !inside(X, 167) || !inside(Y, 23)) return;
  pick_color(static_cast<std::int16_t>(round_half_even(X) / 24));
}

void Form1::Panel_MouseDown(std::int16_t, std::int16_t, float X, float Y) {
  if (phase != "answer" || !inside(X, 159) || !inside(Y, 159)) return;
  paint_panel(5 * (round_half_even(Y) / 32) + round_half_even(X) / 32);
}

void Form1::pick_color(std::int16_t index) {
  cur_color = index;
  fill_swatch(palette_color(cur_color));
  Pal.select_part(cur_color);
  window().announce(colour_names[static_cast<std::size_t>(cur_color)]);
}

void Form1::paint_panel(int index) {
  fill_panel(index, palette_color(cur_color));
  painted[static_cast<std::size_t>(index)] = cur_color;
  window().announce(panel_name(index, panel_colour_[static_cast<std::size_t>(index)], false));
}

// Digits 1 to 7 are the palette's entries from the left; the arrows stop at
// the grid's edges, so a player who loses count finds a corner by holding one.
// While memorizing the arrows only move over the picture, for a reader to
// hear it cell by cell, and Return and Space are the 憶えた！ button's.
void Form1::Panel_KeyDown(std::int16_t KeyCode, std::int16_t Shift) {
  if (Shift & (tk::vbCtrlMask | tk::vbAltMask)) return;
  const bool memorizing = phase == "memorize";
  if (!memorizing && phase != "answer") return;
  if (memorizing && (KeyCode == tk::vbKeyReturn || KeyCode == tk::vbKeySpace)) {
    Cmd_Click();
    return;
  }
  if (!memorizing && KeyCode >= tk::vbKey0 + 1 && KeyCode <= tk::vbKey0 + 7) {
    pick_color(static_cast<std::int16_t>(KeyCode - tk::vbKey0 - 1));
    return;
  }
  int row = focus_cell / 5, column = focus_cell % 5;
  switch (KeyCode) {
    case tk::vbKeyReturn:
    case tk::vbKeySpace:
      paint_panel(focus_cell);
      return;  // not while memorizing: answered above
    case tk::vbKeyLeft:
      column = std::max(0, column - 1);
      break;
    case tk::vbKeyRight:
      column = std::min(4, column + 1);
      break;
    case tk::vbKeyUp:
      row = std::max(0, row - 1);
      break;
    case tk::vbKeyDown:
      row = std::min(4, row + 1);
      break;
    default:
      return;
  }
  move_focus_cell(5 * row + column);
}

// The mark covers the panel's whole 32-pixel square, frame and gaps included.
void Form1::move_focus_cell(int index) {
  focus_cell = static_cast<std::int16_t>(index);
  Panel.set_focus_mark({32 * (index % 5), 32 * (index / 5), 32, 32}, index);
}
