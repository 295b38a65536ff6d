// What the X server shows of the drawings at a fractional scale, after
// drawings that repaint only what they changed: the window's pixels on the
// screen against the retained images, device pixel for device pixel. A grab
// of the widget paints it whole again and cannot see a strip that a partial
// repaint left out. Runs the Qt binding on a private Xvfb with no window
// manager, at the scale given as --scale=1.25.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/x/session.h"
#include "toolkit/qt/qt_binding.h"
#include "toolkit/qt/qt_readback.h"

// After Qt's headers: Xlib defines Bool, Status and None as macros.
#include "tests/support/x/x_display.h"

namespace {

std::string scale;  // from --scale=

// Device pixels of `screen` from (left, top) that differ from `retained`,
// left out where `skip` holds; the first of them described in `first`.
template <typename Skip>
int differing(const Image& screen, int left, int top, const QImage& retained, Skip skip,
              std::string& first) {
  int n = 0;
  for (int y = 0; y < retained.height() && top + y < screen.height(); ++y)
    for (int x = 0; x < retained.width() && left + x < screen.width(); ++x) {
      if (skip(left + x, top + y)) continue;
      const QRgb want = retained.pixel(x, y);
      const Rgb got = screen.at(left + x, top + y);
      if (got == Rgb{static_cast<std::uint8_t>(qRed(want)), static_cast<std::uint8_t>(qGreen(want)),
                     static_cast<std::uint8_t>(qBlue(want))})
        continue;
      if (n++ == 0)
        first = "device pixel (" + std::to_string(left + x) + "," + std::to_string(top + y) +
                ") shows " + to_string(got);
    }
  return n;
}

TEST(Screen, partial_repaints_leave_on_screen_what_the_retained_images_hold) {
  qtk::Binding binding;
  tk::WindowDesign design;
  design.frame = tk::Frame::dialog;
  design.background = tk::RGB(192, 192, 192);
  const auto window = binding.create_window(design);
  window->set_outer_size_twips(300 * 15, 300 * 15);
  // The grid's drawing area starts inside its border at a whole device pixel
  // at 125 % and 175 %, so that its image lies on the screen as it is.
  tk::Picture& grid = window->add_picture("grid");
  grid.set_border(tk::Border::flat);
  grid.move(15, 47, 162, 162);
  grid.set_background(tk::RGB(255, 255, 255));
  grid.fill_box({0, 0}, {159, 159}, tk::RGB(255, 255, 255));
  window->fill_box({190, 10}, {280, 280}, tk::RGB(255, 255, 255));
  window->show(false, nullptr);

  QWidget& top = *qtk::readback::widget(*window);
  const double ratio = qtk::readback::ratio(grid);
  ASSERT_EQ(std::abs(ratio - std::stod(scale)), 0) << "the screen's ratio";
  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_NE(dpy, nullptr);
  const auto screen = [&]() -> std::optional<Image> {
    XSync(dpy, False);
    return grab_area(dpy, top.winId(), 0, 0, static_cast<int>(std::lround(top.width() * ratio)),
                     static_cast<int>(std::lround(top.height() * ratio)));
  };
  // The grid area and its border, and a pixel round it for the rounding.
  const int grid_left = static_cast<int>(std::floor(15 * ratio)) - 1;
  const int grid_right = static_cast<int>(std::ceil(177 * ratio)) + 1;
  const int grid_top = static_cast<int>(std::floor(47 * ratio)) - 1;
  const int grid_bottom = static_cast<int>(std::ceil(209 * ratio)) + 1;
  const auto in_grid = [&](int x, int y) {
    return x >= grid_left && x < grid_right && y >= grid_top && y < grid_bottom;
  };
  std::string fault;
  const auto matches = [&] {
    const std::optional<Image> shown = screen();
    if (!shown) {
      fault = "the window could not be read";
      return false;
    }
    std::string first;
    const int inner = static_cast<int>(std::lround(16 * ratio));
    const int at = static_cast<int>(std::lround(48 * ratio));
    const int in_area = differing(
        *shown, inner, at, qtk::readback::retained(grid), [](int, int) { return false; }, first);
    const int on_window = differing(*shown, 0, 0, qtk::readback::retained(*window), in_grid, first);
    fault = std::to_string(in_area) + " device pixels of the grid and " +
            std::to_string(on_window) + " of the window differ; first " + first;
    return in_area + on_window == 0;
  };
  const auto settled = [&] {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      if (matches()) return true;
    }
    return false;
  };
  ASSERT_TRUE(settled()) << "when first shown: " << fault;

  // Panels as the board fills them, at every offset from a device pixel,
  // each painted on its own after the last was on screen; then a box and a
  // line, on the grid and on the window.
  for (int i = 0; i < 25; ++i) {
    const tk::Point a{32 * (i % 5) + i % 4, 32 * (i / 5) + i % 3};
    const tk::Point b{a.x + 29 - i % 5, a.y + 28 - i % 4};
    const auto c = static_cast<std::uint8_t>(10 * i);
    grid.fill_box(a, b, tk::RGB(c, 0, 255 - c));
    window->fill_box({191 + i % 4, 11 + 10 * i}, {200 + 3 * i, 17 + 10 * i}, tk::RGB(0, c, 0));
    ASSERT_TRUE(settled()) << "after panel " << i << ": " << fault;
  }
  grid.box({3, 5}, {77, 101}, tk::RGB(255, 0, 0));
  grid.line({150, 2}, {9, 155}, tk::RGB(0, 0, 0));
  window->box({193, 13}, {277, 273}, tk::RGB(255, 0, 0));
  window->line({279, 11}, {191, 279}, tk::RGB(0, 0, 255));
  EXPECT_TRUE(settled()) << "after the boxes and lines: " << fault;
  XCloseDisplay(dpy);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  scale = option_value(argc, argv, "--scale=");
  if (scale.empty()) {
    std::fprintf(stderr, "usage: screen_x11_test --scale=1.25\n");
    return 2;
  }
  if (!in_path("Xvfb")) {
    std::fprintf(stderr, "needs Xvfb (apt-get install xvfb)\n");
    return 77;
  }
  const auto display = start_game_display();
  if (!display) return 77;
  setenv("QT_SCALE_FACTOR", scale.c_str(), 1);
  QApplication app(argc, argv);
  qtk::prepare_application(app);
  return RUN_ALL_TESTS();
}
