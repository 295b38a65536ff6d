// For tests only: what the Qt binding keeps, read back, and the widgets behind
// the toolkit's objects, so that tests can send them real events.
#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

class QMessageBox;

namespace qtk::readback {

// The retained image of a surface, in device pixels at its device pixel ratio.
const QImage& retained(const tk::Surface& s);
tk::Color pixel(const tk::Surface& s, int x, int y);  // one logical pixel
double ratio(const tk::Surface& s);
QWidget* widget(const tk::Window& w);
QWidget* widget(const tk::Control& c);
// The toolkit window that a top-level widget shows, or nullptr.
tk::Window* window_of(const QWidget* top_level);
// The outer size last set, in pixels.
QSize outer_size(const tk::Window& w);
// The texts printed on the window that readers are given, in printed order.
std::vector<std::string> printed(const tk::Window& w);
// A message box's text as the game gave it.
std::string box_text(const QMessageBox& box);

}  // namespace qtk::readback
