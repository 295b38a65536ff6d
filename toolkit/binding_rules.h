// Rules that every binding keeps the same way, written once so that a binding
// calls them rather than writing them again: the outer size of a window in
// pixels, and which printed texts are still to be seen. (Whether a picture
// area's focus mark shows is tk::Picture's own, in toolkit.cpp.)
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/toolkit.h"

namespace tk {

// A window's outer size in pixels for a size in twips, each side rounded to
// the nearest pixel at the platform's twips per pixel.
struct PixelSize {
  int width = 0, height = 0;
  friend constexpr bool operator==(PixelSize, PixelSize) = default;
};
PixelSize outer_pixels(const Platform& platform, int width_twips, int height_twips);

struct PrintRecord {
  Point at;  // top-left corner
  std::string text;
  Font font;
  Color color;
};

// The texts printed on a surface that are still to be seen, in printed order:
// a filled box over a text's top-left corner covers it, as the target drawn
// over a cross hides it, and clearing the surface forgets them all.
class Prints {
 public:
  void print(PrintRecord r) { records_.push_back(std::move(r)); }
  void fill(Point a, Point b);  // corners inclusive, in any order
  void clear() { records_.clear(); }
  const std::vector<PrintRecord>& records() const { return records_; }

 private:
  std::vector<PrintRecord> records_;
};

// The objects a window owns, as the plain pointers of controls() and timers().
template <class T, class Owned>
std::vector<T*> pointers(const std::vector<std::unique_ptr<Owned>>& owned) {
  std::vector<T*> v;
  v.reserve(owned.size());
  for (const auto& o : owned) v.push_back(o.get());
  return v;
}

}  // namespace tk
