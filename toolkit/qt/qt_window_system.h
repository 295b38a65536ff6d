// Which window system the program's windows are on: the one place the binding
// asks. Everything it does differently on X11 or on Wayland goes by this;
// "other" is every platform with no window manager or compositor to answer
// (offscreen, minimal, vnc, eglfs, linuxfb), where windows are as the program
// makes them.
#pragma once

namespace qtk {

enum class WindowSystem { x11, wayland, other };

// Once the application stands; the same for the whole run.
WindowSystem window_system();
bool on_x11();
// Windows are Wayland surfaces: the compositor places them and decides their
// size and minimizing, and Qt may draw their frames itself.
bool on_wayland();

}  // namespace qtk
