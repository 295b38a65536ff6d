// The start-up's own font configuration against the system's: the same faces
// in the same order, the same face and rendering settings for what the game
// asks for, and the same pixels in its first windows.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/qt/qt_fontconfig.h"

namespace {

// Owns both configurations for the length of one test. The system's is loaded only if build() gave
// one, so a test must check built before it uses either; if it is null, reason goes into the skip
// message. Copying the struct would destroy the configurations twice.
struct Configs {
  Configs() {
    std::string why;
    built = qtk::fontconfig::build(&why);
    reason = why;
    if (built) system = FcInitLoadConfigAndFonts();
  }
  ~Configs() {
    if (built) FcConfigDestroy(built);
    if (system) FcConfigDestroy(system);
  }
  FcConfig* built = nullptr;
  FcConfig* system = nullptr;
  std::string reason;
};

// Joins all values of one property with commas, so that whole patterns can be compared as strings
// and a mismatch can be read in the test output. A property the pattern lacks gives "".
// FcPatternGet lends its values, so the pattern must outlive the call.
std::string text(FcPattern* p, const char* object) {
  FcValue v;
  std::ostringstream s;
  // A pattern can hold several values under one name, such as a family name in several languages;
  // the loop ends at the first index that has none.
  for (int i = 0; FcPatternGet(p, object, i, &v) == FcResultMatch; ++i) {
    if (i) s << ",";
    switch (v.type) {
      case FcTypeString:
        s << reinterpret_cast<const char*>(v.u.s);
        break;
      case FcTypeInteger:
        s << v.u.i;
        break;
      case FcTypeDouble:
        s << v.u.d;
        break;
      case FcTypeBool:
        s << (v.u.b ? "true" : "false");
        break;
      case FcTypeMatrix:
        s << v.u.m->xx << " " << v.u.m->xy << " " << v.u.m->yx << " " << v.u.m->yy;
        break;
      default:
        // For other types the string shows that a value is there, but not which.
        s << "?";
    }
  }
  return s.str();
}

// What Qt takes from a match to draw a face: which file, and how.
std::string drawn_with(FcConfig* config, const std::string& family, int weight, double pixels,
                       const char* lang) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(p, FC_WEIGHT, weight);
  FcPatternAddDouble(p, FC_PIXEL_SIZE, pixels);
  // An empty lang leaves the property out of the request altogether, which is a case of its own
  // beside "ja" and "en".
  if (*lang) FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  // The order matters: the configuration's rules edit the request first, then the defaults fill
  // what is still unset. FcFontMatch and FcFontSort expect a pattern that has been through both.
  FcConfigSubstitute(config, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* match = FcFontMatch(config, p, &result);
  std::string s = "none";
  if (match) {
    s.clear();
    for (const char* object :
         {FC_FILE, FC_INDEX, FC_FAMILY, FC_WEIGHT, FC_ANTIALIAS, FC_HINTING, FC_HINT_STYLE,
          FC_AUTOHINT, FC_EMBOLDEN, FC_LCD_FILTER, FC_RGBA, FC_MATRIX, FC_EMBEDDED_BITMAP})
      s += std::string(object) + "=" + text(match, object) + " ";
    FcPatternDestroy(match);
  }
  // The first faces of the fallback list Qt asks for when a face lacks a
  // character.
  FcFontSet* sorted = FcFontSort(config, p, FcTrue, nullptr, &result);
  // Compares the first three faces at most; a shorter or null list simply adds less.
  for (int i = 0; sorted && i < sorted->nfont && i < 3; ++i)
    s += " then " + text(sorted->fonts[i], FC_FILE);
  if (sorted) FcFontSetDestroy(sorted);
  FcPatternDestroy(p);
  return s;
}

// An empty pattern matches every font, and the object set names the properties to be returned. The
// result is left unsorted, so comparing two of these vectors also compares the order. An entry has
// the form file#index family style.
std::vector<std::string> listed(FcConfig* config) {
  FcPattern* p = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, nullptr);
  FcFontSet* set = FcFontList(config, p, os);
  std::vector<std::string> out;
  for (int i = 0; set && i < set->nfont; ++i)
    out.push_back(text(set->fonts[i], FC_FILE) + "#" + text(set->fonts[i], FC_INDEX) + " " +
                  text(set->fonts[i], FC_FAMILY) + " " + text(set->fonts[i], FC_STYLE));
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(p);
  return out;
}

TEST(fontconfig, lists_the_same_faces_in_the_same_order_as_the_system) {
  const Configs c;
  if (!c.built) GTEST_SKIP() << "the system's configuration is used here: " << c.reason;
  const std::vector<std::string> ours = listed(c.built), theirs = listed(c.system);
  // Two empty lists would be equal, so the comparison alone could pass without a single face.
  EXPECT_FALSE(ours.empty());
  EXPECT_EQ(ours, theirs);
}

