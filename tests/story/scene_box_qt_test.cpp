// The dialogue window on real Qt widgets: every scene's text stays inside its
// box, long lines wrap, and the portraits show the program's own pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <string>
#include <vector>

#include "app/Module1.h"
#include "app/forms.h"
#include "app/openings.h"
#include "payout/end_code.h"
#include "story/Form3.h"
#include "story/Form4.h"
#include "story/scene_script.h"
#include "tests/support/qt_modal.h"
#include "toolkit/qt/qt_binding.h"
#include "toolkit/qt/qt_readback.h"

namespace {

// Shows a scene afresh: a dialogue window already up would only be raised.
Form4& open_scene(std::string_view key) {
  Module1::scene = std::string(key);
  tk::Lifecycle::dispatch(nullptr, [] {
    forms::form4().unload();
    forms::form4().show();
  });
  return *forms::form4().get();
}

QLabel& label_of(Form4& f) { return *static_cast<QLabel*>(qtk::readback::widget(f.Label1)); }

bool ink(QRgb p) { return qGray(p) < 128; }

// Rows of the label (inside its border) that hold text, grabbed as shown.
struct Ink {
  int top = -1, bottom = -1, right = -1;
  int bands = 0;  // runs of rows with ink: one per line as laid out
};

Ink ink_of(QLabel& l) {
  const QImage im = l.grab().toImage();
  const QRect inside = l.contentsRect();
  Ink r;
  bool in_band = false;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    bool row = false;
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (ink(im.pixel(x, y))) {
        row = true;
        r.right = std::max(r.right, x);
      }
    if (row && r.top < 0) r.top = y;
    if (row) r.bottom = y;
    if (row && !in_band) ++r.bands;
    in_band = row;
  }
  return r;
}

class SceneBox : public ::testing::Test {
 protected:
  SceneBox() { support::reopen_event_loops(); }
  ~SceneBox() override { Module1::score = 0; }
  qtk::Binding binding_;
};

TEST_F(SceneBox, every_scene_fits_its_box_without_cutting_text) {
  Module1::score = Module1::max_score;  // the widest figures a game can show
  for (const auto& s : scene_script::scenes()) {
    SCOPED_TRACE(std::string(s.key));
    QLabel& l = label_of(open_scene(s.key));
    ASSERT_EQ(l.text(), QString::fromStdString(scene_script::text(s)).replace('\r', '\n'));
    ASSERT_EQ(l.size(), QSize(224, 96));
    const Ink shown = ink_of(l);
    // The same text laid out with room to spare: if the box cut anything off,
    // the text would reach further down here.
    l.resize(224, 400);
    const Ink free = ink_of(l);
    l.resize(224, 96);
    EXPECT_EQ(shown.bottom, free.bottom);
    EXPECT_EQ(shown.bands, free.bands);
    EXPECT_LT(shown.bottom, l.contentsRect().bottom()) << "text touches the bottom border";
    EXPECT_LT(shown.right, l.contentsRect().right()) << "text touches the right border";
  }
}

TEST_F(SceneBox, a_line_wider_than_the_box_wraps_inside_it) {
  QLabel& l = label_of(open_scene("story24"));
  const QStringList lines = l.text().split('\n');
  ASSERT_EQ(lines.size(), 2);
  ASSERT_GT(QFontMetrics(l.font()).horizontalAdvance(lines[0]), l.contentsRect().width());
  const Ink shown = ink_of(l);
  EXPECT_EQ(shown.bands, 3);  // the long line on two rows, then the short one
  EXPECT_LT(shown.right, l.contentsRect().right());
  EXPECT_LT(shown.bottom, l.contentsRect().bottom());
}

TEST_F(SceneBox, the_five_line_scene_needs_no_wrapping) {
  QLabel& l = label_of(open_scene("story3"));
  EXPECT_EQ(ink_of(l).bands, 5);
}

TEST_F(SceneBox, portraits_show_the_programs_pictures_inside_their_border) {
  Form4& f = open_scene("");  // no scene: both portraits stay up
  for (const auto& [picture, name] : std::vector<std::pair<tk::Picture*, QString>>{
           {&f.Picture1, "heroine"}, {&f.Picture2, "boss"}}) {
    SCOPED_TRACE(name.toStdString());
    const QImage drawn(":/images/" + name + ".png");
    ASSERT_EQ(drawn.size(), QSize(32, 32));
    const QImage shown = qtk::readback::widget(*picture)->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(36, 36));
    int differ = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if ((shown.pixel(x + 2, y + 2) & 0xFFFFFF) != (drawn.pixel(x, y) & 0xFFFFFF)) ++differ;
    EXPECT_EQ(differ, 0);
  }
}

// The printed lines are kept in the window's retained image (the client area),
// each in a colour of its own; none may run into the window's edge.
TEST_F(SceneBox, the_title_lines_end_inside_the_title_window) {
  tk::Lifecycle::dispatch(nullptr, [] { openings::show_title(); });
  const tk::Window& w = forms::form3()->window();
  const QImage& kept = qtk::readback::retained(w);
  for (const int c : {9, 1, 2, 12}) {
    SCOPED_TRACE(c);
    const tk::Color want = tk::QBColor(c);
    QRect ink;
    for (int y = 0; y < kept.height(); ++y)
      for (int x = 0; x < kept.width(); ++x) {
        const QRgb p = kept.pixel(x, y);
        if (qRed(p) == want.r && qGreen(p) == want.g && qBlue(p) == want.b)
          ink |= QRect(x, y, 1, 1);
      }
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LT(ink.right(), kept.width() - 2);
    EXPECT_LT(ink.bottom(), kept.height() - 2);
  }
}

}  // namespace
