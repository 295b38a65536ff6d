#include "toolkit/qt/qt_window_system.h"

#include <QGuiApplication>

namespace qtk {

// Qt's Wayland plugins are "wayland", "wayland-egl", "wayland-xcomposite-glx"
// and so on, all of them Wayland clients.
WindowSystem window_system() {
  const QString name = QGuiApplication::platformName();
  if (name == QLatin1String("xcb")) return WindowSystem::x11;
  if (name.startsWith(QLatin1String("wayland"))) return WindowSystem::wayland;
  return WindowSystem::other;
}

bool on_x11() { return window_system() == WindowSystem::x11; }
bool on_wayland() { return window_system() == WindowSystem::wayland; }

}  // namespace qtk
