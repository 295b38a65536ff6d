#include "toolkit/qt/qt_timer.h"

#include "toolkit/form.h"

namespace qtk {

Timer::Timer(tk::Window& window, const std::string& name) : tk::Timer(name), window_(window) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, &timer_,
                   [this] { tk::Lifecycle::tick(*this, window_); });
}

void Timer::restart() {
  if (enabled_ && interval_ > 0)
    timer_.start(interval_);
  else
    timer_.stop();
}

// A new interval restarts a running timer, as setting it on a running timer does.
void Timer::set_interval(int ms) {
  interval_ = ms;
  restart();
}

void Timer::set_enabled(bool enabled) {
  const bool was = enabled_;
  enabled_ = enabled;
  if (enabled != was) restart();
}

}  // namespace qtk
