#include "toolkit/qt/qt_fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <algorithm>
#include <map>

#include "toolkit/fonts.h"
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
  static std::map<std::string, QStringList> resolved;
  const std::vector<std::string>& stand_ins = tk::font_stand_ins(face);
  if (stand_ins.empty()) return {to_qt(face)};
  auto [r, fresh] = resolved.try_emplace(face);
  if (fresh) {
    QStringList faces;
    for (const std::string& f : stand_ins) faces << to_qt(f);
    r->second = installed(faces);
  }
  return r->second;
}

QFont to_qfont(const tk::Font& f) {
  QFont q = QApplication::font();
  const QStringList families = font_families(f.face);
  if (!families.isEmpty()) q.setFamilies(families);
  q.setPixelSize(std::max(1, tk::font_pixel_size(f.points)));
  q.setBold(f.bold);
  return q;
}

}  // namespace qtk
