// The device pixels of a drawing and the way back: every device pixel belongs
// to exactly the logical pixel whose span holds it, at every ratio a desktop
// scales to.
#include "toolkit/raster.h"

#include <gtest/gtest.h>

#include "toolkit/retained.h"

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

// A retained image sized again keeps what was drawn where it was, shows the
// new background only where it grew, and loses what a smaller size cut off.
TEST(Retained, resizing_keeps_the_drawing_and_fills_only_the_new_part) {
  const tk::Color white{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0};
  for (const double ratio : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    tk::Retained r;
    r.resize(4, 3, ratio, white);
    r.fill({1, 1}, {3, 2}, red);
    r.resize(4, 3, ratio, blue);  // the same size: nothing changes
    EXPECT_EQ(r.pixel(0, 0), white);
    EXPECT_EQ(r.pixel(3, 2), red);
    r.resize(6, 5, ratio, blue);
    EXPECT_EQ(r.device_width(), device_size(6, ratio));
    EXPECT_EQ(r.pixel(0, 0), white);
    EXPECT_EQ(r.pixel(1, 1), red);
    EXPECT_EQ(r.pixel(3, 2), red);
    EXPECT_EQ(r.pixel(4, 1), blue);
    EXPECT_EQ(r.pixel(1, 3), blue);
    EXPECT_EQ(r.pixel(5, 4), blue);
    r.resize(2, 2, ratio, blue);
    r.resize(5, 4, ratio, green);
    EXPECT_EQ(r.pixel(1, 1), red);
    EXPECT_EQ(r.pixel(2, 1), green) << "cut off, then grown again";
    EXPECT_EQ(r.pixel(1, 2), green);
  }
}

}  // namespace
