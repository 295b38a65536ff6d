#include "toolkit/qt/qt_images.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "icon_pixels.h"
#include "toolkit/qt/qt_text.h"

namespace qtk {
namespace {

// The icon at 1, 2, 4 and 8 times its size, each pixel repeated. Qt's X11
// plugin sends the window manager one image for each available size, asking
// for it at the screen's ratio (48, 96 and 192 pixels at 150 %, which a
// plain icon smooths from the next larger one): this engine answers every
// size by the whole multiple it names, so the manager gets 32, 64, 128 and
// 256 pixels at any scale.
class PixelArtIcon : public QIconEngine {
 public:
  explicit PixelArtIcon(const QImage& image) {
    // A palette image stays one, a byte a pixel, and each size is converted
    // as the X11 plugin sends it: Qt copies every size it sends, and a size
    // already in the format it sends is copied whole beside it. Others are
    // kept in that format. Repeated by hand, since QImage::scaled goes
    // through a general transform, which costs the start-up millions of
    // instructions.
    const QImage base = image.format() == QImage::Format_Indexed8
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32);
    for (const int times : icon_multiples())
      sizes_.push_back(QPixmap::fromImage(repeated(base, times), Qt::NoFormatConversion));
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    return pick(size).size();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override { return pick(size); }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return pixmap(scale > 0 ? size / scale : size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> list;
    for (const QPixmap& p : sizes_) list.push_back(p.size());
    return list;
  }
  bool isNull() override { return sizes_.empty(); }
  QIconEngine* clone() const override { return new PixelArtIcon(*this); }
  QString key() const override { return QStringLiteral("PixelArtIcon"); }

 private:
  PixelArtIcon(const PixelArtIcon&) = default;

  static QImage repeated(const QImage& base, int times) {
    if (times == 1) return base;
    QImage big(base.width() * times, base.height() * times, base.format());
    big.setColorTable(base.colorTable());
    if (base.depth() == 8)
      repeat<uchar>(base, big, times);
    else
      repeat<QRgb>(base, big, times);
    return big;
  }

  template <class Pixel>
  static void repeat(const QImage& base, QImage& big, int times) {
    const int w = base.width();
    for (int y = 0; y < base.height(); ++y) {
      const auto* from = reinterpret_cast<const Pixel*>(base.constScanLine(y));
      auto* row = reinterpret_cast<Pixel*>(big.scanLine(y * times));
      for (int x = 0; x < w; ++x) std::fill_n(row + x * times, times, from[x]);
      for (int again = 1; again < times; ++again)
        std::copy_n(row, w * times, reinterpret_cast<Pixel*>(big.scanLine(y * times + again)));
    }
  }

  // The smallest one that covers the size, else the largest.
  const QPixmap& pick(QSize size) const {
    for (const QPixmap& p : sizes_)
      if (p.width() >= size.width() && p.height() >= size.height()) return p;
    return sizes_.back();
  }

  std::vector<QPixmap> sizes_;
};

}  // namespace

const std::vector<int>& icon_multiples() {
  static const std::vector<int> times{1, 2, 4, 8};
  return times;
}

namespace {

// The window icon, compiled in: a palette image, as the file is.
QImage drawn_icon() {
  QImage image(icon_pixels::width, icon_pixels::height, QImage::Format_Indexed8);
  image.setColorTable(
      QList<QRgb>(std::begin(icon_pixels::colours), std::end(icon_pixels::colours)));
  for (int y = 0; y < image.height(); ++y)
    std::copy_n(icon_pixels::indices + y * icon_pixels::width, icon_pixels::width,
                image.scanLine(y));
  return image;
}

}  // namespace

QImage named_image(const std::string& name) {
  if (name.empty()) return {};
  if (name == "icon") return drawn_icon();
  // Named as PNG, read as PNG: left to guess, the reader loads every image
  // format plugin (SVG and JPEG libraries among them) to ask each whether it
  // reads PNG, which cost the start-up a millisecond and the process memory.
  QImageReader reader(QStringLiteral(":/images/") + to_qt(name) + QStringLiteral(".png"), "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

QIcon named_icon(const std::string& name) {
  const QImage image = named_image(name);
  if (image.isNull()) return {};
  return QIcon(new PixelArtIcon(image));
}

const QIcon& shared_icon(const std::string& name) {
  static auto* const icons = new std::map<std::string, QIcon>;
  auto it = icons->find(name);
  if (it == icons->end()) it = icons->emplace(name, named_icon(name)).first;
  return it->second;
}

}  // namespace qtk
