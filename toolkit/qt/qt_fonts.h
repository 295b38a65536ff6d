// Resolves the faces the designer named to installed ones. A face name alone
// silently falls back to whatever fontconfig likes, so each named face comes
// with an explicit list of stand-ins of the same kind.
#pragma once

#include <QFont>
#include <QStringList>

#include "toolkit/toolkit.h"

namespace qtk {

// The faces tried for a designer's face name, in order; for no name, those
// of a Japanese Gothic.
QStringList font_families(const std::string& face);
// Point sizes are taken at 96 dpi, so layouts are in device-independent pixels.
int font_pixel_size(double points);
QFont to_qfont(const tk::Font& f);

}  // namespace qtk
