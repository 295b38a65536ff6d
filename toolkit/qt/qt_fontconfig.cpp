#include "toolkit/qt/qt_fontconfig.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

namespace qtk::fontconfig {
namespace {

// The rule files of a Debian 12 desktop with the faces the game depends on,
// as fontconfig-config, fonts-dejavu, fonts-urw-base35 and the faces' own
// packages install them, at their default settings (slight hinting,
// greyscale antialiasing, no bitmap faces). A different choice there (full
// hinting, subpixel order, bitmaps) links another file, and so does a face
// package whose rules we do not repeat: either makes us keep the system's.
const std::set<std::string>& known_rule_files() {
  static const std::set<std::string> files{
      "10-hinting-slight.conf",
      "10-scale-bitmap-fonts.conf",
      "10-yes-antialias.conf",
      "11-lcdfilter-default.conf",
      "20-unhint-small-dejavu-lgc-sans-mono.conf",
      "20-unhint-small-dejavu-lgc-sans.conf",
      "20-unhint-small-dejavu-lgc-serif.conf",
      "20-unhint-small-dejavu-sans-mono.conf",
      "20-unhint-small-dejavu-sans.conf",
      "20-unhint-small-dejavu-serif.conf",
      "20-unhint-small-vera.conf",
      "30-metric-aliases.conf",
      "40-nonlatin.conf",
      "45-generic.conf",
      "45-latin.conf",
      "48-spacing.conf",
      "49-sansserif.conf",
      "50-user.conf",
      "51-local.conf",
      "57-dejavu-sans-mono.conf",
      "57-dejavu-sans.conf",
      "57-dejavu-serif.conf",
      "58-dejavu-lgc-sans-mono.conf",
      "58-dejavu-lgc-sans.conf",
      "58-dejavu-lgc-serif.conf",
      "60-generic.conf",
      "60-latin.conf",
      "61-urw-bookman.conf",
      "61-urw-c059.conf",
      "61-urw-d050000l.conf",
      "61-urw-fallback-backwards.conf",
      "61-urw-fallback-generics.conf",
      "61-urw-gothic.conf",
      "61-urw-nimbus-mono-ps.conf",
      "61-urw-nimbus-roman.conf",
      "61-urw-nimbus-sans.conf",
      "61-urw-p052.conf",
      "61-urw-standard-symbols-ps.conf",
      "61-urw-z003.conf",
      "65-fonts-persian.conf",
      "65-nonlatin.conf",
      "69-unifont.conf",
      "70-no-bitmaps.conf",
      "80-delicious.conf",
      "90-synthetic.conf",
      "README",
  };
  return files;
}

// What the system's files say about the faces installed with the game: the
// directories and caches, the spellings of the generic names, how glyphs are
// rasterised (slight hinting, greyscale antialiasing, the default LCD filter,
// no hinting for DejaVu and Vera below 7.5 pixels, synthetic bold and
// oblique), no bitmap faces, and the generic families' preferences, which
// decide the fallback for a character a face lacks (the Latin lists, then the
// Japanese Gothics and Minchos of the non-Latin ones, in their order; the
// narrow face's metric twins).
constexpr const char* rules = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
  <config><rescan><int>30</int></rescan></config>
  <selectfont><rejectfont><glob>*.dpkg-tmp</glob></rejectfont></selectfont>
  <selectfont><rejectfont><glob>*.dpkg-new</glob></rejectfont></selectfont>
  <selectfont><rejectfont><pattern>
    <patelt name="scalable"><bool>false</bool></patelt>
  </pattern></rejectfont></selectfont>

  <match target="pattern"><test qual="any" name="family"><string>mono</string></test>
    <edit name="family" mode="assign" binding="same"><string>monospace</string></edit></match>
  <match target="pattern"><test qual="any" name="family"><string>sans serif</string></test>
    <edit name="family" mode="assign" binding="same"><string>sans-serif</string></edit></match>
  <match target="pattern"><test qual="any" name="family"><string>sans</string></test>
    <edit name="family" mode="assign" binding="same"><string>sans-serif</string></edit></match>
  <match target="pattern"><test qual="any" name="family"><string>system ui</string></test>
    <edit name="family" mode="assign" binding="same"><string>system-ui</string></edit></match>

