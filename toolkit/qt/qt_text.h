// Text and colour conversions between the toolkit's types and Qt's.
#pragma once

#include <QColor>
#include <QString>
#include <string>

#include "toolkit/toolkit.h"

namespace qtk {

inline QString to_qt(const std::string& s) { return QString::fromStdString(s); }
inline std::string from_qt(const QString& s) { return s.toStdString(); }
// Qt breaks lines at "\n" only; the game joins its lines with CR.
QString with_line_breaks(const std::string& s);
inline QColor to_qt(tk::Color c) { return QColor(c.r, c.g, c.b); }

}  // namespace qtk
