// Tells when a program's window is on screen and completely painted: mapped
// with its name and size, and every part of its picture showing (a band of the
// window holds enough pixels of the part's exact colour). Qt paints a window
// into one back buffer and flushes it whole, so the first time every part
// shows is the first complete paint.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "session.h"
#include "tests/support/window_map.h"
#include "x_display.h"

namespace bench {

// Every probe grabs the same strips of rows, whatever it looks for, so that
// polling costs the X server alike for the program and for its baseline.
struct Strip {
  int top, bottom;  // window rows, bottom excluded; the strip is full width
};
const std::vector<Strip>& probe_strips();

struct Band {
  int strip;        // index into probe_strips()
  int left, right;  // window columns, right excluded
  Rgb colour;
  int at_least;  // pixels of exactly that colour
};

struct Look {
  std::string name;
  int width, height;
  std::vector<Band> bands;
};

// The title window as it first appears: its background, its four printed
// lines and the start prompt, each in its own colour.
const Look& title_look();
// The bare window: the same pixels under another name.
const Look& bare_look();

// Waits until `look` is on screen whole, its first complete frame; polls as
// fast as the server answers. Throws std::runtime_error when the process
// ends or time runs out.
TopWindow wait_for_look(XDisplay& x, const Look& look, Child& p, double timeout);

// The newest mapped window of that name, waiting up to `timeout`.
TopWindow wait_for_window(XDisplay& x, const std::string& name, Child& p, double timeout,
                          int width = 0, int height = 0);
// The newest mapped window of the game of that kind.
TopWindow wait_for_window(XDisplay& x, window_map::Kind kind, Child& p, double timeout);

}  // namespace bench
