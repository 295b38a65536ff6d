/*
 * Turns window sizes in twips into whole pixels, and forgets printed texts whose top-left corner a
 * filled box covers.
 */
#include "toolkit/binding_rules.h"

#include <cmath>

#include "toolkit/raster.h"

namespace tk {

PixelSize outer_pixels(const Platform& platform, int width_twips, int height_twips) {
  return {static_cast<int>(std::lround(width_twips / platform.twips_per_pixel_x())),
          static_cast<int>(std::lround(height_twips / platform.twips_per_pixel_y()))};
}

void Prints::fill(Point a, Point b) {
  // Without this ordering, a box given from (9,9) to (2,2) would match no text below.
  const auto [tl, br] = raster::ordered(a, b);
  std::erase_if(records_, [&](const PrintRecord& r) {
    return r.at.x >= tl.x && r.at.x <= br.x && r.at.y >= tl.y && r.at.y <= br.y;
  });
}

}  // namespace tk
