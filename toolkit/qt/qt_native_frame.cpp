/*
 * Gives the frame-change event its type number and works out client sizes by arithmetic alone,
 * without asking the X server.
 */
#include "toolkit/qt/qt_native_frame.h"

#include <cmath>

namespace qtk {

QEvent::Type frame_changed_event() {
  // Registered once, on the first call: a second registration would yield a different number.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QSize client_within(QSize outer, QSize frame, double ratio) {
  // Qt makes a logical size L into qRound(L * ratio) device pixels.
  const auto nearest = [ratio](int outer_px, int frame_px) {
    const double want = outer_px * ratio - frame_px;
    const int low = static_cast<int>(std::floor(want / ratio));
    const auto error = [&](int l) { return std::abs(std::round(l * ratio) - want); };
    // At ratio 2, outer 100 and frame 3 want 197: low is 98, 196 and 198 both miss by 1, and <=
    // picks 99.
    return error(low + 1) <= error(low) ? low + 1 : low;
  };
  return {nearest(outer.width(), frame.width()), nearest(outer.height(), frame.height())};
}

}  // namespace qtk
