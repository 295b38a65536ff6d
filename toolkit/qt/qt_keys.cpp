/*
 * Turns a Qt key event into a toolkit key code with Shift bits, and runs a key-down handler with
 * it. hand_key takes what key_code returns and tells three cases apart: no code leaves the event
 * to Qt, code 0 swallows it, any other code reaches the handler.
 */
#include "toolkit/qt/qt_keys.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "toolkit/form.h"

namespace qtk {

// Modifiers other than these three, such as Meta or the keypad flag, add no bit.
std::int16_t shift_bits(Qt::KeyboardModifiers m) {
  return static_cast<std::int16_t>((m & Qt::ShiftModifier ? tk::vbShiftMask : 0) |
                                   (m & Qt::ControlModifier ? tk::vbCtrlMask : 0) |
                                   (m & Qt::AltModifier ? tk::vbAltMask : 0));
}

std::optional<KeyCode> key_code(const QKeyEvent& e) {
  const std::int16_t shift = shift_bits(e.modifiers());
  const int key = e.key();
  // Qt numbers its digit keys consecutively, so the offset carries over: Key_3 gives vbKey0 + 3.
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return KeyCode{static_cast<std::int16_t>(tk::vbKey0 + (key - Qt::Key_0)), shift};
  static constexpr std::pair<int, std::int16_t> codes[] = {
      {Qt::Key_Return, tk::vbKeyReturn}, {Qt::Key_Enter, tk::vbKeyReturn},
      {Qt::Key_Space, tk::vbKeySpace},   {Qt::Key_Left, tk::vbKeyLeft},
      {Qt::Key_Up, tk::vbKeyUp},         {Qt::Key_Right, tk::vbKeyRight},
      {Qt::Key_Down, tk::vbKeyDown}};
  const auto* found = std::find_if(std::begin(codes), std::end(codes),
                                   [key](const auto& c) { return c.first == key; });
  if (found == std::end(codes)) return std::nullopt;
  const std::int16_t code = found->second;
  // A press acts once however long the key is held, as on a button: held
  // longer, it would go on to whatever the press brought up.
  if ((code == tk::vbKeyReturn || code == tk::vbKeySpace) && e.isAutoRepeat()) return KeyCode{0, 0};
  return KeyCode{code, shift};
}

bool hand_key(QKeyEvent& e, const std::optional<KeyCode>& k, tk::Window& window,
              const tk::KeyDown& handler) {
  if (!k || !handler) return false;
  e.accept();
  // Accepted above but not handled, so a held Return or Space does not travel on to a parent
  // widget.
  if (k->code == 0) return true;
  // The handler is captured by reference and tested again as it stands when the lambda runs; the
  // key is a copy.
  tk::Lifecycle::input(window, [&handler, k] {
    if (handler) handler(k->code, k->shift);
  });
  return true;
}

}  // namespace qtk
