#include "toolkit/qt/qt_images.h"

#include <QImageReader>
#include <QPixmap>

#include "toolkit/qt/qt_text.h"

namespace qtk {

QImage named_image(const std::string& name) {
  if (name.empty()) return {};
  // Named as PNG, read as PNG: left to guess, the reader loads every image
  // format plugin (SVG and JPEG libraries among them) to ask each whether it
  // reads PNG, which cost the start-up a millisecond and the process memory.
  QImageReader reader(QStringLiteral(":/images/") + to_qt(name) + QStringLiteral(".png"), "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

QIcon named_icon(const std::string& name) {
  const QImage image = named_image(name);
  QIcon icon;
  if (image.isNull()) return icon;
  for (const int times : {1, 2, 4, 8})
    icon.addPixmap(QPixmap::fromImage(
        times == 1 ? image
                   : image.scaled(image.size() * times, Qt::IgnoreAspectRatio,
                                  Qt::FastTransformation)));  // nearest: pixels repeated
  return icon;
}

}  // namespace qtk
