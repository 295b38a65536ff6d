#include "toolkit/qt/qt_images.h"

#include "toolkit/qt/qt_text.h"

namespace qtk {

QImage named_image(const std::string& name) {
  if (name.empty()) return {};
  return QImage(QStringLiteral(":/images/") + to_qt(name) + QStringLiteral(".png"));
}

}  // namespace qtk