  <match target="pattern"><edit name="hintstyle" mode="append"><const>hintslight</const></edit></match>
  <match target="pattern"><edit name="antialias" mode="append"><bool>true</bool></edit></match>
  <match target="pattern"><edit name="lcdfilter" mode="append"><const>lcddefault</const></edit></match>
UNHINT
  <alias binding="same"><family>Liberation Sans Narrow</family><default><family>Arial Narrow</family></default></alias>
  <alias><family>Arial Narrow</family><default><family>Helvetica Narrow</family></default></alias>
  <alias binding="same"><family>Helvetica Narrow</family><accept><family>Nimbus Sans Narrow</family></accept></alias>
  <alias binding="same"><family>DejaVu Sans</family><default><family>sans-serif</family></default></alias>
  <alias binding="same"><family>DejaVu Sans Condensed</family><default><family>sans-serif</family></default></alias>
  <alias binding="same"><family>Liberation Sans</family><default><family>sans-serif</family></default></alias>
  <alias binding="same"><family>Liberation Sans Narrow</family><default><family>sans-serif</family></default></alias>
  <alias binding="same"><family>DejaVu Serif</family><default><family>serif</family></default></alias>
  <alias binding="same"><family>Liberation Serif</family><default><family>serif</family></default></alias>
  <alias binding="same"><family>DejaVu Sans Mono</family><default><family>monospace</family></default></alias>
  <alias binding="same"><family>Liberation Mono</family><default><family>monospace</family></default></alias>
  <alias binding="same"><family>IPAGothic</family><default><family>sans-serif</family></default></alias>
  <alias binding="same"><family>IPAPGothic</family><default><family>sans-serif</family></default></alias>
  <match target="pattern">
    <test qual="all" name="family" compare="not_eq"><string>sans-serif</string></test>
    <test qual="all" name="family" compare="not_eq"><string>serif</string></test>
    <test qual="all" name="family" compare="not_eq"><string>monospace</string></test>
    <edit name="family" mode="append_last"><string>sans-serif</string></edit>
  </match>
  <alias><family>serif</family><prefer>
    <family>Noto Serif</family><family>DejaVu Serif</family><family>Times New Roman</family>
    <family>Nimbus Roman</family><family>Times</family>
    <family>MS Mincho</family><family>IPAMonaMincho</family><family>IPAMincho</family>
    <family>Kochi Mincho</family>
  </prefer></alias>
  <alias><family>sans-serif</family><prefer>
    <family>Noto Sans</family><family>DejaVu Sans</family><family>Verdana</family>
    <family>Arial</family><family>Nimbus Sans</family><family>Helvetica</family>
    <family>MS Gothic</family><family>VL Gothic</family><family>IPAMonaGothic</family>
    <family>IPAGothic</family><family>Sazanami Gothic</family><family>Kochi Gothic</family>
  </prefer></alias>
  <alias><family>monospace</family><prefer>
    <family>Noto Sans Mono</family><family>DejaVu Sans Mono</family><family>Courier New</family>
    <family>Nimbus Mono PS</family><family>Courier</family>
    <family>VL Gothic</family><family>IPAMonaGothic</family><family>IPAGothic</family>
    <family>Sazanami Gothic</family><family>Kochi Gothic</family><family>MS Gothic</family>
  </prefer></alias>

