// The baseline the program's start-up, memory and idle figures are measured
// against: the least a Qt 6 Widgets program can be that shows a window of the
// title window's size with one Japanese label. With --blink its label blinks
// as the title window's start prompt does.
//
//   bench_bare_window [--blink]
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool blink = argc > 1 && std::strcmp(argv[1], "--blink") == 0;

  QWidget window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.setFixedSize(400, 300);
  // The title window's colours, so one probe of the pixels serves both.
  QPalette p = window.palette();
  p.setColor(QPalette::Window, QColor(128, 255, 255));
  window.setPalette(p);
  window.setAutoFillBackground(true);

  QLabel label(QStringLiteral("クリックしてスタート"), &window);
  QFont f = label.font();
  f.setPixelSize(24);
  f.setBold(true);
  label.setFont(f);
  QPalette lp = label.palette();
  lp.setColor(QPalette::WindowText, QColor(255, 0, 0));
  label.setPalette(lp);
  label.setGeometry(80, 160, 300, 36);

  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &label,
                   [&label] { label.setVisible(!label.isVisible()); });
  if (blink) timer.start(500);

  window.show();
  return QApplication::exec();
}
