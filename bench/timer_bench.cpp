// How evenly the binding's 500 ms timer ticks: a tiny form with one timer,
// shown through the form lifecycle so that every tick takes the path the
// game's ticks take; or, with "bare", a plain precise QTimer, the baseline.
// Prints every period in microseconds, one `period_us` line each, on the
// platform it is given (xcb in the benchmark: the one a player runs on).
//
//   bench_timer binding|bare TICKS
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/form.h"
#include "toolkit/qt/qt_binding.h"

namespace {

constexpr int interval_ms = 500;

// Tick times in nanoseconds from the first tick's start.
class Ticks {
 public:
  explicit Ticks(int wanted) : wanted_(wanted) { clock_.start(); }
  // Records a tick; says whether enough have come.
  bool record() {
    times_.push_back(clock_.nsecsElapsed());
    return static_cast<int>(times_.size()) > wanted_;
  }
  void print() const {
    for (std::size_t i = 1; i < times_.size(); ++i)
      std::printf("period_us %.1f\n", static_cast<double>(times_[i] - times_[i - 1]) / 1000.0);
  }

 private:
  int wanted_;
  QElapsedTimer clock_;
  std::vector<qint64> times_;
};

Ticks* ticks = nullptr;

class TickForm : public tk::Form {
 public:
  TickForm() : tk::Form(tk::WindowDesign{}), Timer1(window().add_timer("Timer1")) {
    Timer1.set_interval(interval_ms);
    Timer1.on_tick = [this] { Timer1_Timer(); };
  }
  void Form_Load() override {
    window().set_outer_size_twips(200 * 15, 100 * 15);
    Show();
    ticks->record();
    Timer1.set_enabled(true);
  }
  void Timer1_Timer() {
    if (ticks->record()) Unload();  // no form left: the program ends
  }
  tk::Timer& Timer1;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "binding") != 0 && std::strcmp(argv[1], "bare") != 0)) {
    std::fprintf(stderr, "usage: bench_timer binding|bare TICKS\n");
    return 2;
  }
  const bool bare = std::strcmp(argv[1], "bare") == 0;
  const int wanted = std::max(1, std::atoi(argv[2]));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Ticks t(wanted);
  ticks = &t;

  if (bare) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&t] {
      if (t.record()) QCoreApplication::exit(0);
    });
    t.record();
    timer.start(interval_ms);
    QApplication::exec();
  } else {
    qtk::prepare_application(app);
    qtk::Binding binding;
    tk::Slot<TickForm> form;
    tk::Lifecycle::dispatch(nullptr, [&form] { form.show(); });
    QApplication::exec();
  }
  t.print();
  return 0;
}