  <match target="font">
    <test name="slant"><const>roman</const></test>
    <test target="pattern" name="slant" compare="not_eq"><const>roman</const></test>
    <edit name="matrix" mode="assign"><times><name>matrix</name>
      <matrix><double>1</double><double>0.2</double><double>0</double><double>1</double></matrix>
    </times></edit>
    <edit name="slant" mode="assign"><const>oblique</const></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>false</bool></edit>
  </match>
  <match target="font">
    <test name="weight" compare="less_eq"><const>medium</const></test>
    <test target="pattern" name="weight" compare="more_eq"><const>bold</const></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
    <edit name="weight" mode="assign"><const>bold</const></edit>
  </match>
</fontconfig>
)";

std::string xml() {
  std::string unhint;
  for (const char* family : {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "DejaVu LGC Sans",
                             "DejaVu LGC Sans Mono", "DejaVu LGC Serif", "Bitstream Vera Sans",
                             "Bitstream Vera Sans Mono", "Bitstream Vera Serif"})
    unhint += std::string("  <match target=\"font\"><test name=\"family\"><string>") + family +
              "</string></test><test compare=\"less\" name=\"pixelsize\"><double>7.5</double>"
              "</test><edit name=\"hinting\"><bool>false</bool></edit></match>\n";
  std::string s = rules;
  s.replace(s.find("UNHINT\n"), 7, unhint);
  return s;
}

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Why the system's configuration must be read, or "" when ours says the same.
std::string reason_for_system_configuration() {
  for (const char* var : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"})
    if (!env(var).empty()) return std::string(var) + " is set";
  const std::string home = env("HOME");
  const std::string config_home =
      !env("XDG_CONFIG_HOME").empty() ? env("XDG_CONFIG_HOME") : home + "/.config";
  std::vector<std::string> own{"/etc/fonts/local.conf", config_home + "/fontconfig"};
  if (!home.empty()) {
    own.push_back(home + "/.fonts.conf");
    own.push_back(home + "/.fonts.conf.d");
  }
  for (const std::string& path : own)
    if (exists(path)) return path + " holds settings of its own";
  std::error_code ec;
  std::filesystem::directory_iterator dir("/etc/fonts/conf.d", ec);
  if (ec) return "/etc/fonts/conf.d cannot be read";
  for (const auto& entry : dir) {
    const std::string name = entry.path().filename().string();
    if (!known_rule_files().count(name)) return "/etc/fonts/conf.d/" + name + " is not known";
  }
  return "";
}

// The first of `families` that no face of the configuration is listed under,
// or "". A walk over the loaded set: a listing query for each family cost as
// much as building the whole configuration.
std::string missing_family(FcConfig* config, const std::vector<std::string>& families) {
  std::set<std::string> left(families.begin(), families.end());
  const FcFontSet* set = FcConfigGetFonts(config, FcSetSystem);
  for (int i = 0; set && i < set->nfont && !left.empty(); ++i) {
    FcChar8* name = nullptr;
    for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k)
      left.erase(reinterpret_cast<const char*>(name));
  }
  for (const std::string& f : families)
    if (left.count(f)) return f;
  return "";
}

}  // namespace

FcConfig* build(std::string* why) {
  std::string reason = reason_for_system_configuration();
  FcConfig* config = nullptr;
  if (reason.empty()) {
    config = FcConfigCreate();
    const std::string text = xml();
    if (!config || !FcConfigParseAndLoadFromMemory(
                       config, reinterpret_cast<const FcChar8*>(text.c_str()), FcTrue))
      reason = "the built configuration did not parse";
    else if (!FcConfigBuildFonts(config))
      reason = "the fonts could not be loaded";
  }
  // The faces the game's windows ask for first; without one of them the
  // system may know a stand-in that we would miss.
  if (reason.empty()) {
    const std::string family = missing_family(
        config,
        {"IPAGothic", "IPAPGothic", "Liberation Sans Narrow", "DejaVu Sans", "DejaVu Sans Mono"});
    if (!family.empty()) reason = "no face \"" + family + "\" in the font directories";
  }
  if (reason.empty()) return config;
  if (config) FcConfigDestroy(config);
  if (why) *why = reason;
  return nullptr;
}

namespace {
bool in_use = false;
}

bool use_for_start_up() {
  if (in_use || env("PENNAVEL_SYSTEM_FONTCONFIG") == "1") return in_use;
  FcConfig* config = build();
  if (!config) return false;
  // The current configuration holds a reference of its own.
  in_use = FcConfigSetCurrent(config);
  FcConfigDestroy(config);
  return in_use;
}

bool built_in_use() { return in_use; }

}  // namespace qtk::fontconfig
