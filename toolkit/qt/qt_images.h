// The program's own images ("icon", "heroine", "boss"): the pictures compiled
// in as Qt resources, the icon as arrays drawn by assets/draw_images.py, so
// that no PNG decoder is read in for it. A missing one is a null image, which
// draws nothing.
#pragma once

#include <QIcon>
#include <QImage>
#include <string>
#include <vector>

namespace qtk {

QImage named_image(const std::string& name);

// The whole multiples of its size a window icon is offered at, smallest first.
const std::vector<int>& icon_multiples();

// A named image as a window icon, offered at 1, 2, 4 and 8 times its size,
// each pixel repeated, as the installed hicolor icons are: a taskbar or a
// window switcher that wants 64 pixels or more picks one of them instead of
// smoothing the small one. A missing image gives a null icon.
QIcon named_icon(const std::string& name);

// The same, built once for the whole run on first use. An icon made afresh for
// each window leaves one more copy in Qt's pixmap cache every time a window
// opens, and the program grows game by game; building one also costs the
// start-up millions of instructions. Never destroyed, so no pixmap outlives the
// application half torn down.
const QIcon& shared_icon(const std::string& name);

}  // namespace qtk
