#include "toolkit/qt/qt_canvas.h"

#include <QPainter>
#include <algorithm>

#include "toolkit/qt/qt_fonts.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/raster.h"

namespace qtk {
namespace {

using tk::raster::device_size;
QRgb rgb(tk::Color c) { return qRgb(c.r, c.g, c.b); }

}  // namespace

QImage& Canvas::drawn() const {
  if (image_.isNull()) {
    image_ = QImage(std::max(1, device_size(width_, ratio_)),
                    std::max(1, device_size(height_, ratio_)), QImage::Format_RGB32);
    image_.fill(rgb(background_));
    image_.setDevicePixelRatio(ratio_);
  }
  if (!pending_.empty()) {
    const std::vector<Text> texts = std::move(pending_);
    pending_.clear();
    QPainter p(&image_);
    for (const Text& t : texts) {
      print(p, t);
      ink_ |= ink_of(t);
    }
  }
  return image_;
}

const QImage& Canvas::image() const { return drawn(); }

void Canvas::resize(int width, int height, double ratio, tk::Color background) {
  width = std::max(0, width);
  height = std::max(0, height);
  const bool same = width == width_ && height == height_ && ratio == ratio_;
  if (same && !blank()) return;
  if (!pending_.empty()) drawn();  // printed at the old size
  if (image_.isNull()) {
    width_ = width;
    height_ = height;
    ratio_ = ratio;
    background_ = background;
    return;
  }
  if (same) return;
  QImage next(std::max(1, device_size(width, ratio)), std::max(1, device_size(height, ratio)),
              QImage::Format_RGB32);
  // The ratio goes on before anything is copied: a painter on an image still
  // at ratio 1 would draw the old image at half its size at 200 %.
  next.setDevicePixelRatio(ratio);
  if (ratio == ratio_) {
    // Device pixel for device pixel: exact, whatever the ratio. Each row is
    // written once, the old drawing where it reaches and the background after.
    const int w = std::min(next.width(), image_.width());
    const int h = std::min(next.height(), image_.height());
    const QRgb ground = rgb(background);
    for (int y = 0; y < next.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(next.scanLine(y));
      const int kept = y < h ? w : 0;
      if (kept > 0) std::copy_n(reinterpret_cast<const QRgb*>(image_.constScanLine(y)), kept, row);
      std::fill(row + kept, row + next.width(), ground);
    }
  } else {
    // Both images at their own ratios: the old drawing keeps its logical size.
    next.fill(rgb(background));
    QPainter p(&next);
    p.drawImage(QPointF(0, 0), image_);
  }
  image_ = std::move(next);
  width_ = width;
  height_ = height;
  ratio_ = ratio;
}

void Canvas::clear(tk::Color background) {
  background_ = background;
  pending_.clear();
  ink_ = QRect();
  if (!image_.isNull()) image_.fill(rgb(background));
}

void Canvas::fill_device(int x0, int y0, int x1, int y1, tk::Color c) {
  drawn();
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  x1 = std::min(image_.width() - 1, x1);
  y1 = std::min(image_.height() - 1, y1);
  const QRgb v = rgb(c);
  for (int y = y0; y <= y1; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    std::fill(row + x0, row + x1 + 1, v);
  }
}

void Canvas::plot(int x, int y, tk::Color c) { fill({x, y}, {x, y}, c); }

void Canvas::fill(tk::Point a, tk::Point b, tk::Color c) {
  const auto [tl, br] = tk::raster::ordered(a, b);
  const auto xs = tk::raster::device_span(tl.x, br.x, ratio_);
  const auto ys = tk::raster::device_span(tl.y, br.y, ratio_);
  fill_device(xs.first, ys.first, xs.last, ys.last, c);
}

void Canvas::box(tk::Point a, tk::Point b, tk::Color c) {
  for (const auto& [from, to] : tk::raster::box_strips(a, b)) fill(from, to, c);
}

void Canvas::line(tk::Point a, tk::Point b, tk::Color c) {
  tk::raster::line(a, b, [&](int x, int y) { plot(x, y, c); });
}

void Canvas::text(tk::Point top_left, const std::string& text, const tk::Font& font, tk::Color c) {
  pending_.push_back({top_left, text, font, c, std::nullopt});
  // A canvas printed on again and again and never looked at renders now and
  // then, so that what waits stays small.
  if (pending_.size() >= 64) drawn();
}

// Text stays antialiased, as the labels are: aliased, small faces lose the
// dots of their i's. Its strokes' cores still carry the exact colour.
void Canvas::print(QPainter& p, const Text& t) {
  p.setFont(to_qfont(t.font));
  p.setPen(to_qt(t.colour));
  // drawText(QPoint) places the baseline; the game gives the top-left corner.
  const QFontMetrics m = p.fontMetrics();
  const QStringList lines = with_line_breaks(t.text).split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i)
    p.drawText(
        QPoint(t.top_left.x, t.top_left.y + m.ascent() + static_cast<int>(i) * m.lineSpacing()),
        lines[i]);
}

