#include "toolkit/qt/qt_fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <algorithm>
#include <cmath>
#include <map>

#include "toolkit/qt/qt_text.h"

namespace qtk {

namespace {

// Only the faces installed here, in order; if none is, the list as it was, for
// Qt's own fallback. Qt has fontconfig sort every font on the system for each
// family it cannot find before it tries the next one, and that was a
// millisecond of the title window's start-up.
QStringList installed(const QStringList& faces) {
  const QStringList all = QFontDatabase::families();
  QStringList found;
  for (const QString& f : faces)
    if (all.contains(f, Qt::CaseInsensitive)) found << f;
  return found.isEmpty() ? faces : found;
}

}  // namespace

QStringList font_families(const std::string& face) {
  // The designer's face first, also by its Latin name, which is the one a
  // font installed here would be listed under.
  static const std::map<std::string, QStringList> stand_ins{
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
  static std::map<std::string, QStringList> resolved;
  const auto it = stand_ins.find(face);
  if (it == stand_ins.end()) return {to_qt(face)};
  auto [r, fresh] = resolved.try_emplace(face);
  if (fresh) r->second = installed(it->second);
  return r->second;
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
