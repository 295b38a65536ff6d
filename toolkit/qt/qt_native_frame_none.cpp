// The calls of qt_native_frame.h in a build without xcb's headers: the
// program then knows nothing of the X server beyond what Qt tells it, as off
// X11. Windows still open and play; what is lost is listed in
// qt_native_frame.h, call by call.
#include <QWidget>

#include "toolkit/qt/qt_native_frame.h"

namespace qtk {

void watch_frames() {}
bool pointer_button_held() { return false; }
std::optional<QMargins> native_frame(const QWidget&) { return std::nullopt; }
void stay_off_taskbar(const QWidget&) {}
void first_frame_on_map(QWidget&) {}
void background_painted(const QWidget&) {}
bool put_icon(const QWidget&, const QImage&, const std::vector<int>&) { return false; }
void* x11_connection() { return nullptr; }
bool x11_broken(void*) { return false; }

}  // namespace qtk
