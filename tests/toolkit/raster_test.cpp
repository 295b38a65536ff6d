// The device pixels of a drawing and the way back: every device pixel belongs
// to exactly the logical pixel whose span holds it, at every ratio a desktop
// scales to.
#include "toolkit/raster.h"

#include <gtest/gtest.h>

namespace {

using tk::raster::device_size;
using tk::raster::device_span;
using tk::raster::logical_pixel;

TEST(Raster, logical_pixel_inverts_device_span) {
  for (const double ratio : {1.0, 1.25, 1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    int next = 0;  // the first device pixel no span has covered yet
    for (int x = 0; x < 200; ++x) {
      const tk::raster::Span s = device_span(x, x, ratio);
      ASSERT_EQ(s.first, next) << "gap or overlap before logical " << x;
      ASSERT_GE(s.last, s.first) << "logical " << x << " covers no device pixel";
      for (int d = s.first; d <= s.last; ++d)
        EXPECT_EQ(logical_pixel(d, ratio), x) << "device " << d;
      next = s.last + 1;
    }
    EXPECT_EQ(next, device_size(200, ratio));
  }
}

}  // namespace
