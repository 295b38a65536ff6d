// Which device pixels a drawing covers: one rule for every binding, so that
// they all set the same pixels at any device pixel ratio.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "toolkit/toolkit.h"

namespace tk::raster {

// The tiny bias keeps a product like 3 * 1.5 from landing just below 4.5.
inline int device_floor(double v) { return static_cast<int>(std::floor(v + 1e-9)); }

// Logical pixels first..last cover the device pixels from floor(first * ratio)
// up to, not including, floor((last + 1) * ratio): neighbours never overlap
// or leave gaps.
struct Span {
  int first, last;  // inclusive
};
inline Span device_span(int first, int last, double ratio) {
  return {device_floor(first * ratio), device_floor((last + 1) * ratio) - 1};
}
inline int device_size(int logical, double ratio) { return device_floor(logical * ratio); }

// The logical pixel whose span covers device pixel `device`: the inverse of
// device_span, for reading a device image back in logical pixels.
inline int logical_pixel(int device, double ratio) {
  return static_cast<int>(std::ceil((device + 1) / ratio - 1e-9)) - 1;
}

// Top-left and bottom-right of a box given by two corners in any order.
inline std::pair<Point, Point> ordered(Point a, Point b) {
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// A box outline as four one-pixel strips, each a pair of inclusive corners:
// exact where a pen would cover a pixel more each way or straddle the edge.
inline std::array<std::pair<Point, Point>, 4> box_strips(Point a, Point b) {
  const auto [tl, br] = ordered(a, b);
  return {{{tl, {br.x, tl.y}}, {{tl.x, br.y}, br}, {tl, {tl.x, br.y}}, {{br.x, tl.y}, br}}};
}

// Calls plot(x, y) for each logical pixel of the line from a to b, both ends
// included (Bresenham).
template <class Plot>
void line(Point a, Point b, Plot plot) {
  int x = a.x, y = a.y;
  const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
  const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    plot(x, y);
    if (x == b.x && y == b.y) break;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

}  // namespace tk::raster