// The glyphs' outlines in whole pixels, antialiased edges included.
QRect Canvas::ink_of(const Text& t) {
  if (t.ink) return *t.ink;
  const QFontMetrics m(to_qfont(t.font));
  const QStringList lines = with_line_breaks(t.text).split(QLatin1Char('\n'));
  QRect ink;
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (!lines[i].isEmpty())
      ink |= m.tightBoundingRect(lines[i]).translated(
          t.top_left.x, t.top_left.y + m.ascent() + static_cast<int>(i) * m.lineSpacing());
  t.ink = ink;
  return ink;
}

void Canvas::print_on(QPainter& p, const QRect& exposed) const {
  // Where the image would end: its whole device pixels.
  p.setClipRect(
      QRectF(0, 0, device_size(width_, ratio_) / ratio_, device_size(height_, ratio_) / ratio_),
      Qt::IntersectClip);
  // A pixel wider each way for the rounding of a fractional ratio.
  for (const Text& t : pending_)
    if (ink_of(t).adjusted(-1, -1, 1, 1).intersects(exposed)) print(p, t);
}

QRect Canvas::printed_ink() const {
  QRect ink = ink_;
  for (const Text& t : pending_) ink |= ink_of(t);
  return ink;
}

// Pixel by pixel like the drawings, so a 32 x 32 image stays crisp at 150 %
// too; partly transparent pixels are blended over what is there.
void Canvas::draw_image(const QImage& picture) {
  if (picture.isNull()) return;
  const QImage src = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) {
      const QRgb s = src.pixel(x, y);
      const int a = qAlpha(s);
      if (a == 0) continue;
      if (a < 255) {
        const tk::Color under = pixel(x, y);
        const auto mix = [a](int top, int bottom) {
          return (top * a + bottom * (255 - a) + 127) / 255;
        };
        plot(x, y, tk::RGB(mix(qRed(s), under.r), mix(qGreen(s), under.g), mix(qBlue(s), under.b)));
      } else {
        plot(x, y, tk::RGB(qRed(s), qGreen(s), qBlue(s)));
      }
    }
}

QRect Canvas::touched(tk::Point a, tk::Point b) {
  const auto [tl, br] = tk::raster::ordered(a, b);
  return QRect(QPoint(tl.x, tl.y), QPoint(br.x, br.y)).adjusted(-1, -1, 1, 1);
}

tk::Color Canvas::pixel(int x, int y) const {
  if (!pending_.empty()) drawn();
  if (image_.isNull())
    return x < 0 || y < 0 || x >= width_ || y >= height_ ? tk::Color{} : background_;
  const int dx = tk::raster::device_span(x, x, ratio_).first;
  const int dy = tk::raster::device_span(y, y, ratio_).first;
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || dx >= image_.width() ||
      dy >= image_.height())
    return {};
  const QRgb v = image_.pixel(dx, dy);
  return {static_cast<std::uint8_t>(qRed(v)), static_cast<std::uint8_t>(qGreen(v)),
          static_cast<std::uint8_t>(qBlue(v))};
}

}  // namespace qtk
