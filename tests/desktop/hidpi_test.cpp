// The board at the desktop's scale (QT_SCALE_FACTOR 1, 1.5 or 2): what is
// shown is the logical layout times the ratio, the grid stays crisp, and a
// press lands on the panel under the pointer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <set>
#include <vector>

#include "board/Form1.h"
#include "qt_session.h"
#include "toolkit/qt/qt_readback.h"
#include "toolkit/raster.h"

namespace {

namespace readback = qtk::readback;
using tk::raster::logical_pixel;

double expected_ratio() { return qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble(); }

tk::Color color_at(const QImage& img, int x, int y) {
  const QRgb v = img.pixel(x, y);
  return {static_cast<std::uint8_t>(qRed(v)), static_cast<std::uint8_t>(qGreen(v)),
          static_cast<std::uint8_t>(qBlue(v))};
}

// The board's grid as drawn, in drawing-area pixels of the 160 x 160 panel
// area: a one-pixel white gap, a one-pixel black frame, then the panel.
tk::Color grid_model(const Form1& f, int x, int y) {
  const int u = x % 32, v = y % 32;
  if (u == 0 || u == 31 || v == 0 || v == 31) return {255, 255, 255};
  if (u == 1 || u == 30 || v == 1 || v == 30) return {0, 0, 0};
  const int i = 5 * (y / 32) + x / 32;
  return f.palette_color(static_cast<std::int16_t>(f.target[static_cast<std::size_t>(i)] - '0'));
}

// A press and release as the window system delivers it: at a window position,
// which Qt scales to device pixels and back before any widget sees it.
void press_at(QWidget& w, QPointF at) {
  QWindow* win = w.window()->windowHandle();
  const QPointF in_window = w.mapTo(w.window(), at);
  const QPointF global = w.mapToGlobal(at);
  qt_handleMouseEvent(win, in_window, global, Qt::LeftButton, Qt::LeftButton,
                      QEvent::MouseButtonPress, Qt::NoModifier, 0);
  qt_handleMouseEvent(win, in_window, global, Qt::NoButton, Qt::LeftButton,
                      QEvent::MouseButtonRelease, Qt::NoModifier, 0);
  QCoreApplication::processEvents();
}

class Board : public ::testing::Test {
 protected:
  QtSession session_;
};

TEST_F(Board, grab_is_the_logical_size_times_the_ratio_and_the_grid_is_crisp) {
  const double r = expected_ratio();
  Form1& f = session_.open_board();
  QWidget* top = readback::widget(f.window());
  ASSERT_EQ(top->devicePixelRatioF(), r);
  const QImage shown = top->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(static_cast<int>(std::lround(top->width() * r)),
                                static_cast<int>(std::lround(top->height() * r))));

  // The panel area sits on an even logical position, so on a whole device
  // pixel at 150 % too. Its drawing area starts at the device pixel nearest
  // to its one-pixel border's width (2 at 150 %) and takes floor(160 r)
  // device pixels; the border is black wherever the drawing area is not.
  const QRect g = readback::widget(f.Panel)->geometry();
  ASSERT_EQ(g, QRect(16, 48, 162, 162));
  const int ox = static_cast<int>(g.left() * r), oy = static_cast<int>(g.top() * r);
  ASSERT_EQ(ox, g.left() * r);
  const int border = static_cast<int>(std::lround(r));
  const int inner = static_cast<int>(std::floor(160 * r));
  const int outer = static_cast<int>(std::floor((g.left() + g.width()) * r)) - ox;
  std::set<QRgb> allowed{qRgb(0, 0, 0)};
  for (std::int16_t k = 0; k < 7; ++k) {
    const tk::Color c = f.palette_color(k);
    allowed.insert(qRgb(c.r, c.g, c.b));
  }
  int off_model = 0, blended = 0;
  for (int dy = 0; dy < outer; ++dy)
    for (int dx = 0; dx < outer; ++dx) {
      const tk::Color got = color_at(shown, ox + dx, oy + dy);
      blended += !allowed.count(qRgb(got.r, got.g, got.b));
      const int ix = dx - border, iy = dy - border;
      const bool in_border = ix < 0 || iy < 0 || ix >= inner || iy >= inner;
      const tk::Color want = in_border ? tk::Color{0, 0, 0}
                                       : grid_model(f, logical_pixel(ix, r), logical_pixel(iy, r));
      if (got != want && off_model++ < 5)
        ADD_FAILURE() << "device (" << dx << ", " << dy << ") of the panel area";
    }
  EXPECT_EQ(blended, 0) << "device pixels neither black, white nor a panel colour";
  EXPECT_EQ(off_model, 0);

