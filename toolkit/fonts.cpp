#include "toolkit/fonts.h"

#include <cmath>
#include <map>

namespace tk {

const std::vector<std::string>& font_stand_ins(const std::string& face) {
  // The designer's face first, also by its Latin name, which is the one a
  // font installed here would be listed under.
  static const std::map<std::string, std::vector<std::string>> stand_ins{
      {"Impact", {"Impact", "Liberation Sans Narrow", "DejaVu Sans Condensed"}},
      {"ＭＳ Ｐゴシック", {"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "Noto Sans CJK JP"}},
      {"ＭＳ ゴシック",
       {"ＭＳ ゴシック", "MS Gothic", "IPAGothic", "TakaoGothic", "VL Gothic",
        "Noto Sans Mono CJK JP"}},
      // Text that names no face is in a Japanese Gothic, as on the desktop
      // the game was made for, whose default face is the proportional one:
      // there "×" is full-width and stands in the middle of the panel it is
      // printed on. IPAPGothic narrows it to five sixths and sets it two
      // pixels left of the middle at 18 points; IPAGothic, whose kana and
      // symbols keep their full width, stands in for it first.
      {"",
       {"ＭＳ Ｐゴシック", "MS PGothic", "IPAGothic", "TakaoGothic", "IPAPGothic",
        "Noto Sans CJK JP"}},
  };
  static const std::vector<std::string> none;
  const auto it = stand_ins.find(face);
  return it == stand_ins.end() ? none : it->second;
}

int font_pixel_size(double points) { return static_cast<int>(std::lround(points * 4.0 / 3.0)); }

}  // namespace tk
