#include "toolkit/qt/qt_fonts.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "toolkit/fonts.h"
#include "toolkit/qt/qt_text.h"

namespace qtk {

namespace {

// Every family fontconfig knows, folded to lower case, asked of fontconfig
// itself once: Qt's font database is read from it, but its first use has Qt
// look at every installed face, and that can wait until text is drawn.
const std::set<QString>& installed_families() {
  static const std::set<QString> families = [] {
    std::set<QString> all;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> any(FcPatternCreate(),
                                                                      FcPatternDestroy);
    const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, nullptr), FcObjectSetDestroy);
    const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(nullptr, any.get(), objects.get()), FcFontSetDestroy);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      FcChar8* name = nullptr;
      for (int n = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &name) == FcResultMatch;
           ++n)
        all.insert(QString::fromUtf8(reinterpret_cast<const char*>(name)).toLower());
    }
    return all;
  }();
  return families;
}

// Only the faces installed here, in order; if none is, the list as it was, for
// Qt's own fallback. Qt has fontconfig sort every font on the system for each
// family it cannot find before it tries the next one, and that was a
// millisecond of the title window's start-up.
QStringList installed(const QStringList& faces) {
  QStringList found;
  for (const QString& f : faces)
    if (installed_families().count(f.toLower())) found << f;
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
