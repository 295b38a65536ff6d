/*
 * Turns CR LF, then lone CR, into LF; pairs first, or breaks double.
 */
#include "toolkit/qt/qt_text.h"

namespace qtk {

QString with_line_breaks(const std::string& s) {
  QString q = to_qt(s);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return q;
}

}  // namespace qtk
