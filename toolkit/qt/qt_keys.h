// Keys as the toolkit numbers them: Qt's keys and modifiers turned into key
// codes and Shift bits, and a key handed to a picture area's or a window's
// key-down handler.
#pragma once

#include <QKeyEvent>
#include <cstdint>
#include <optional>

#include "toolkit/toolkit.h"

namespace qtk {

// The Shift argument of a key-down or a mouse-down: vbShiftMask, vbCtrlMask
// and vbAltMask for the modifiers held.
std::int16_t shift_bits(Qt::KeyboardModifiers m);

// A key as the toolkit numbers it, with its Shift bits; nothing for a key the
// toolkit has no code for, and code 0 for a repeat of Return or Space.
struct KeyCode {
  std::int16_t code, shift;
};
std::optional<KeyCode> key_code(const QKeyEvent& e);

// Hands the key to the handler as input to the window; false when there is no
// key code or no handler, and Qt should pass the key on.
bool hand_key(QKeyEvent& e, const std::optional<KeyCode>& k, tk::Window& window,
              const tk::KeyDown& handler);

}  // namespace qtk
