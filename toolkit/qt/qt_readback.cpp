/*
 * Gets from the toolkit's abstract types to the binding's own classes by dynamic_cast and reads
 * what those hold. A surface, window or control of another kind ends the program through fail(),
 * with one line on stderr, so callers need no check for a failed cast. window_of goes the other
 * way, from widget to toolkit, and there a mismatch is an ordinary answer.
 */
#include "toolkit/qt/qt_readback.h"

#include <cstdio>
#include <cstdlib>

#include "toolkit/qt/qt_control.h"
#include "toolkit/qt/qt_message_box.h"
#include "toolkit/qt/qt_window.h"

namespace qtk::readback {
namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "qt readback: %s\n", what);
  std::abort();
}

const Canvas& canvas_of(const tk::Surface& s) {
  // A cast across to a base that stands beside the toolkit's own, which static_cast cannot make.
  const auto* h = dynamic_cast<const HasCanvas*>(&s);
  if (!h) fail("not a surface of the Qt binding");
  return h->canvas();
}

const Window& window(const tk::Window& w) {
  const auto* q = dynamic_cast<const Window*>(&w);
  if (!q) fail("not a window of the Qt binding");
  return *q;
}

}  // namespace

const QImage& retained(const tk::Surface& s) { return canvas_of(s).image(); }
tk::Color pixel(const tk::Surface& s, int x, int y) { return canvas_of(s).pixel(x, y); }
double ratio(const tk::Surface& s) { return canvas_of(s).ratio(); }

QWidget* widget(const tk::Window& w) { return window(w).client(); }

QWidget* widget(const tk::Control& c) {
  const auto* h = dynamic_cast<const HasWidget*>(&c);
  if (!h) fail("not a control of the Qt binding");
  return h->widget();
}

tk::Window* window_of(const QWidget* top_level) {
  const auto* w = dynamic_cast<const WindowWidget*>(top_level);
  // A null top_level also casts to null and so gives nullptr.
  return w ? &w->owner() : nullptr;
}

QSize outer_size(const tk::Window& w) { return window(w).outer_size(); }

std::vector<std::string> printed(const tk::Window& w) {
  std::vector<std::string> texts;
  for (const tk::PrintRecord& r : window(w).printed().records()) texts.push_back(r.text);
  return texts;
}

std::string box_text(const QMessageBox& box) { return message_box_text(box); }

}  // namespace qtk::readback
