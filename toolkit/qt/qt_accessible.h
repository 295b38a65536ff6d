// What screen readers see of the game's own widgets, through Qt's
// accessibility (AT-SPI on Linux): windows as frames or dialogs with the name
// the game gives them and the text printed on them as static texts, in
// printed order; picture areas as tables of cells or lists of selectable
// items, or as images, named by the game. Labels are static texts with the
// caption as their name; buttons are Qt's own. Announcements are
// notifications that show themselves, which Orca speaks whatever has the focus.
#pragma once

#include <QRect>
#include <QString>

#include "toolkit/binding_rules.h"
#include "toolkit/toolkit.h"

class QWidget;

namespace qtk {

// Where a printed text is, in its surface's logical pixels: measured in its
// face when a reader asks, so printing loads no face before the first paint.
QRect printed_extent(const tk::PrintRecord& text);

// Installs the factory for the binding's widgets; once per process.
void install_accessibility();

// Tells readers of a change to part `part` of a picture area's widget (-1:
// the picture area itself).
void tell_readers(QWidget& picture, int part, tk::Told what);
// Tells readers the window's name changed.
void tell_window_named(QWidget& window);
// Says the words to readers, as a notification of the window, once the
// window is active and the focus events of the moment are out.
void announce(QWidget& window, const QString& words);

}  // namespace qtk
