/*
 * Plays the contract suite's player on the headless binding. Input and time go straight to one
 * Headless object, which calls back into the test's answer and act for message boxes and modal
 * windows; an empty one throws when called, so the test sets them first. Pixels and texts are read
 * from the retained image.
 */
#include <limits>

#include "tests/toolkit/driver.h"
#include "toolkit/headless/headless.h"

namespace {

class HeadlessDriver : public Driver {
 public:
  HeadlessDriver() {
    h_.on_box = [this](const headless::BoxRecord& r) {
      // Stored before answer runs, since the answer may ask for owner_caption(nullptr).
      box_owner_ = r.owner;
      return answer(r.text);
    };
    h_.on_modal = [this](tk::Window& w) { act(w); };
  }
  void click(tk::Button& b) override { h_.click(b); }
  void click(tk::Window& w) override { h_.click(w); }
  void close_box(tk::Window& w) override { h_.close_box(w); }
  void mouse_down(tk::Picture& p, float x, float y) override { h_.mouse_down(p, x, y); }
  void key(tk::Window& w, std::int16_t key_code, std::int16_t shift) override {
    h_.key_down(w, key_code, shift);
  }
  // The headless binding keeps no screen: the mark is there while it would be drawn.
  bool focus_mark_drawn(const tk::Picture& p) override { return p.focus_mark_shown(); }
  void wait(int ms) override { h_.advance(ms); }
  void stall(int ms) override { h_.stall(ms); }
  double now_ms() override { return static_cast<double>(h_.now()); }
  tk::Color pixel(const tk::Surface& s, int x, int y) override {
    return headless::retained(s).pixel(x, y);
  }
  tk::Rect ink(const tk::Surface& s, tk::Color c) override {
    const auto& img = headless::retained(s);
    // A print in this colour wins over pixels, the first one if several match.
    for (const auto& p : img.prints())
      if (p.color == c) return {p.at.x, p.at.y, 1, 1};
    // These starting values lie beyond any pixel, so the first match sets all four edges; r still
    // at -1 means nothing matched.
    int l = std::numeric_limits<int>::max(), t = l, r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) == c)
          l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    // Both edges are inclusive, hence the + 1: columns 2 to 29 give a width of 28.
    return r < 0 ? tk::Rect{} : tk::Rect{l, t, r - l + 1, b - t + 1};
  }
  std::vector<std::string> printed(const tk::Window& w) override {
    std::vector<std::string> texts;
    for (const auto& p : headless::retained(w).prints()) texts.push_back(p.text);
    return texts;
  }
  tk::Rect outer_size(const tk::Window& w) override { return headless::Headless::outer(w); }
  bool on_screen(const tk::Window& w) override { return w.shown(); }
  std::string owner_caption(const tk::Window* modal) override {
    if (!modal) return box_owner_;
    const tk::Window* o = headless::Headless::owner_of(*modal);
    return o ? o->caption() : "";
  }
  bool ended() override { return h_.ended(); }

 private:
  // Its callbacks capture this, so the driver must stay at one address.
  headless::Headless h_;
  std::string box_owner_;
};

}  // namespace

std::unique_ptr<Driver> make_driver() { return std::make_unique<HeadlessDriver>(); }
