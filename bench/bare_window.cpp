// The baseline that the program's start-up, memory, idle and input figures are
// measured against: the least a Qt 6 Widgets program can be that shows the
// title window's pixels, its four printed lines in the same faces, sizes and
// colours and its start label, in a window of the same size.
//
//   bench_bare_window [--blink] [--panel] [--quit-after SECONDS]
//
// --blink: the label blinks every 500 ms, as the title's start prompt does;
//          only the label's rectangle is painted again, as in the game.
// --panel: a 160 × 160 grid where the board's is; a press fills a 28 × 28
//          square of the cell under it, in the next of six colours.
// --quit-after: ends by itself after that long, for the memory figure.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

struct Line {
  int x, y, pixels;
  QColor colour;
  const char* text;
};

// The title's lines: top-left corner, size in pixels (points × 4/3), colour.
const Line lines[] = {
    {8, 240, 24, QColor(0, 0, 255), "(C) 2026 Quillmoor Works"},
    {16, 16, 16, QColor(0, 0, 128), "Quillmoor Epsiode 1"},
    {8, 64, 48, QColor(0, 128, 0), "Pennavel"},
    {240, 112, 24, QColor(255, 0, 0), "Version 1.00"},
};

QFont face(const char* family, int pixels) {
  QFont f;
  f.setFamilies({QString::fromLatin1(family)});
  f.setPixelSize(pixels);
  f.setBold(true);
  return f;
}

class Title : public QWidget {
 protected:
  // A line the repainted rectangle does not reach is not laid out again: the
  // game's window blits its retained image there.
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    for (std::size_t i = 0; i < std::size(lines); ++i) {
      const Line& l = lines[i];
      if (!ink_[i].isNull() && !e->rect().intersects(ink_[i])) continue;
      p.setFont(face("IPAPGothic", l.pixels));
      p.setPen(l.colour);
      const QRect room(l.x, l.y, width() - l.x, height() - l.y);
      p.drawText(room, Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(l.text), &ink_[i]);
    }
  }

 private:
  QRect ink_[std::size(lines)];  // where each line was drawn, once it was
};

class Panel : public QWidget {
 public:
  explicit Panel(QWidget* parent) : QWidget(parent), image_(160, 160, QImage::Format_RGB32) {
    image_.fill(Qt::white);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(17, 49, 160, 160);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    static const QColor colours[] = {Qt::red,    Qt::green,   Qt::blue,
                                     Qt::yellow, Qt::magenta, Qt::cyan};
    const QPoint at = e->position().toPoint();
    const QRect cell(at.x() / 32 * 32 + 2, at.y() / 32 * 32 + 2, 28, 28);
    QPainter(&image_).fillRect(cell, colours[next_++ % 6]);
    update(cell);
  }
  void paintEvent(QPaintEvent* e) override {
    QPainter(this).drawImage(e->rect(), image_, e->rect());
  }

 private:
  QImage image_;
  int next_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool blink = false, panel = false;
  double quit_after = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--blink") == 0) blink = true;
    if (std::strcmp(argv[i], "--panel") == 0) panel = true;
    if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc)
      quit_after = std::atof(argv[++i]);
  }

  Title window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.setFixedSize(400, 300);
  QPalette p = window.palette();
  p.setColor(QPalette::Window, QColor(128, 255, 255));
  window.setPalette(p);
  window.setAutoFillBackground(true);

  QLabel label(QStringLiteral("Click to Start"), &window);
  label.setFont(face("Liberation Sans Narrow", 24));
  QPalette lp = label.palette();
  lp.setColor(QPalette::WindowText, QColor(255, 0, 0));
  label.setPalette(lp);
  label.setGeometry(128, 160, 161, 36);

  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &label,
                   [&label] { label.setVisible(!label.isVisible()); });
  if (blink) timer.start(500);
  if (panel) new Panel(&window);  // the window owns it
  if (quit_after > 0)
    QTimer::singleShot(static_cast<int>(quit_after * 1000), &app, &QCoreApplication::quit);

  window.show();
  return QApplication::exec();
}
