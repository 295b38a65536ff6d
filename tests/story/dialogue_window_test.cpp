/*
 * Opens the dialogue window on a headless binding, one scene key at a time, and compares what it
 * shows with a table of expectations. A key goes in through the global Module1::scene, the form is
 * shown, and its caption, portrait visibility and spoken description are read back. Most tests
 * take that snapshot through shown(), while the layout and closing tests work on the live form.
 * The scene and the score are globals, so they must be set before the window opens.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/Module1.h"
#include "app/forms.h"
#include "app/openings.h"
#include "payout/end_code.h"
#include "story/Form4.h"
#include "story/scene_script.h"
#include "toolkit/headless/headless.h"

namespace {

// Holds its own copies, so a snapshot stays usable after the window and the headless binding it
// came from are gone.
struct Shown {
  std::string text;
  bool heroine = false, boss = false;
  std::string spoken;  // what readers say of the window when it appears
};

// Loads the dialogue window for `key` and leaves it up, to be looked at.
Form4& open_scene(const std::string& key) {
  // The key must be in place before show(), which is not given it as an argument.
  Module1::scene = key;
  tk::Lifecycle::dispatch(nullptr, [] { forms::form4().show(); });
  return *forms::form4().get();
}

// Each call has its own Headless, so no window carries over from one key to the next. The result
// is built before h is destroyed.
Shown shown(const std::string& key) {
  headless::Headless h;
  const Form4& f = open_scene(key);
  return {f.Label1.caption(), f.Picture1.visible(), f.Picture2.visible(),
          f.window().accessible_description()};
}

// Splits at '\r' only and keeps empty lines: "a\r\rb" gives "a", "", "b". Empty text still gives
// one empty line, never an empty vector.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines{""};
  for (char c : text) {
    if (c == '\r')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

// The cast to unsigned char is needed because toupper is undefined for negative char values.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Raises the characters at even indices, so "story1" becomes "StOrY1".
std::string alternating(std::string s) {
  for (std::size_t i = 0; i < s.size(); i += 2)
    s[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
  return s;
}

// The line count includes the empty lines: story4 has 4 lines, of which the second is empty.
struct SceneRow {
  const char* key;
  char portrait;  // 'H' heroine, 'B' shopkeeper, 'N' none
  int lines;
  std::set<int> empty;  // 1-based
};

// Row order counts, because the keys are compared in sequence with scene_script::scenes(). A new
// scene needs its row at the same position.
const std::vector<SceneRow>& scene_table() {
  static const std::vector<SceneRow> rows{
      {"story1", 'N', 3, {}},     {"story2", 'H', 3, {}},   {"story3", 'H', 5, {}},
      {"story4", 'N', 4, {2}},    {"story5", 'H', 2, {}},   {"story6", 'N', 2, {}},
      {"story7", 'H', 1, {}},     {"story8", 'N', 3, {}},   {"story9", 'N', 2, {}},
      {"story10", 'H', 1, {}},    {"story11", 'N', 1, {}},  {"story12", 'H', 2, {}},
      {"story13", 'N', 3, {}},    {"story14", 'H', 1, {}},  {"story15", 'H', 2, {}},
      {"story16", 'N', 4, {}},    {"story17", 'H', 1, {}},  {"story18", 'N', 1, {}},
      {"story19", 'H', 2, {}},    {"story20", 'H', 2, {}},  {"story21", 'N', 2, {}},
      {"story22", 'H', 2, {}},    {"story23", 'N', 3, {2}}, {"story24", 'H', 2, {}},
      {"story25", 'N', 1, {}},    {"story26", 'B', 1, {}},  {"story27", 'H', 2, {}},
      {"story28", 'B', 2, {}},    {"story29", 'H', 3, {}},  {"story30", 'B', 4, {}},
      {"story31", 'N', 1, {}},    {"story32", 'B', 3, {}},  {"story33", 'B', 2, {}},
      {"story34", 'B', 3, {}},    {"story35", 'B', 3, {}},  {"story36", 'B', 3, {}},
      {"story37", 'H', 1, {}},    {"clear1", 'H', 1, {}},   {"clear2", 'H', 1, {}},
      {"clear3", 'H', 1, {}},     {"clear4", 'H', 2, {}},   {"gameover1", 'H', 1, {}},
      {"gameover2", 'N', 4, {3}}, {"allclear", 'H', 4, {}},
  };
  return rows;
}

TEST(Dialogue, load_lays_the_window_out) {
  struct Row {
    double tpp_x, tpp_y;
    tk::Rect outer;  // what the binding makes of the twips
  };
  // Rounded, not truncated, before sizing: 15.6 counts as 16, 14.6 as 15.
  const std::vector<Row> rows{
      {15, 15, {0, 0, 300, 192}}, {12, 12, {0, 0, 300, 192}}, {15.6, 14.6, {0, 0, 308, 197}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tpp_x);
    headless::Headless h;
    h.set_twips_per_pixel(row.tpp_x, row.tpp_y);
    Form4& f = open_scene("story1");
    const tk::WindowDesign& design = f.window().design();
    EXPECT_EQ(design.caption, "Pennavel");
    EXPECT_EQ(design.frame, tk::Frame::dialog);
    EXPECT_FALSE(design.taskbar);
    EXPECT_EQ(design.start, tk::StartPos::owner_centre);
    EXPECT_EQ(design.background, tk::system_color(tk::SysColor::button_face));
    // At 15.6 by 14.6 the size is 300 * 16 = 4800 by 192 * 15 = 2880 twips, which is 307.7 by
    // 197.3 pixels, hence 308 by 197. Truncated factors of 15 and 14 would give 288 by 184.
    EXPECT_EQ(headless::Headless::outer(f.window()), row.outer);
    EXPECT_TRUE(f.window().shown());

    // The controls are expected at the same pixels in all three rows; only the outer size varies
    // with the twips.
    EXPECT_EQ(f.Picture1.geometry(), (tk::Rect{16, 16, 36, 36}));
    EXPECT_EQ(f.Picture2.geometry(), (tk::Rect{16, 16, 36, 36}));
    EXPECT_EQ(f.Picture1.draw_width(), 32);  // the portrait fills it inside the border
    EXPECT_EQ(f.Picture2.draw_height(), 32);
    EXPECT_EQ(f.Picture1.image(), "heroine");
    EXPECT_EQ(f.Picture2.image(), "boss");
    EXPECT_EQ(f.Label1.geometry(), (tk::Rect{56, 16, 224, 96}));
    EXPECT_EQ(f.Label1.font(), (tk::Font{"ＭＳ Ｐゴシック", 12, true}));
    EXPECT_EQ(f.Cmd.geometry(), (tk::Rect{122, 120, 96, 32}));
    EXPECT_EQ(f.Cmd.caption(), "▼");
    EXPECT_EQ(f.Cmd.font().points, 18);
  }
}

TEST(Dialogue, every_scene_shows_its_portrait_and_its_lines_in_order) {
  std::vector<std::string> keys;
  for (const auto& s : scene_script::scenes()) keys.emplace_back(s.key);
  std::vector<std::string> expected_keys;
  for (const SceneRow& r : scene_table()) expected_keys.emplace_back(r.key);
  EXPECT_EQ(keys, expected_keys);

  std::set<std::string> texts;
  for (const SceneRow& r : scene_table()) {
    SCOPED_TRACE(r.key);
    const Shown s = shown(r.key);
    EXPECT_EQ(s.heroine, r.portrait == 'H');
    EXPECT_EQ(s.boss, r.portrait == 'B');
    // lines_of() does not split at '\n', so a stray one would hide inside a line.
    EXPECT_EQ(s.text.find('\n'), std::string::npos);
    const auto lines = lines_of(s.text);
    // Must be an ASSERT, since the loop below indexes up to r.lines.
    ASSERT_EQ(static_cast<int>(lines.size()), r.lines);
    for (int i = 1; i <= r.lines; ++i)
      EXPECT_EQ(lines[static_cast<std::size_t>(i - 1)].empty(), r.empty.count(i) == 1)
          << "line " << i;
    // insert() reports false in second when an earlier scene already had this text.
    EXPECT_TRUE(texts.insert(s.text).second) << "same text as another scene";
    // Readers hear who speaks, then the lines run on as one sentence.
    std::string run_on;
    // Joined with nothing between, so the expected speech has no trace of the line breaks or empty
    // lines.
    for (const std::string& line : lines) run_on += line;
    const std::string who = r.portrait == 'H' ? "オルナ：" : r.portrait == 'B' ? "親方：" : "";
    EXPECT_EQ(s.spoken, who + run_on);
  }
}

TEST(Dialogue, the_second_scene_points_at_the_portrait) {
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(shown("story2").text.rfind("←", 0), 0u);
}

TEST(Dialogue, letter_case_of_the_key_does_not_matter) {
  for (const SceneRow& r : scene_table()) {
    SCOPED_TRACE(r.key);
    const Shown lower = shown(r.key);
    for (const std::string& key : {upper(r.key), alternating(r.key)}) {
      const Shown other = shown(key);
      EXPECT_EQ(other.text, lower.text) << key;
      EXPECT_EQ(other.heroine, lower.heroine) << key;
      EXPECT_EQ(other.boss, lower.boss) << key;
    }
  }
}

// The keys cover stray spaces, a missing or padded number, numbers out of range, trailing
// characters and full-width letters. None may be trimmed or matched by prefix.
TEST(Dialogue, a_key_that_matches_no_scene_whole_shows_an_empty_box_and_both_portraits) {
  for (const char* key : {"", "story1 ", " story1", "story", "story01", "story0", "story38",
                          "story1x", "clear5", "gameover", "allclear2", "ｓｔｏｒｙ１"}) {
    SCOPED_TRACE(std::string("\"") + key + "\"");
    const Shown s = shown(key);
    EXPECT_EQ(s.text, "");
    EXPECT_TRUE(s.heroine);
    EXPECT_TRUE(s.boss);
  }
}

TEST(Dialogue, closing_scenes_frame_the_score_and_the_end_code) {
  // Runs from a single digit up to the largest score, so the text is checked at several number
  // widths.
  for (const std::int32_t score : {0, 7, 1234, Module1::max_score}) {
    SCOPED_TRACE(score);
    Module1::score = score;
    // Taken after the score is set, as ps() receives no argument.
    const std::string code = ps();
    ASSERT_EQ(code.size(), 4u);
    const std::string pts = std::to_string(score);

    EXPECT_EQ(shown("gameover2").text,
              "ＧＡＭＥ　ＯＶＥＲ\rあ～にんぐ：" + pts + " Pts.\r\rまじかるこーど：　" + code);

    const auto lines = lines_of(shown("allclear").text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("「", 0), 0u);
    EXPECT_EQ(lines[1], "最終あ～にんぐは：" + pts + "Pts.、");
    EXPECT_EQ(lines[2], "まじかるこーどは" + code + "です。");
    EXPECT_TRUE(lines[3].ends_with("」"));
  }
  // The score outlives this test, so it is put back to zero for those that follow.
  Module1::score = 0;
}

TEST(Dialogue, the_button_and_the_close_box_end_a_scene_alike) {
  struct Row {
    const char* name;
    std::function<void(headless::Headless&, Form4&)> end;
  };
  const std::vector<Row> rows{
      {"button", [](headless::Headless& h, Form4& f) { h.click(f.Cmd); }},
      {"close box", [](headless::Headless& h, Form4& f) { h.close_box(f.window()); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    headless::Headless h;
    Module1::scene = "story26";
    int acted = 0;
    std::string text;
    // Runs while show_scene_modal() is still waiting, so the scene has to be ended from in here.
    // It must be installed before the dispatch below.
    h.on_modal = [&](tk::Window& w) {
      ++acted;
      // Stops a second round if ending the scene did not close it. The ASSERT leaves only this
      // lambda, not the test.
      ASSERT_LE(acted, 1) << "the scene did not close";
      EXPECT_TRUE(headless::Headless::modal(w));
      Form4& f = *forms::form4().get();
      // Copied before r.end, since the form is expected to be unloaded afterwards.
      text = f.Label1.caption();
      r.end(h, f);
    };
    bool returned = false;
    tk::Lifecycle::dispatch(nullptr, [&] {
      openings::show_scene_modal();
      returned = true;
    });
    // Set only once the modal call has come back, which shows that the caller regains control.
    EXPECT_TRUE(returned);
    EXPECT_EQ(acted, 1);
    EXPECT_FALSE(text.empty());
    EXPECT_FALSE(forms::form4().loaded());
  }
}

}  // namespace