TEST(fontconfig, picks_and_renders_the_games_faces_as_the_system_does) {
  const Configs c;
  if (!c.built) GTEST_SKIP() << "the system's configuration is used here: " << c.reason;
  // The faces the windows ask for as the binding passes them on (installed
  // ones only), and the generic names a fallback goes through, at the sizes
  // the game prints in and one below the size where DejaVu loses its hinting.
  const std::vector<std::string> families{"IPAPGothic",
                                          "IPAGothic",
                                          "Liberation Sans Narrow",
                                          "DejaVu Sans",
                                          "DejaVu Sans Condensed",
                                          "DejaVu Sans Mono",
                                          "sans-serif",
                                          "serif",
                                          "monospace",
                                          "Sans Serif"};
  int compared = 0;
  for (const std::string& family : families)
    for (const int weight : {FC_WEIGHT_REGULAR, FC_WEIGHT_BOLD})
      for (const double pixels : {6.0, 12.0, 16.0, 24.0, 48.0})
        for (const char* lang : {"", "ja", "en"}) {
          // Reaches 300: 10 families, 2 weights, 5 sizes and 3 languages. EXPECT_EQ lets the loops
          // run on after a mismatch, so one run reports every combination that differs.
          ++compared;
          EXPECT_EQ(drawn_with(c.built, family, weight, pixels, lang),
                    drawn_with(c.system, family, weight, pixels, lang))
              << family << " weight " << weight << " at " << pixels << " px, lang \"" << lang
              << "\"";
        }
  EXPECT_GT(compared, 0);
}

// The variable belongs to the whole process, so it is unset right after build(), before any check,
// and cannot reach a later test. The refusal must also name the variable in its reason.
TEST(fontconfig, settings_of_ones_own_keep_the_systems_configuration) {
  // FONTCONFIG_FILE names the system's own file: still a choice that is not ours.
  ::setenv("FONTCONFIG_FILE", "/etc/fonts/fonts.conf", 1);
  std::string why;
  FcConfig* built = qtk::fontconfig::build(&why);
  ::unsetenv("FONTCONFIG_FILE");
  EXPECT_EQ(built, nullptr);
  if (built) FcConfigDestroy(built);
  EXPECT_NE(why.find("FONTCONFIG_FILE"), std::string::npos) << why;
}

// A file that cannot be opened reads as "", which then fails the caller's comparison instead of
// throwing.
std::string read(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the program's start-up with the built or the system's configuration.
std::filesystem::path render(const std::string& mode, bool system,
                             const std::filesystem::path& tmp) {
  // Each run gets its own directory, such as story.built and story.system, so the two sets of
  // pictures never overwrite each other.
  const std::filesystem::path dir = tmp / (mode + (system ? ".system" : ".built"));
  std::filesystem::create_directories(dir);
  // The assignments before the command apply to the child process alone. A scale factor of 1 keeps
  // the desktop's scaling out of the pictures. The paths stand in single quotes, so they must not
  // contain one.
  const std::string cmd = std::string("PENNAVEL_SYSTEM_FONTCONFIG=") + (system ? "1" : "0") +
                          " QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1 '" RENDER_WINDOWS "' '" +
                          dir.string() + "' " + mode + " 2>'" + dir.string() + "/log'";
  // The bool parameter hides the function's plain name, hence std::system. A failed run is
  // reported with its log, but the directory is still returned and the caller goes on.
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(status, 0) << cmd << "\n" << read(dir / "log");
  return dir;
}

TEST(fontconfig, the_first_windows_show_the_same_pixels_with_either_configuration) {
  const Configs c;
  if (!c.built) GTEST_SKIP() << "the system's configuration is used here: " << c.reason;
  // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char pattern[] = "/tmp/pennavel-fontconfig-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path tmp = pattern;
  for (const std::string mode : {"story", "board"}) {
    const auto built = render(mode, false, tmp), system = render(mode, true, tmp);
    // Without these two checks, both runs could use the same configuration and the equal pixels
    // would prove nothing.
    EXPECT_EQ(read(built / "fontconfig"), "built");
    EXPECT_EQ(read(system / "fontconfig"), "system");
    const std::vector<std::string> windows =
        mode == "story" ? std::vector<std::string>{"title", "start_box", "scene"}
                        : std::vector<std::string>{"title", "start_box", "board", "board_box"};
    for (const std::string& w : windows) {
      const QImage a(QString::fromStdString((built / (w + ".png")).string()));
      const QImage b(QString::fromStdString((system / (w + ".png")).string()));
      ASSERT_FALSE(a.isNull()) << mode << ": no picture of " << w;
      // Equal sizes keep b.pixel() within range in the loop below, and a missing second picture
      // fails here because its size is empty.
      ASSERT_EQ(a.size(), b.size()) << mode << ": " << w;
      int differ = 0;
      for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) differ += a.pixel(x, y) != b.pixel(x, y);
      EXPECT_EQ(differ, 0) << mode << ": " << w << " differs in " << differ << " pixels";
    }
  }
  // A failed ASSERT returns before this and leaves the pictures in place; after a failed EXPECT
  // they are removed.
  std::filesystem::remove_all(tmp);
}

}  // namespace
