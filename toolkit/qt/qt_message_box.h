// The modal message box, built by hand: Qt's static helpers add an icon and
// translate the buttons, and the game wants neither.
#pragma once

#include <QWidget>
#include <string>

#include "toolkit/toolkit.h"

class QMessageBox;

namespace qtk {

// Runs the box until answered: vbOK, vbYes or vbNo. Escape and the close box
// answer No on a Yes/No box.
int message_box(const std::string& text, const std::string& title, tk::Buttons buttons,
                QWidget* owner);
// The text of a box as the game gave it, before line breaks were translated.
std::string message_box_text(const QMessageBox& box);

}  // namespace qtk
