/*
 * Decides when a program's window is on the screen and painted, by polling the X display. A look
 * names a window, its size and, for some horizontal strips, how many pixels of a colour must lie
 * between two columns. The wait first finds the window by name and size, then grabs the strips at
 * its position until one pass meets every band. Bands refer to strips by index, so the strip table
 * and the enum must change together.
 */
#include "bench/screen_probe.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "wait.h"

namespace bench {
namespace {

// Fine enough to time a first frame to the millisecond.
constexpr std::chrono::microseconds kLook{500};

constexpr Rgb cyan{128, 255, 255};
constexpr Rgb red{255, 0, 0};

enum StripIndex { top_edge, first_line, big_name, version, prompt, copyright, bottom_edge };

// Both corners of the background, which covers everything before the first
// paint only by chance.
std::vector<Band> corners(int w) {
  // Each corner is 8 columns by 8 rows, so the 64 asks for every pixel of it.
  return {{top_edge, 0, 8, cyan, 64}, {bottom_edge, w - 8, w, cyan, 64}};
}

int count(const Image& strip, const Band& b) {
  int n = 0;
  // Only an exact colour match counts, and columns past the strip's right edge are left out.
  for (int y = 0; y < strip.height(); ++y)
    for (int x = b.left; x < b.right && x < strip.width(); ++x) n += strip.at(x, y) == b.colour;
  return n;
}

}  // namespace

const std::vector<Strip>& probe_strips() {
  static const std::vector<Strip> strips{{0, 8},     {20, 29},   {80, 94},  {120, 132},
                                         {160, 196}, {243, 260}, {292, 300}};
  return strips;
}

const Look& title_look() {
  static const Look look = [] {
    const window_map::KindInfo& title = window_map::info(window_map::Kind::title);
    Look l{title.caption, title.width, title.height, corners(title.width)};
    l.bands.push_back({first_line, 16, 200, {0, 0, 128}, 20});  // "Quillmoor Epsiode 1"
    l.bands.push_back({big_name, 8, 220, {0, 128, 0}, 50});     // "Pennavel"
    l.bands.push_back({version, 240, 392, red, 20});            // "Version 1.00"
    l.bands.push_back({prompt, 128, 289, red, 20});             // the start prompt
    l.bands.push_back({copyright, 8, 310, {0, 0, 255}, 50});    // the copyright line
    return l;
  }();
  return look;
}

const Look& bare_look() {
  static const Look look = [] {
    Look l = title_look();
    l.name = "bare";
    return l;
  }();
  return look;
}

TopWindow wait_for_window(XDisplay& x, const std::string& name, Child& p, double timeout, int width,
                          int height) {
  std::optional<TopWindow> found;
  const bool appeared = wait_for(
      timeout,
      [&] {
        check_alive(p, "waiting for its window \"" + name + "\"");
        const std::vector<TopWindow> windows = x.top_windows();
        // A width of 0 accepts any size. The search runs from the back of the list, so of two
        // matching windows the later one is taken.
        const auto w = std::find_if(windows.rbegin(), windows.rend(), [&](const TopWindow& o) {
          return o.name == name && (width == 0 || (o.width == width && o.height == height));
        });
        if (w != windows.rend()) found = *w;
        return found.has_value();
      },
      kLook);
  if (!appeared) throw std::runtime_error("no window \"" + name + "\" appeared");
  return *found;
}

TopWindow wait_for_window(XDisplay& x, window_map::Kind kind, Child& p, double timeout) {
  const window_map::KindInfo& k = window_map::info(kind);
  return wait_for_window(x, k.caption, p, timeout, k.width, k.height);
}

TopWindow wait_for_look(XDisplay& x, const Look& look, Child& p, double timeout) {
  const auto start = Clock::now();
  const TopWindow w = wait_for_window(x, look.name, p, timeout, look.width, look.height);
  // The search for the window uses up part of the same timeout: with 5 s given and the window
  // found after 2, 3 remain for the painting.
  const bool painted = wait_for(
      timeout - seconds_since(start),
      [&] {
        check_alive(p, "waiting for \"" + look.name + "\" to be painted");
        std::vector<std::optional<Image>> strips;
        for (const Strip& s : probe_strips())
          strips.push_back(x.grab_screen(w.x, w.y + s.top, w.width, s.bottom - s.top));
        bool all = true;
        for (std::size_t i = 0; i < look.bands.size(); ++i) {
          const Band& b = look.bands[i];
          const auto& strip = strips[static_cast<std::size_t>(b.strip)];
          // A strip that could not be grabbed fails the pass, and the next pass grabs all of them
          // again.
          all = all && strip && count(*strip, b) >= b.at_least;
        }
        return all;
      },
      kLook);
  if (!painted) throw std::runtime_error("\"" + look.name + "\" was never painted");
  return w;
}

}  // namespace bench
