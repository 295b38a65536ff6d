#include "toolkit/retained.h"

#include <algorithm>
#include <vector>

namespace tk {

void Retained::resize(int width, int height, double ratio, Color background) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  ratio_ = ratio;
  const int dev_w = raster::device_size(width_, ratio_);
  const int dev_h = raster::device_size(height_, ratio_);
  if (dev_w == dev_w_ && dev_h == dev_h_) return;  // the image stays as it is
  // What was drawn stays where it was; the new part shows the background.
  // Built from rows copied as blocks: a copy of the whole old image and a
  // fresh one filled pixel by pixel were most of a headless game's work.
  const std::vector<Color> blank(static_cast<std::size_t>(dev_w), background);
  const int rows = std::min(dev_h, dev_h_), columns = std::min(dev_w, dev_w_);
  std::vector<Color> px;
  px.reserve(static_cast<std::size_t>(dev_w) * dev_h);
  for (int y = 0; y < dev_h; ++y) {
    const int kept = y < rows ? columns : 0;
    if (kept > 0) {
      const auto old_row = px_.begin() + static_cast<std::ptrdiff_t>(y) * dev_w_;
      px.insert(px.end(), old_row, old_row + kept);
    }
    px.insert(px.end(), blank.begin() + kept, blank.end());
  }
  px_ = std::move(px);
  dev_w_ = dev_w;
  dev_h_ = dev_h;
}

void Retained::clear(Color background) {
  std::fill(px_.begin(), px_.end(), background);
  prints_.clear();
}

Color Retained::device_pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= dev_w_ || y >= dev_h_) return {};
  return px_[static_cast<std::size_t>(y) * dev_w_ + x];
}

Color Retained::pixel(int x, int y) const {
  return device_pixel(raster::device_span(x, x, ratio_).first,
                      raster::device_span(y, y, ratio_).first);
}

void Retained::fill_device(raster::Span xs, raster::Span ys, Color c) {
  for (int y = std::max(0, ys.first); y <= std::min(dev_h_ - 1, ys.last); ++y)
    for (int x = std::max(0, xs.first); x <= std::min(dev_w_ - 1, xs.last); ++x)
      px_[static_cast<std::size_t>(y) * dev_w_ + x] = c;
}

void Retained::fill_logical(Point a, Point b, Color c) {
  const auto [tl, br] = raster::ordered(a, b);
  fill_device(raster::device_span(tl.x, br.x, ratio_), raster::device_span(tl.y, br.y, ratio_), c);
}

void Retained::fill(Point a, Point b, Color c) {
  fill_logical(a, b, c);
  prints_.fill(a, b);
}

void Retained::line(Point a, Point b, Color c) {
  raster::line(a, b, [&](int x, int y) { fill_logical({x, y}, {x, y}, c); });
}

void Retained::box(Point a, Point b, Color c) {
  for (const auto& [from, to] : raster::box_strips(a, b)) fill_logical(from, to, c);
}

}  // namespace tk
