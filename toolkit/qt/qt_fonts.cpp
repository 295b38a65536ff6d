#include "toolkit/qt/qt_fonts.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <map>

#include "toolkit/qt/qt_text.h"

namespace qtk {

QStringList font_families(const std::string& face) {
  static const std::map<std::string, QStringList> stand_ins{
      {"Impact", {"Impact", "Liberation Sans Narrow", "DejaVu Sans Condensed"}},
      {"ＭＳ Ｐゴシック", {"ＭＳ Ｐゴシック", "IPAPGothic", "Noto Sans CJK JP"}},
      {"ＭＳ ゴシック",
       {"ＭＳ ゴシック", "IPAGothic", "TakaoGothic", "VL Gothic", "Noto Sans Mono CJK JP"}},
  };
  if (face.empty()) return {};
  const auto it = stand_ins.find(face);
  return it != stand_ins.end() ? it->second : QStringList{to_qt(face)};
}

int font_pixel_size(double points) { return static_cast<int>(std::lround(points * 4.0 / 3.0)); }

QFont to_qfont(const tk::Font& f) {
  QFont q = QApplication::font();
  const QStringList families = font_families(f.face);
  if (!families.isEmpty()) q.setFamilies(families);
  q.setPixelSize(std::max(1, font_pixel_size(f.points)));
  q.setBold(f.bold);
  return q;
}

}  // namespace qtk
