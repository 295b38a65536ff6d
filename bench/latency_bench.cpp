// Input latency on the Qt binding: from a mouse-down on a board panel to its
// new colour in the panel's retained image (the handler has run) and then in
// the next frame (the window has repainted and flushed). The baseline, timed
// the same way in the same process, is a bare widget that fills a square of
// its own image on a mouse-down. Prints medians and maxima in microseconds.
//
//   bench_latency CLICKS
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/forms.h"
#include "bench/stats.h"
#include "board/Form1.h"
#include "tests/support/qt_modal.h"
#include "tests/support/window_map.h"
#include "toolkit/form.h"
#include "toolkit/qt/qt_binding.h"
#include "toolkit/qt/qt_readback.h"

namespace {

// Notes each paint event that reaches a widget.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget& w) { w.installEventFilter(this); }
  bool painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// A grid of 32-pixel cells in a retained image, which a mouse-down fills.
class BarePanel : public QWidget {
 public:
  explicit BarePanel(QWidget* parent) : QWidget(parent), image_(160, 160, QImage::Format_RGB32) {
    image_.fill(Qt::white);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(16, 48, 160, 160);
  }
  QColor next;
  QRgb pixel(QPoint at) const { return image_.pixel(at); }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    const QRect cell(at.x() / 32 * 32 + 2, at.y() / 32 * 32 + 2, 28, 28);
    QPainter(&image_).fillRect(cell, next);
    update(cell);
  }
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, image_); }

 private:
  QImage image_;
};

struct Timing {
  std::vector<double> retained_us, frame_us;
};

void fail(const char* what) {
  std::fprintf(stderr, "bench_latency: %s\n", what);
  std::exit(1);
}

// Waits for the repaint that the last input asked for, without timing it.
void settle(PaintWatch& watch) {
  QElapsedTimer guard;
  guard.start();
  while (!watch.painted && guard.elapsed() < 1000) QCoreApplication::processEvents();
  watch.painted = false;
}

// Sends a left-button press to `target` and times it: until sendEvent returns
// (the retained image has changed) and until the repaint it caused is done.
void time_press(QWidget& target, QPoint at, PaintWatch& watch, Timing& out,
                const std::function<bool()>& retained_ok) {
  watch.painted = false;
  QElapsedTimer clock;
  clock.start();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), target.mapToGlobal(QPointF(at)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &press);
  const qint64 retained = clock.nsecsElapsed();
  while (!watch.painted && clock.elapsed() < 1000) QCoreApplication::processEvents();
  const qint64 frame = clock.nsecsElapsed();
  if (!watch.painted) fail("no repaint within a second of a mouse-down");
  if (!retained_ok()) fail("the mouse-down did not change the retained image");
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), target.mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &release);
  out.retained_us.push_back(static_cast<double>(retained) / 1000.0);
  out.frame_us.push_back(static_cast<double>(frame) / 1000.0);
}

void print(const char* name, const Timing& t) {
  const bench::Summary r = bench::summarize(t.retained_us), f = bench::summarize(t.frame_us);
  std::printf("%s_retained_median_us %.1f\n%s_retained_max_us %.1f\n", name, r.median, name, r.max);
  std::printf("%s_frame_median_us %.1f\n%s_frame_max_us %.1f\n", name, f.median, name, f.max);
}

}  // namespace

int main(int argc, char** argv) {
  const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qtk::prepare_application(app);
  qtk::Binding binding;
  // Every message box answered with its default button, from inside its loop.
  support::ModalPoller poll(support::message_boxes([](QMessageBox& box) {
    if (QPushButton* b = box.defaultButton()) b->click();
  }));
  poll.start();

  // The board in its paint phase, its countdown stopped so that no tick lands
  // inside a measurement.
  tk::Lifecycle::dispatch(nullptr, [] { forms::form1().show(); });
  Form1* b = forms::form1().get();
  if (!b || b->phase != "memorize") fail("the board did not reach its memorize phase");
  static_cast<QPushButton*>(qtk::readback::widget(b->Cmd))->click();
  if (b->phase != "answer") fail("the board did not reach its paint phase");
  b->Timer1.set_enabled(false);
  poll.stop();
  QWidget& panel = *qtk::readback::widget(b->Panel);
  QWidget& pal = *qtk::readback::widget(b->Pal);
  // A pick repaints the swatch, not the strip.
  PaintWatch panel_watch(panel), swatch_watch(*qtk::readback::widget(b->S_color));

  QWidget bare_window;
  bare_window.setFixedSize(300, 300);
  BarePanel bare(&bare_window);
  PaintWatch bare_watch(bare);
  bare_window.show();
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();

  Timing board_t, bare_t;
  for (int i = 0; i < clicks; ++i) {
    const int k = 1 + i % 6, cell = (i * 7) % 25;
    const window_map::Point centre = window_map::panel_in_grid(cell);
    const window_map::Point entry = window_map::entry_in_strip(k);
    const QPoint in_cell(centre.x, centre.y);
    // Pick the colour first, untimed: the panel then changes on every press.
    // Widget positions are one border pixel off the drawing area's.
    const QPointF on_swatch(1 + entry.x, 1 + entry.y);
    QMouseEvent pick(QEvent::MouseButtonPress, on_swatch, pal.mapToGlobal(on_swatch),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&pal, &pick);
    settle(swatch_watch);
    const tk::Color want = b->palette_color(static_cast<std::int16_t>(k));
    time_press(panel, in_cell + QPoint(1, 1), panel_watch, board_t,
               [&] { return qtk::readback::pixel(b->Panel, in_cell.x(), in_cell.y()) == want; });
    bare.next = QColor(want.r, want.g, want.b);
    time_press(bare, in_cell, bare_watch, bare_t,
               [&] { return bare.pixel(in_cell) == bare.next.rgb(); });
  }
  std::printf("clicks %d\n", clicks);
  print("board", board_t);
  print("bare", bare_t);
  return 0;
}
