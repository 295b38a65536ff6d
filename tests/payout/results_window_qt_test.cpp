// The results window on the real binding: its pay columns only line up if the
// window's face really is fixed pitch on this system.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>
#include <vector>

#include "app/Module1.h"
#include "app/forms.h"
#include "payout/Form2.h"
#include "toolkit/qt/qt_binding.h"
#include "toolkit/qt/qt_fonts.h"
#include "toolkit/qt/qt_readback.h"

namespace {

// The rightmost column in [left, right) with ink in rows [top, bottom), or -1.
int rightmost_ink(const QImage& img, int left, int right, int top, int bottom) {
  const double r = img.devicePixelRatio();
  for (int x = static_cast<int>(right * r) - 1; x >= static_cast<int>(left * r); --x)
    for (int y = static_cast<int>(top * r); y < static_cast<int>(bottom * r); ++y)
      if (img.pixelColor(x, y).red() < 128) return static_cast<int>(x / r);
  return -1;
}

TEST(ResultsOnScreen, pay_digits_stand_right_aligned_in_one_column) {
  qtk::Binding binding;
  // The last level (5), perfect and quick: 1250, 300, 50 and 1600 pts, every
  // number a different width and each ending in 0.
  Module1::jobs_done = Module1::last_job;
  Module1::miss_count = 0;
  Module1::paint_left = 30;
  Module1::memo_left = 10;
  tk::Lifecycle::dispatch(nullptr, [] { forms::form2().show(); });
  Form2& f = *forms::form2().get();
  const QImage img = qtk::readback::widget(f.window())->grab().toImage();

  const QFontMetrics fm(qtk::to_qfont(f.window().design().font));
  const int digits_end = 160 + fm.horizontalAdvance(QStringLiteral("0000"));
  std::vector<int> right;
  for (const int y : {48, 72, 96, 136})
    right.push_back(rightmost_ink(img, 160, digits_end, y, y + fm.height()));
  ASSERT_GT(right[0], 160) << "no digits printed";
  for (std::size_t i = 1; i < right.size(); ++i) EXPECT_EQ(right[i], right[0]) << "line " << i;
}

}  // namespace