  // Along one row of device pixels, every frame edge is one run of black,
  // ratio-many pixels wide at whole ratios, 2 then 1 at 150 %, 3 per pair.
  const int row = oy + border + static_cast<int>(16 * r);
  std::vector<int> runs;
  for (int dx = border, run = 0; dx <= border + inner; ++dx) {
    const bool black = dx < border + inner && color_at(shown, ox + dx, row) == tk::Color{0, 0, 0};
    if (black) ++run;
    if (!black && run) runs.push_back(run), run = 0;
  }
  ASSERT_EQ(runs.size(), 10u);
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const int x = k % 2 == 0 ? 32 * static_cast<int>(k / 2) + 1 : 32 * static_cast<int>(k / 2) + 30;
    const int want = static_cast<int>(std::floor((x + 1) * r) - std::floor(x * r));
    EXPECT_EQ(runs[k], want) << "edge at x = " << x;
    EXPECT_TRUE(runs[k] == std::floor(r) || runs[k] == std::ceil(r));
  }
}

TEST_F(Board, presses_pick_the_colour_and_paint_the_panel_under_the_pointer_at_any_ratio) {
  const double r = expected_ratio();
  Form1& f = session_.open_board();
  QTest::mouseClick(readback::widget(f.Cmd), Qt::LeftButton);  // memorized: on to painting
  ASSERT_EQ(f.phase, "answer");
  QWidget* pal = readback::widget(f.Pal);
  QWidget* panel = readback::widget(f.Panel);
  QWidget* top = readback::widget(f.window());

  struct Row {
    const char* name;
    QPointF swatch;  // in the palette strip's widget, border included
    QPointF at;      // in the panel area's widget, border included
    int panel;       // the panel the game paints
    std::int16_t color;
  };
  // Positions are widget pixels; the game rounds drawing-area positions.
  const std::vector<Row> rows{
      {"centre of the first panel in red", {37, 12}, {17, 17}, 0, 1},
      {"middle panel in green", {61, 12}, {81, 81}, 12, 2},
      {"last pixel of the last panel in blue", {85, 12}, {160, 160}, 24, 3},
      {"just short of a half rounds down", {109, 12}, {32.4, 1.6}, 0, 4},
      {"past a half rounds up to the next column", {133, 12}, {32.6, 1.6}, 1, 5},
      {"a half on an even neighbour rounds to it", {157, 12}, {20.5, 150.25}, 20, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    press_at(*pal, row.swatch);
    ASSERT_EQ(f.cur_color, row.color);
    press_at(*panel, row.at);
    EXPECT_EQ(f.painted[static_cast<std::size_t>(row.panel)], row.color);
    // On screen: the panel's middle, in device pixels of the window's grab.
    const QImage shown = top->grab().toImage();
    const QPoint mid =
        panel->mapTo(top, QPoint(1 + 32 * (row.panel % 5) + 16, 1 + 32 * (row.panel / 5) + 16));
    const tk::Color want = f.palette_color(row.color);
    EXPECT_EQ(color_at(shown, static_cast<int>(mid.x() * r), static_cast<int>(mid.y() * r)), want);
  }
}

}  // namespace
