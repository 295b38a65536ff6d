// A timer: a precise QTimer whose ticks reach the game through the lifecycle.
// Coarse timers drift by several percent at 500 ms; precise ones stay within
// a millisecond.
#pragma once

#include <QTimer>

#include "toolkit/toolkit.h"

namespace qtk {

class Timer : public tk::Timer {
 public:
  Timer(tk::Window& window, const std::string& name);
  void set_interval(int ms) override;
  int interval() const override { return interval_; }
  void set_enabled(bool enabled) override;
  bool enabled() const override { return enabled_; }

 private:
  void restart();  // a fresh interval from now, or stopped
  tk::Window& window_;
  QTimer timer_;
  int interval_ = 0;
  bool enabled_ = false;
};

}  // namespace qtk
