// Resolves the faces the designer named to installed ones, by the stand-in
// lists of toolkit/fonts.h: fontconfig alone would fall back silently.
#pragma once

#include <QFont>
#include <QStringList>

#include "toolkit/toolkit.h"

namespace qtk {

// The faces tried for a designer's face name, in order; for no name, those
// of a Japanese Gothic.
QStringList font_families(const std::string& face);
QFont to_qfont(const tk::Font& f);

}  // namespace qtk
