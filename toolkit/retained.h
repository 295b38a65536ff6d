// The retained image of a drawing surface: the pixels a binding keeps while a
// window is hidden or covered, in device pixels at a device pixel ratio, with
// the rule of toolkit/raster.h. Printed text is kept as records, not
// rasterised: a binding with real fonts draws them itself. The headless
// binding keeps one per surface; another binding may draw into the same.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "toolkit/binding_rules.h"
#include "toolkit/raster.h"
#include "toolkit/toolkit.h"

namespace tk {

// The retained image of one surface, in device pixels at the binding's
// device pixel ratio; read it in logical pixels with pixel().
class Retained {
 public:
  int width() const { return width_; }    // logical
  int height() const { return height_; }  // logical
  double ratio() const { return ratio_; }
  int device_width() const { return dev_w_; }
  int device_height() const { return dev_h_; }
  Color pixel(int x, int y) const;  // logical pixel; background outside
  Color device_pixel(int x, int y) const;
  const std::vector<PrintRecord>& prints() const { return prints_.records(); }

  void resize(int width, int height, double ratio, Color background);
  void clear(Color background);
  void fill(Point a, Point b, Color c);  // inclusive, clipped
  void line(Point a, Point b, Color c);
  void box(Point a, Point b, Color c);
  void print(PrintRecord r) { prints_.print(std::move(r)); }

 private:
  void fill_device(raster::Span xs, raster::Span ys, Color c);  // clipped
  void fill_logical(Point a, Point b, Color c);                 // keeps the prints
  int width_ = 0, height_ = 0, dev_w_ = 0, dev_h_ = 0;
  double ratio_ = 1;
  std::vector<Color> px_;
  Prints prints_;
};

// Whatever keeps a retained image: a surface of a binding that draws into one.
class HasRetained {
 public:
  virtual ~HasRetained() = default;
  Retained pixels;
};

// A surface drawn into its retained image, for a binding that keeps no image
// of its own: `Base` is tk::Window or tk::Picture, and the binding sizes the
// image as the surface's drawing area changes.
template <class Base>
class RetainedSurface : public Base, public HasRetained {
 public:
  using Base::Base;
  int draw_width() const override { return pixels.width(); }
  int draw_height() const override { return pixels.height(); }
  void clear() override { pixels.clear(this->background()); }

 protected:
  void draw_line(Point a, Point b, Color c) override { pixels.line(a, b, c); }
  void draw_box(Point a, Point b, Color c) override { pixels.box(a, b, c); }
  void draw_fill(Point a, Point b, Color c) override { pixels.fill(a, b, c); }
  void draw_text(Point at, const std::string& t, const Font& f, Color c) override {
    pixels.print({at, t, f, c});
  }
};

}  // namespace tk
