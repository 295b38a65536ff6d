// The retained image behind a picture area or a window's client area: a
// QImage at the screen's device pixel ratio. Boxes and lines are set pixel by
// pixel in device pixels, so corners are exact at any ratio; text goes through
// QPainter, antialiased, so it is rendered at full device resolution.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace qtk {

class Canvas {
 public:
  int width() const { return width_; }  // logical pixels
  int height() const { return height_; }
  double ratio() const { return ratio_; }
  // Until something is drawn the canvas is its background colour alone and
  // holds no image: the board and the dialogue window never draw on their
  // own client areas, and the image would be most of their memory.
  bool blank() const { return image_.isNull() && pending_.empty(); }
  tk::Color background() const { return background_; }
  const QImage& image() const;  // a blank canvas makes its image here
  // Nothing but text printed on the background since the last clear, and no
  // image made: such a canvas is painted by print_on, and keeps no image
  // unless one is asked for (the title window's would be half a megabyte).
  bool only_printed() const { return image_.isNull() && !pending_.empty(); }
  // Prints the texts of a canvas only printed on, as its image would show
  // them, where they may reach into the logical rectangle; the painter at
  // the canvas's ratio, with the background already under them.
  void print_on(QPainter& p, const QRect& exposed) const;

  // Keeps what is drawn where the old and new sizes overlap; a new ratio
  // scales the old drawing to it.
  void resize(int width, int height, double ratio, tk::Color background);
  void clear(tk::Color background);
  void fill(tk::Point a, tk::Point b, tk::Color c);  // inclusive, any order, clipped
  void line(tk::Point a, tk::Point b, tk::Color c);  // both ends included
  void box(tk::Point a, tk::Point b, tk::Color c);
  void text(tk::Point top_left, const std::string& text, const tk::Font& font, tk::Color c);
  void draw_image(const QImage& picture);  // at the top left, logical size
  // The logical pixels that the text printed since the last clear may cover,
  // antialiased fringes included; empty when none was printed. Measured in
  // the faces themselves, which are loaded here if nothing was drawn yet.
  QRect printed_ink() const;
  tk::Color pixel(int x, int y) const;  // logical; black outside

  // The logical rectangle that a drawing from a to b (a line, a box or a
  // filled box) may have changed, a pixel wider each way for the rounding of
  // a fractional ratio: what a surface has to paint again.
  static QRect touched(tk::Point a, tk::Point b);

 private:
  struct Text {
    tk::Point top_left;
    std::string text;
    tk::Font font;
    tk::Color colour;
    mutable std::optional<QRect> ink;  // measured when first needed
  };
  QImage& drawn() const;  // the image, made from the background if blank, texts in
  static void print(QPainter& p, const Text& t);
  static QRect ink_of(const Text& t);
  void fill_device(int x0, int y0, int x1, int y1, tk::Color c);  // inclusive, clipped
  void plot(int x, int y, tk::Color c);
  int width_ = 0, height_ = 0;
  double ratio_ = 1;
  tk::Color background_;
  mutable QImage image_;
  mutable std::vector<Text> pending_;  // printed, not yet rendered, in order
  mutable QRect ink_;                  // of the texts rendered since the last clear
};

// Whatever holds a canvas: picture areas and windows.
class HasCanvas {
 public:
  virtual ~HasCanvas() = default;
  virtual const Canvas& canvas() const = 0;
};

}  // namespace qtk
