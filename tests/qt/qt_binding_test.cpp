// What only the Qt binding can get wrong: the widgets it builds, the pixels
// it keeps and shows, the faces it picks, and Qt's own traps.
#include "toolkit/qt/qt_binding.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <set>

#include "tests/support/qt_modal.h"
#include "toolkit/form.h"
#include "toolkit/qt/qt_canvas.h"
#include "toolkit/qt/qt_native_frame.h"
#include "toolkit/qt/qt_placement.h"
#include "toolkit/qt/qt_platform.h"
#include "toolkit/qt/qt_readback.h"
#include "toolkit/qt/qt_window.h"
#include "toolkit/raster.h"

// Failures show sizes, not their bytes.
void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }

namespace {

namespace readback = qtk::readback;

const tk::Color white{255, 255, 255}, black{0, 0, 0}, red{255, 0, 0}, blue{0, 0, 255};

// A window of the size and frame a case asks for, with nothing on it.
struct Probe : tk::Form {
  static inline tk::WindowDesign design;
  static inline int width = 300, height = 300;
  Probe() : tk::Form(design) {}
  void Form_Load() override { window().set_outer_size_twips(width * 15, height * 15); }
};

class QtBinding : public ::testing::Test {
 protected:
  QtBinding() {
    support::reopen_event_loops();
    Probe::design = {};
    Probe::width = Probe::height = 300;
  }

  // Runs fn on the next modal widget, from inside its loop.
  void when_modal(std::function<void(QWidget&)> fn) {
    on_modal_ = std::move(fn);
    poll_.start();
  }

  static void close_box(QWidget& w) {
    QCloseEvent e;
    QApplication::sendEvent(w.windowHandle(), &e);
  }

  static tk::Window& open(tk::Slot<Probe>& slot) {
    tk::Lifecycle::dispatch(nullptr, [&] { slot.show(); });
    return slot->window();
  }

  static void run_events(int ms) {
    QTimer::singleShot(ms, [] {});
    const QDeadlineTimer until(ms);
    while (!until.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

  qtk::Binding binding_;
  support::ModalPoller poll_{[this](QWidget& m) {
    if (!on_modal_) return;
    poll_.stop();
    auto fn = std::move(on_modal_);
    on_modal_ = nullptr;
    fn(m);
  }};
  std::function<void(QWidget&)> on_modal_;
};

tk::Color color_of(QRgb v) {
  return {static_cast<std::uint8_t>(qRed(v)), static_cast<std::uint8_t>(qGreen(v)),
          static_cast<std::uint8_t>(qBlue(v))};
}

// The logical pixel that covers a device pixel.
int logical(int device, double ratio) { return tk::raster::logical_pixel(device, ratio); }

// ---- message boxes -----------------------------------------------------------

TEST_F(QtBinding, message_box_has_japanese_buttons_no_icon_and_answers_as_a_japanese_desktop) {
  struct Row {
    const char* name;
    tk::Buttons buttons;
    std::function<void(QMessageBox&)> act;
    int answer;
  };
  const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
    return [k, m](QMessageBox& box) { QTest::keyClick(&box, k, m); };
  };
  const std::vector<Row> rows{
      {"ok: Enter", tk::Buttons::ok, key(Qt::Key_Return), tk::vbOK},
      {"ok: close box", tk::Buttons::ok, [](QMessageBox& b) { close_box(b); }, tk::vbOK},
      {"yes/no: Enter takes the default", tk::Buttons::yes_no, key(Qt::Key_Return), tk::vbYes},
      {"yes/no: Escape", tk::Buttons::yes_no, key(Qt::Key_Escape), tk::vbNo},
      {"yes/no: close box", tk::Buttons::yes_no, [](QMessageBox& b) { close_box(b); }, tk::vbNo},
      {"yes/no: Alt+N", tk::Buttons::yes_no, key(Qt::Key_N, Qt::AltModifier), tk::vbNo},
      {"yes/no: Alt+Y", tk::Buttons::yes_no, key(Qt::Key_Y, Qt::AltModifier), tk::vbYes},
      {"yes/no: Return presses the focused button, not the default", tk::Buttons::yes_no,
       [](QMessageBox& b) {
         QTest::keyClick(&b, Qt::Key_Tab);
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
       },
       tk::vbNo},
      // How a box minimized by Qt's own Wayland frame comes back.
      {"yes/no: hidden and shown again, it still waits for its answer", tk::Buttons::yes_no,
       [](QMessageBox& b) {
         b.hide();
         b.show();
         QTest::keyClick(&b, Qt::Key_Y, Qt::AltModifier);
       },
       tk::vbYes},
  };
  tk::Slot<Probe> owner;
  tk::Window& w = open(owner);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool seen = false;
    when_modal([&](QWidget& m) {
      seen = true;
      auto* box = qobject_cast<QMessageBox*>(&m);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
      EXPECT_TRUE(box->iconPixmap().isNull());
      EXPECT_EQ(box->windowTitle(), QStringLiteral("親方のせりふ"));
      EXPECT_EQ(box->text(), QStringLiteral("一行目\n<b>二</b>行目"));
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->parentWidget(), readback::widget(w));
      std::set<QString> texts;
      for (QAbstractButton* b : box->buttons()) texts.insert(b->text());
      const bool ok = row.buttons == tk::Buttons::ok;
      const std::set<QString> want =
          ok ? std::set<QString>{"OK"} : std::set<QString>{"はい(&Y)", "いいえ(&N)"};
      EXPECT_EQ(texts, want);
      ASSERT_NE(box->defaultButton(), nullptr);
      EXPECT_EQ(box->defaultButton()->text(),
                ok ? QStringLiteral("OK") : QStringLiteral("はい(&Y)"));
      EXPECT_TRUE(QTest::qWaitForWindowActive(box));
      row.act(*box);
    });
    int answer = 0;
    tk::Lifecycle::dispatch(
        &w, [&] { answer = tk::MsgBox("一行目\r<b>二</b>行目", row.buttons, "親方のせりふ"); });
    EXPECT_TRUE(seen);
    EXPECT_EQ(answer, row.answer);
  }
}

// Only the game's CR breaks a box's lines wherever they fit on the screen:
// Qt's box wraps a text whose box would be wider than half the screen (400
// pixels on the offscreen platform's 800 x 600), and broke the paint rule's
// last line before its end. On a screen too narrow for them (that one at
// 200 %, 400 pixels wide) the lines wrap rather than run off it.
TEST_F(QtBinding, a_message_box_breaks_its_lines_at_cr_only) {
  const std::string text =
      "しっかり完成図は憶えたか？\rそれじゃ、次は憶えたとおりに色を塗っていってくれ。\r"
      "制限時間は３０秒。そのあとに判定するからな。\r"
      "もし、３０秒経つ前に完成したのなら、【判定】ボタンを押してくれ。";
  tk::Slot<Probe> owner;
  tk::Window& w = open(owner);
  struct Seen {
    bool wraps = true;
    int label_width = 0, widest_line = 0, box_width = 0, screen_width = 0;
  };
  std::optional<Seen> seen;
  when_modal([&](QWidget& m) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&m));
    if (const auto* label = m.findChild<QLabel*>("qt_msgbox_label")) {
      seen.emplace();
      seen->wraps = label->wordWrap();
      seen->label_width = label->contentsRect().width();
      for (const QString& line : label->text().split('\n'))
        seen->widest_line =
            std::max(seen->widest_line, QFontMetrics(label->font()).horizontalAdvance(line));
      seen->box_width = m.frameGeometry().width();
      seen->screen_width = m.screen()->availableGeometry().width();
    }
    QTest::keyClick(&m, Qt::Key_Return);
  });
  tk::Lifecycle::dispatch(&w, [&] { tk::MsgBox(text, tk::Buttons::ok, "親方のせりふ"); });
  ASSERT_TRUE(seen) << "no box, or no label in it";
  EXPECT_GT(seen->box_width, seen->screen_width / 2) << "the text is too short to be wrapped";
  EXPECT_LE(seen->box_width, seen->screen_width);
  // The box round its lines: the label's margins and the box's own.
  const int unwrapped = seen->widest_line + (seen->box_width - seen->label_width);
  if (unwrapped > seen->screen_width) {
    EXPECT_TRUE(seen->wraps);
    return;
  }
  EXPECT_FALSE(seen->wraps);
  EXPECT_GE(seen->label_width, seen->widest_line);
}

// ---- drawing -----------------------------------------------------------------

TEST_F(QtBinding, drawings_are_exact_in_device_pixels_at_the_screen_ratio_and_shown_as_kept) {
  tk::Slot<Probe> slot;
  tk::Window& w = open(slot);
  tk::Picture& p = w.add_picture("P");
  p.move(10, 10, 40, 40);  // flat border: 38 x 38 inside
  p.clear();
  p.box({2, 2}, {9, 9}, black);
  p.fill_box({12, 2}, {5, 7}, red, tk::Corner::relative);  // to (17, 9)
  p.line({2, 30}, {30, 30}, blue);
  p.line({26, 18}, {20, 12}, blue);

  const auto expected = [](int x, int y) {
    const bool outline =
        x >= 2 && x <= 9 && y >= 2 && y <= 9 && (x == 2 || x == 9 || y == 2 || y == 9);
    if (outline) return black;
    if (x >= 12 && x <= 17 && y >= 2 && y <= 9) return red;
    if ((y == 30 && x >= 2 && x <= 30) || (x >= 20 && x <= 26 && y == x - 8)) return blue;
    return white;
  };
  const double want_ratio = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                : 1.0;
  const double r = readback::ratio(p);
  ASSERT_EQ(r, want_ratio);
  EXPECT_EQ(p.draw_width(), 38);
  const QImage& kept = readback::retained(p);
  ASSERT_EQ(kept.size(), QSize(static_cast<int>(38 * r), static_cast<int>(38 * r)));
  int wrong = 0;
  for (int dy = 0; dy < kept.height(); ++dy)
    for (int dx = 0; dx < kept.width(); ++dx)
      if (color_of(kept.pixel(dx, dy)) != expected(logical(dx, r), logical(dy, r))) ++wrong;
  EXPECT_EQ(wrong, 0) << "device pixels off at ratio " << r;

  // What the widget paints: a one-pixel black border round the kept image.
  // At a fractional ratio the widget itself sits between device pixels.
  if (r != std::floor(r)) return;
  // Rendered over magenta, not grabbed: the widget paints itself opaque, and a
  // grab reads a pixel it never paints as black, the border's own colour.
  QImage shown(QSize(static_cast<int>(40 * r), static_cast<int>(40 * r)), QImage::Format_RGB32);
  shown.setDevicePixelRatio(r);
  shown.fill(Qt::magenta);
  readback::widget(p)->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
  int border_wrong = 0, inside_wrong = 0;
  for (int dy = 0; dy < shown.height(); ++dy)
    for (int dx = 0; dx < shown.width(); ++dx) {
      const int x = logical(dx, r), y = logical(dy, r);
      const tk::Color c = color_of(shown.pixel(dx, dy));
      if (x == 0 || y == 0 || x == 39 || y == 39)
        border_wrong += c != black;
      else
        inside_wrong += c != expected(x - 1, y - 1);
    }
  EXPECT_EQ(border_wrong, 0);
  EXPECT_EQ(inside_wrong, 0);
}

// The portraits' two-pixel sunken border, as a Windows client edge: every
// device pixel of it painted, at any whole ratio, in its shade of the palette.
TEST_F(QtBinding, a_sunken_border_paints_every_device_pixel_of_its_two_rings) {
  tk::Slot<Probe> slot;
  tk::Picture& p = open(slot).add_picture("P");
  p.set_border(tk::Border::sunken);
  p.move(16, 16, 36, 36);
  p.clear();
  QWidget* shown_widget = readback::widget(p);
  const QPalette& pal = shown_widget->palette();
  const auto shade = [&](QPalette::ColorRole role) {
    const QColor c = pal.color(role);
    return tk::RGB(c.red(), c.green(), c.blue());
  };
  const int n = 36;
  const auto expected = [&](int x, int y) {
    if (y == n - 1 || x == n - 1) return shade(QPalette::Light);     // outer ring, bottom right
    if (x == 0 || y == 0) return shade(QPalette::Dark);              // outer ring, top left
    if (y == n - 2 || x == n - 2) return shade(QPalette::Midlight);  // inner ring, bottom right
    if (x == 1 || y == 1) return shade(QPalette::Shadow);            // inner ring, top left
    return white;
  };
  const double r = readback::ratio(p);
  if (r != std::floor(r)) GTEST_SKIP() << "the widget sits between device pixels at " << r;
  QImage shown(QSize(static_cast<int>(n * r), static_cast<int>(n * r)), QImage::Format_RGB32);
  shown.setDevicePixelRatio(r);
  shown.fill(Qt::magenta);  // what the border leaves unpainted stays magenta
  shown_widget->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
  int wrong = 0;
  for (int dy = 0; dy < shown.height(); ++dy)
    for (int dx = 0; dx < shown.width(); ++dx)
      if (color_of(shown.pixel(dx, dy)) != expected(logical(dx, r), logical(dy, r)) && wrong++ < 5)
        ADD_FAILURE() << "device pixel (" << dx << ", " << dy << ") is "
                      << QColor(shown.pixel(dx, dy)).name().toStdString();
  EXPECT_EQ(wrong, 0);
}

// A window manager's frame arrives after the window is shown and shrinks the
// client area (or a frame that goes away grows it again); a window moved to
// another screen changes its ratio. Either way the drawing stays where it was
// drawn, at its size, in every device pixel, and any new part is background.
TEST(Canvas, resizing_keeps_the_drawing_in_place_at_its_logical_size) {
  struct Row {
    const char* name;
    double from, to;
    int width = 398, height = 279;
  };
  const std::vector<Row> rows{{"framed at 100 %", 1, 1},
                              {"framed at 150 %", 1.5, 1.5},
                              {"framed at 200 %", 2, 2},
                              {"grown at 100 %", 1, 1, 421, 333},
                              {"grown at 150 %", 1.5, 1.5, 421, 333},
                              {"moved to a 200 % screen", 1, 2},
                              {"moved to a 100 % screen", 2, 1}};
  const auto expected = [](int x, int y) {
    if (x >= 10 && x <= 19 && y >= 10 && y <= 29) return red;
    if (x >= 380 && x <= 389 && y >= 260 && y <= 269) return blue;
    return white;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    qtk::Canvas c;
    c.resize(400, 300, row.from, white);
    c.fill({10, 10}, {19, 29}, red);
    c.fill({380, 260}, {389, 269}, blue);
    c.resize(row.width, row.height, row.to, white);
    ASSERT_EQ(c.width(), row.width);
    const QImage& kept = c.image();
    ASSERT_EQ(kept.devicePixelRatio(), row.to);
    ASSERT_EQ(kept.size(), QSize(tk::raster::device_size(row.width, row.to),
                                 tk::raster::device_size(row.height, row.to)));
    int wrong = 0;
    for (int dy = 0; dy < kept.height(); ++dy)
      for (int dx = 0; dx < kept.width(); ++dx)
        wrong += color_of(kept.pixel(dx, dy)) != expected(logical(dx, row.to), logical(dy, row.to));
    EXPECT_EQ(wrong, 0);
  }
}

// Printed text is rendered when the canvas is next read, not when it is
// printed; whatever comes in between, the pixels are those of rendering each
// print at once.
TEST(Canvas, text_rendered_late_gives_the_pixels_of_text_rendered_at_once) {
  using Step = std::function<void(qtk::Canvas&)>;
  const tk::Font face{"", 18, true};
  const auto print = [face](int x, int y, const char* text, tk::Color c) -> Step {
    return [=](qtk::Canvas& k) { k.text({x, y}, text, face, c); };
  };
  const auto fill = [](int x0, int y0, int x1, int y1, tk::Color c) -> Step {
    return [=](qtk::Canvas& k) { k.fill({x0, y0}, {x1, y1}, c); };
  };
  const Step clear = [](qtk::Canvas& k) { k.clear(white); };
  const Step read = [](qtk::Canvas& k) { (void)k.pixel(5, 5); };
  const auto resize = [](int w, int h, double ratio) -> Step {
    return [=](qtk::Canvas& k) { k.resize(w, h, ratio, white); };
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Row> rows{
      {"a fill over a print covers it", {print(4, 4, "Pen", red), fill(10, 0, 30, 40, blue)}},
      {"a print over a fill shows on it", {fill(0, 0, 60, 40, blue), print(4, 4, "Pen", red)}},
      {"a clear takes the prints before it",
       {print(4, 4, "Pen", red), clear, print(8, 8, "x", red)}},
      {"a read between prints", {print(4, 4, "Pen", red), read, print(4, 30, "avel", blue)}},
      {"grown after a print", {print(4, 4, "Pen", red), resize(140, 90, 1)}},
      {"to another ratio after a print", {print(4, 4, "Pen", red), resize(120, 60, 2)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    qtk::Canvas late, at_once;
    for (qtk::Canvas* k : {&late, &at_once}) k->resize(120, 60, 1.5, white);
    for (const Step& step : row.steps) {
      step(late);
      step(at_once);
      (void)at_once.image();
    }
    ASSERT_FALSE(late.blank());
    EXPECT_EQ(late.image(), at_once.image());
  }
}

// The extent of printed text is what its pixels cover, at any ratio: every
// pixel the text changed lies inside it.
TEST(Canvas, printed_ink_holds_every_pixel_the_text_covers) {
  const tk::Font face{"ＭＳ Ｐゴシック", 18, true};
  for (const double ratio : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    qtk::Canvas c;
    c.resize(400, 300, ratio, white);
    c.text({8, 240}, "(C) 2026 Quillmoor Works", face, black);
    c.text({16, 16}, "Quillmoor Epsiode 1\rPennavel", face, red);
    const QRect ink = c.printed_ink();
    ASSERT_FALSE(ink.isEmpty());
    const QImage& img = c.image();
    int outside = 0;
    for (int dy = 0; dy < img.height(); ++dy)
      for (int dx = 0; dx < img.width(); ++dx)
        if (color_of(img.pixel(dx, dy)) != white &&
            !ink.contains(logical(dx, ratio), logical(dy, ratio)))
          ++outside;
    EXPECT_EQ(outside, 0);
    c.clear(white);
    EXPECT_TRUE(c.printed_ink().isEmpty());
  }
}

// A frame takes its room from the outer size, but never from printed text
// that the outer size holds: the client area then reaches just past its ink
// (the title's bottom line under Breeze's 41-pixel caption bar), and a window
// whose text fits keeps its outer size.
TEST(Canvas, a_frame_never_cuts_printed_text_that_the_outer_size_holds) {
  struct Row {
    const char* name;
    QSize frame, least;
    QRect ink;
    QSize client;
  };
  const QSize outer(400, 300);
  const QRect bottom_line(8, 242, 260, 24);  // rows 242 to 265
  const std::vector<Row> rows{
      {"Breeze's caption bar", {0, 41}, {1, 1}, bottom_line, {400, 266}},
      {"mutter's caption bar", {0, 37}, {1, 1}, bottom_line, {400, 266}},
      {"a frame that leaves room", {10, 34}, {1, 1}, bottom_line, {390, 266}},
      {"a thin frame", {2, 20}, {1, 1}, bottom_line, {398, 280}},
      {"no text", {0, 41}, {1, 1}, {}, {400, 259}},
      {"text past the outer size stays cut", {0, 41}, {1, 1}, {8, 200, 500, 150}, {400, 300}},
      {"controls that need more", {0, 41}, {410, 280}, bottom_line, {410, 280}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(qtk::client_area(outer, row.frame, row.least, row.ink), row.client);
  }
}

// Where no window manager holds a fixed size, anyone may resize the window;
// what it drew must not be cut to the smaller size, and the window goes back
// to the size the game gave it.
TEST_F(QtBinding, a_window_resized_from_outside_keeps_its_drawing_and_goes_back_to_its_size) {
  // The sizes the widget took; a resize event's own size may be stale when
  // the platform resized the window.
  struct Sizes : QObject {
    std::vector<QSize> seen;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Resize) seen.push_back(static_cast<QWidget*>(o)->size());
      return false;
    }
  } sizes;
  tk::Slot<Probe> slot;
  tk::Window& w = open(slot);
  QWidget* top = readback::widget(w);
  const QSize client = top->size();
  const int right = w.draw_width() - 1, bottom = w.draw_height() - 1;
  w.fill_box({right - 9, bottom - 9}, {right, bottom}, blue);
  top->installEventFilter(&sizes);
  for (const QSize pushed : {QSize(50, 50), client + QSize(40, 30)}) {
    SCOPED_TRACE(pushed.width());
    sizes.seen.clear();
    top->windowHandle()->resize(pushed);
    const auto was_pushed = [&] {
      return std::find(sizes.seen.begin(), sizes.seen.end(), pushed) != sizes.seen.end();
    };
    const QDeadlineTimer until(5000);
    while (!until.hasExpired() && !(was_pushed() && top->size() == client))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(was_pushed()) << "the platform never resized the window";
    EXPECT_EQ(top->size(), client);
    EXPECT_EQ(w.draw_width(), right + 1);
    EXPECT_EQ(w.draw_height(), bottom + 1);
    EXPECT_EQ(readback::pixel(w, right, bottom), blue);
    EXPECT_EQ(readback::pixel(w, right - 9, bottom - 9), blue);
  }
}

TEST_F(QtBinding, printed_text_hangs_from_its_top_left_corner_with_no_background) {
  const tk::Color cyan{0, 255, 255};
  tk::Slot<Probe> slot;
  tk::Window& w = open(slot);
  tk::Picture& p = w.add_picture("P");
  p.set_background(cyan);
  p.move(0, 0, 102, 62);
  p.clear();
  p.set_font({"", 18, false});
  p.set_fore_color(black);
  p.set_current(10, 20);
  p.print("H");

  const QImage& kept = readback::retained(p);
  const double r = readback::ratio(p);
  int x0 = 1 << 20, y0 = 1 << 20, y1 = -1, background_box = 0;
  for (int dy = 0; dy < kept.height(); ++dy)
    for (int dx = 0; dx < kept.width(); ++dx) {
      const tk::Color c = color_of(kept.pixel(dx, dy));
      if (c == black)
        x0 = std::min(x0, logical(dx, r)), y0 = std::min(y0, logical(dy, r)),
        y1 = std::max(y1, logical(dy, r));
      // Edges blend black into cyan; white can only come from a box behind.
      background_box += c == white;
    }
  ASSERT_GE(y1, 0) << "nothing printed";
  EXPECT_EQ(background_box, 0);
  QFont font = QApplication::font();
  font.setPixelSize(24);
  const QFontMetrics m(font);
  EXPECT_GE(x0, 10);
  EXPECT_LE(x0, 10 + 4);
  // The capital stands on the baseline, one ascent below the given top.
  EXPECT_NEAR(y1, 20 + m.ascent() - 1, 1);
  EXPECT_NEAR(y0, 20 + m.ascent() - m.capHeight(), 1);
}

// The board's cross: "×" at 18 points, bold, in the face of text that names
// none, printed from (32c + 4, 32r + 4) of its panel. Full-width, it stands in
// the middle of the panel's 28 x 28 fill; in a Latin face it is a small glyph
// low and to the left, in a proportional Japanese one two pixels left.
TEST_F(QtBinding, a_cross_in_the_default_face_stands_in_the_middle_of_its_panel) {
  tk::Slot<Probe> slot;
  tk::Picture& p = open(slot).add_picture("Panel");
  p.move(16, 48, 162, 162);
  p.clear();
  p.set_fore_color(black);
  p.set_font({"", 18, true});
  const double r = readback::ratio(p);
  for (const int panel : {0, 12, 24}) {
    SCOPED_TRACE(panel);
    const int left = 32 * (panel % 5), top = 32 * (panel / 5);
    p.set_current(left + 4, top + 4);
    p.print("×");
    const QImage& kept = readback::retained(p);  // read after the print, which renders it
    QRect ink;
    for (int dy = 0; dy < kept.height(); ++dy)
      for (int dx = 0; dx < kept.width(); ++dx)
        if (qGray(kept.pixel(dx, dy)) < 128 && logical(dx, r) / 32 == panel % 5 &&
            logical(dy, r) / 32 == panel / 5)
          ink |= QRect(dx, dy, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    const QRectF logical_ink(ink.left() / r, ink.top() / r, ink.width() / r, ink.height() / r);
    EXPECT_NEAR(logical_ink.center().x(), left + 16, 1);
    EXPECT_NEAR(logical_ink.center().y(), top + 16, 1);
    EXPECT_TRUE(QRectF(left + 2, top + 2, 28, 28).contains(logical_ink)) << "outside its panel";
  }
}

// ---- controls ----------------------------------------------------------------

TEST_F(QtBinding, label_breaks_at_cr_and_shows_markup_as_plain_text) {
  tk::Slot<Probe> slot;
  tk::Label& l = open(slot).add_label("L");
  l.set_caption("一行目\r<b>二</b>\r\n三");
  const auto* q = static_cast<QLabel*>(readback::widget(l));
  EXPECT_EQ(q->text(), QStringLiteral("一行目\n<b>二</b>\n三"));
  EXPECT_EQ(q->textFormat(), Qt::PlainText);
  EXPECT_TRUE(q->wordWrap());
  EXPECT_EQ(l.caption(), "一行目\r<b>二</b>\r\n三");
}

TEST_F(QtBinding, named_faces_resolve_to_installed_stand_ins_at_96_dpi_pixel_sizes) {
  struct Row {
    tk::Font font;
    std::set<QString> families;  // the face or one of its stand-ins
    int pixels;
  };
  const std::vector<Row> rows{
      {{"Impact", 18, false}, {"Impact", "Liberation Sans Narrow", "DejaVu Sans Condensed"}, 24},
      {{"ＭＳ Ｐゴシック", 24, true}, {"ＭＳ Ｐゴシック", "IPAPGothic", "Noto Sans CJK JP"}, 32},
      {{"ＭＳ ゴシック", 12, true},
       {"ＭＳ ゴシック", "IPAGothic", "TakaoGothic", "VL Gothic", "Noto Sans Mono CJK JP"},
       16},
      // Text that names no face: a Japanese Gothic.
      {{"", 9, false},
       {"ＭＳ Ｐゴシック", "IPAGothic", "TakaoGothic", "IPAPGothic", "Noto Sans CJK JP"},
       12},
  };
  tk::Slot<Probe> slot;
  tk::Window& w = open(slot);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.font.face);
    tk::Label& l = w.add_label("L");
    l.set_font(row.font);
    const QFontInfo info(readback::widget(l)->font());
    EXPECT_TRUE(row.families.count(info.family())) << info.family().toStdString();
    EXPECT_EQ(info.pixelSize(), row.pixels);
    EXPECT_EQ(info.bold(), row.font.bold);
  }
}

// The results window right-aligns numbers by counting characters.
TEST_F(QtBinding, fixed_pitch_face_keeps_half_and_full_width_on_one_grid) {
  tk::Slot<Probe> slot;
  tk::Label& l = open(slot).add_label("L");
  l.set_font({"ＭＳ ゴシック", 12, true});
  const QFontMetrics m(readback::widget(l)->font());
  EXPECT_EQ(m.horizontalAdvance("0"), 8);
  EXPECT_EQ(m.horizontalAdvance(" "), 8);
  EXPECT_EQ(m.horizontalAdvance("円"), 16);
  EXPECT_EQ(m.horizontalAdvance("１"), 16);
}

struct Clicks : tk::Form {
  Clicks() : tk::Form(tk::WindowDesign{}) {}
  void Form_Load() override {
    window().set_outer_size_twips(300 * 15, 300 * 15);
    memo.set_caption("&Memo");
    memo.move(10, 10, 96, 48);
    memo.on_click = [this] { ++memo_clicks; };
    judge.set_caption("&Judge");
    judge.move(10, 70, 96, 48);
    judge.on_click = [this] { ++judge_clicks; };
  }
  tk::Button& memo = window().add_button("memo");
  tk::Button& judge = window().add_button("judge");
  int memo_clicks = 0, judge_clicks = 0;
};

TEST_F(QtBinding, alt_and_the_mnemonic_letter_clicks_that_button) {
  tk::Slot<Clicks> slot;
  tk::Lifecycle::dispatch(nullptr, [&] { slot.show(); });
  QWidget* top = readback::widget(slot->window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  QTest::keyClick(top, Qt::Key_M, Qt::AltModifier);
  run_events(300);  // a shortcut presses the button and lets it go 100 ms later
  EXPECT_EQ(slot->memo_clicks, 1);
  EXPECT_EQ(slot->judge_clicks, 0);
}

// Every button of the game can be pressed from the keyboard, as a message
// box's are: Return, Enter and Space press the focused one.
TEST_F(QtBinding, return_enter_and_space_press_the_focused_button_once_a_press) {
  struct Row {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool auto_repeat;
    int clicks;
  };
  const std::vector<Row> rows{
      {"Return", Qt::Key_Return, {}, false, 1},
      {"Enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier, false, 1},
      {"Space", Qt::Key_Space, {}, false, 1},
      // A held key does not go on pressing the buttons that come up next.
      {"Return held down", Qt::Key_Return, {}, true, 0},
  };
  tk::Slot<Clicks> slot;
  tk::Lifecycle::dispatch(nullptr, [&] { slot.show(); });
  QWidget* top = readback::widget(slot->window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  QWidget* judge = readback::widget(slot->judge);
  judge->setFocus(Qt::OtherFocusReason);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    slot->memo_clicks = slot->judge_clicks = 0;
    QKeyEvent press(QEvent::KeyPress, row.key, row.mods, QString(), row.auto_repeat);
    QKeyEvent release(QEvent::KeyRelease, row.key, row.mods, QString(), row.auto_repeat);
    QApplication::sendEvent(judge, &press);
    QApplication::sendEvent(judge, &release);
    QCoreApplication::processEvents();
    EXPECT_EQ(slot->judge_clicks, row.clicks);
    EXPECT_EQ(slot->memo_clicks, 0);
  }
}

// The grid is played from either end of the keyboard: the keypad's Enter and
// digits are the main keys' codes, and Return and Space act once a press.
struct Grid : tk::Form {
  Grid() : tk::Form(tk::WindowDesign{}) {
    grid.move(10, 10, 100, 100);
    grid.on_key_down = [this](std::int16_t key, std::int16_t shift) {
      got.emplace_back(key, shift);
    };
  }
  void Form_Load() override { window().set_outer_size_twips(300 * 15, 300 * 15); }
  tk::Picture& grid = window().add_picture("grid");
  std::vector<std::pair<std::int16_t, std::int16_t>> got;
};

TEST_F(QtBinding, a_picture_area_hands_on_keys_from_the_main_keys_and_the_keypad_alike) {
  using Got = std::vector<std::pair<std::int16_t, std::int16_t>>;
  struct Row {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool auto_repeat;
    Got want;
  };
  const auto seven = static_cast<std::int16_t>(tk::vbKey0 + 7);
  const std::vector<Row> rows{
      {"Return", Qt::Key_Return, {}, false, {{tk::vbKeyReturn, 0}}},
      {"Enter on the keypad", Qt::Key_Enter, Qt::KeypadModifier, false, {{tk::vbKeyReturn, 0}}},
      {"Space", Qt::Key_Space, {}, false, {{tk::vbKeySpace, 0}}},
      {"7 on the main row", Qt::Key_7, {}, false, {{seven, 0}}},
      {"7 on the keypad", Qt::Key_7, Qt::KeypadModifier, false, {{seven, 0}}},
      {"left on the keypad", Qt::Key_Left, Qt::KeypadModifier, false, {{tk::vbKeyLeft, 0}}},
      {"down with shift", Qt::Key_Down, Qt::ShiftModifier, false, {{tk::vbKeyDown, 1}}},
      {"7 with alt", Qt::Key_7, Qt::AltModifier, false, {{seven, 4}}},
      {"an arrow held down repeats", Qt::Key_Right, {}, true, {{tk::vbKeyRight, 0}}},
      {"keypad Enter held down acts once", Qt::Key_Enter, Qt::KeypadModifier, true, {}},
      {"Space held down acts once", Qt::Key_Space, {}, true, {}},
      {"a letter is no key of the game", Qt::Key_A, {}, false, {}},
  };
  tk::Slot<Grid> slot;
  tk::Lifecycle::dispatch(nullptr, [&] { slot.show(); });
  QWidget* top = readback::widget(slot->window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  QWidget* grid = readback::widget(slot->grid);
  tk::Lifecycle::dispatch(nullptr, [&] { slot->grid.set_focus(); });
  ASSERT_EQ(QApplication::focusWidget(), grid);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    slot->got.clear();
    QKeyEvent press(QEvent::KeyPress, row.key, row.mods, QString(), row.auto_repeat);
    QApplication::sendEvent(grid, &press);
    QCoreApplication::processEvents();
    EXPECT_EQ(slot->got, row.want);
  }
}

// The board shows its button only after its window has taken the focus; the
// button takes it then, so that the keyboard reaches it.
TEST_F(QtBinding, a_button_shown_in_a_window_with_no_focus_takes_it) {
  tk::Slot<Probe> slot;
  tk::Window& w = open(slot);
  tk::Button& b = w.add_button("b");
  b.move(10, 10, 96, 48);
  b.set_visible(false);
  QWidget* top = readback::widget(w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  ASSERT_EQ(top->focusWidget(), nullptr);
  b.set_visible(true);
  EXPECT_EQ(QApplication::focusWidget(), readback::widget(b));
}

// A mouse player sees the buttons as they always were; once the keyboard is
// used, the focused button is marked.
TEST_F(QtBinding, the_focused_button_is_marked_once_the_keyboard_is_used) {
  tk::Slot<Clicks> slot;
  tk::Lifecycle::dispatch(nullptr, [&] { slot.show(); });
  QWidget* top = readback::widget(slot->window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  QWidget* memo = readback::widget(slot->memo);
  QWidget* judge = readback::widget(slot->judge);
  const auto look_of_judge = [&](QWidget* focus) {
    focus->setFocus(Qt::OtherFocusReason);
    return judge->grab().toImage();
  };
  const QImage plain = look_of_judge(memo);
  EXPECT_EQ(look_of_judge(judge), plain) << "marked before any key";
  QTest::keyClick(judge, Qt::Key_Shift);
  EXPECT_NE(look_of_judge(judge), plain) << "not marked after a key";
  EXPECT_EQ(look_of_judge(memo), plain) << "marked without the focus";
}

// A window with a blinking label over it, like the title window: a click on
// either starts the game, whatever the label did between press and release.
struct Blinking : tk::Form {
  Blinking() : tk::Form(tk::WindowDesign{}) {
    label.set_caption("Click");
    label.move(100, 100, 80, 30);
    label.on_click = [this] { ++label_clicks; };
    window().on_click = [this] { ++window_clicks; };
  }
  void Form_Load() override { window().set_outer_size_twips(300 * 15, 300 * 15); }
  tk::Label& label = window().add_label("label");
  int label_clicks = 0, window_clicks = 0;
};

TEST_F(QtBinding,
       every_click_on_a_window_or_its_label_counts_once_whatever_the_label_did_meanwhile) {
  struct Row {
    const char* name;
    bool shown_at_press;
    QPoint press;            // in the window
    std::vector<bool> then;  // the label's visibility, one change after another
    QPoint release;
    int label_clicks, window_clicks;
  };
  const QPoint on_label(120, 110), off_label(20, 20);
  const std::vector<Row> rows{
      {"on the label", true, on_label, {}, on_label, 1, 0},
      {"label hidden before the release", true, on_label, {false}, on_label, 1, 0},
      {"label hidden and shown again meanwhile", true, on_label, {false, true}, on_label, 1, 0},
      {"pressed on the hidden label's place", false, on_label, {true}, on_label, 0, 1},
      // As a push button takes it: a press moved off the place before its
      // release is no click.
      {"pressed on the label, released elsewhere", true, on_label, {false}, off_label, 0, 0},
      {"on the window", true, off_label, {}, off_label, 0, 1},
  };
  tk::Slot<Blinking> slot;
  tk::Lifecycle::dispatch(nullptr, [&] { slot.show(); });
  QWindow* win = readback::widget(slot->window())->windowHandle();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    slot->label.set_visible(row.shown_at_press);
    slot->label_clicks = slot->window_clicks = 0;
    QTest::mousePress(win, Qt::LeftButton, {}, row.press);
    for (const bool visible : row.then) {
      slot->label.set_visible(visible);
      QCoreApplication::processEvents();
    }
    QTest::mouseRelease(win, Qt::LeftButton, {}, row.release);
    QCoreApplication::processEvents();
    EXPECT_EQ(slot->label_clicks, row.label_clicks);
    EXPECT_EQ(slot->window_clicks, row.window_clicks);
  }
}

struct Mouse : tk::Form {
  Mouse() : tk::Form(tk::WindowDesign{}) {
    pic.move(20, 20, 50, 50);
    pic.on_mouse_down = [this](std::int16_t b, std::int16_t s, float x, float y) {
      got = {b, s, x, y};
    };
  }
  struct Down {
    std::int16_t button = 0, shift = 0;
    float x = 0, y = 0;
  } got;
  tk::Picture& pic = window().add_picture("pic");
};

TEST_F(QtBinding, mouse_down_reports_unrounded_drawing_area_positions_button_and_shift) {
  struct Row {
    const char* name;
    tk::Border border;
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    std::int16_t want_button, want_shift;
  };
  const std::vector<Row> rows{
      {"no border", tk::Border::none, Qt::LeftButton, {}, 1, 0},
      {"flat border", tk::Border::flat, Qt::LeftButton, {}, 1, 0},
      {"sunken border", tk::Border::sunken, Qt::LeftButton, {}, 1, 0},
      {"right with shift and control", tk::Border::flat, Qt::RightButton,
       Qt::ShiftModifier | Qt::ControlModifier, 2, 3},
  };
  tk::Slot<Mouse> slot;
  tk::Lifecycle::dispatch(nullptr, [&] { slot.show(); });
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    slot->pic.set_border(row.border);
    slot->got = {};
    QWidget* w = readback::widget(slot->pic);
    const QPointF at(10.5, 7.25);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), row.button, row.button,
                      row.mods);
    QApplication::sendEvent(w, &press);
    const float b = static_cast<float>(tk::border_width(row.border));
    EXPECT_EQ(slot->got.button, row.want_button);
    EXPECT_EQ(slot->got.shift, row.want_shift);
    EXPECT_FLOAT_EQ(slot->got.x, 10.5f - b);
    EXPECT_FLOAT_EQ(slot->got.y, 7.25f - b);
    EXPECT_EQ(slot->pic.draw_width(), 50 - 2 * tk::border_width(row.border));
  }
}

// ---- windows -----------------------------------------------------------------

TEST_F(QtBinding, frames_are_fixed_with_a_close_box_and_a_minimize_box_only_when_single) {
  struct Row {
    const char* name;
    tk::Frame frame;
    bool minimize;
  };
  for (const Row& row : std::vector<Row>{{"single", tk::Frame::single, true},
                                         {"dialog", tk::Frame::dialog, false}}) {
    SCOPED_TRACE(row.name);
    Probe::design.frame = row.frame;
    tk::Slot<Probe> slot;
    QWidget* top = readback::widget(open(slot));
    const Qt::WindowFlags f = top->windowFlags();
    EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(bool(f & Qt::WindowMinimizeButtonHint), row.minimize);
    EXPECT_EQ(top->minimumSize(), top->maximumSize());
    // Frame included, whatever frame the platform reports (offscreen makes
    // one up: two pixels each way).
    EXPECT_EQ(top->frameGeometry().size(), QSize(300, 300));
    EXPECT_EQ(readback::outer_size(slot->window()), QSize(300, 300));
    EXPECT_EQ(slot->window().draw_width(), top->width());
    EXPECT_EQ(slot->window().draw_height(), top->height());
  }
}

// XInput 2 stays off unless the user says otherwise; 0 or an empty value is
// the user's word to keep it, which Qt alone would read as "off" too.
TEST(Platform, the_xinput2_switch_takes_the_users_word) {
  struct Row {
    const char* set;  // nullptr: not set
    const char* left;
  };
  const QByteArray before = qgetenv("QT_XCB_NO_XI2");
  const bool was_set = qEnvironmentVariableIsSet("QT_XCB_NO_XI2");
  for (const Row& row :
       {Row{nullptr, "1"}, Row{"1", "1"}, Row{"yes", "yes"}, Row{"0", nullptr}, Row{"", nullptr}}) {
    if (row.set)
      qputenv("QT_XCB_NO_XI2", row.set);
    else
      qunsetenv("QT_XCB_NO_XI2");
    choose_xinput2();
    SCOPED_TRACE(row.set ? row.set : "(not set)");
    EXPECT_EQ(qEnvironmentVariableIsSet("QT_XCB_NO_XI2"), row.left != nullptr);
    if (row.left) {
      EXPECT_EQ(qgetenv("QT_XCB_NO_XI2"), QByteArray(row.left));
    }
  }
  if (was_set)
    qputenv("QT_XCB_NO_XI2", before);
  else
    qunsetenv("QT_XCB_NO_XI2");
}

// An X window manager gives its frame in device pixels; the client area is a
// whole number of logical ones, so the outer size is met to the device pixel
// where it can be and missed by one where it cannot (an odd height at 200 %).
TEST(NativeFrame, the_client_area_comes_nearest_to_the_outer_size_in_device_pixels) {
  struct Row {
    const char* name;
    QSize frame;  // device pixels
    double ratio;
    QSize client;
  };
  const std::vector<Row> rows{
      {"100 %", {2, 21}, 1, {398, 279}},
      {"150 %: 597 or 599 device pixels wide, the larger", {2, 21}, 1.5, {399, 286}},
      {"200 %: a one-pixel edge is half a logical pixel", {2, 21}, 2, {399, 290}},
      {"200 %, even frame", {4, 24}, 2, {398, 288}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(qtk::client_within({400, 300}, row.frame, row.ratio), row.client);
  }
}

// The owner is moved well off the screen's centre first, to a place whose left
// and top differ, and is wider than high: a box centred on the screen, or by
// the owner's top for its left, would show.
TEST_F(QtBinding, modal_window_blocks_the_application_over_its_owner_and_centres_on_it) {
  Probe::width = 240, Probe::height = 120;  // small enough for the screen at 200 %
  tk::Slot<Probe> owner, dialog;
  tk::Window& a = open(owner);
  QWidget* a_top = readback::widget(a);
  const QRect screen = a_top->screen()->availableGeometry();
  EXPECT_LE((a_top->frameGeometry().center() - screen.center()).manhattanLength(), 2);
  // Moved as a player moves it: once it has stayed where it was placed, a move
  // is its own. On a loaded machine the first moves may come too early.
  const QPoint away = screen.topLeft() + QPoint(10, 40);
  bool stays = false;
  for (int attempt = 0; attempt < 40 && !stays; ++attempt) {
    run_events(150);
    a_top->move(away);
    run_events(450);
    stays = a_top->frameGeometry().topLeft() == away;
  }
  ASSERT_TRUE(stays) << "the owner did not stay where it was moved";
  const QPoint owner_centre = a_top->frameGeometry().center();
  ASSERT_GT((owner_centre - screen.center()).manhattanLength(), 100);

  Probe::design.frame = tk::Frame::dialog;
  Probe::width = 200, Probe::height = 100;
  bool seen = false;
  when_modal([&](QWidget& m) {
    seen = true;
    EXPECT_EQ(readback::window_of(&m), &dialog->window());
    EXPECT_EQ(m.windowModality(), Qt::ApplicationModal);
    ASSERT_NE(m.windowHandle(), nullptr);
    EXPECT_EQ(m.windowHandle()->transientParent(), a_top->windowHandle());
    EXPECT_LE((m.frameGeometry().center() - owner_centre).manhattanLength(), 2)
        << "centred at " << m.frameGeometry().center().x() << "," << m.frameGeometry().center().y()
        << ", the owner's centre is " << owner_centre.x() << "," << owner_centre.y();
    close_box(m);
  });
  tk::Lifecycle::dispatch(&a, [&] { dialog.show_modal(); });
  EXPECT_TRUE(seen);
  EXPECT_FALSE(dialog.loaded());
  EXPECT_TRUE(a_top->isVisible());
}

// An owner dragged mostly off the screen, past any edge: a window centred on
// it stays on the screen, whole.
TEST_F(QtBinding, a_window_centred_on_an_owner_off_the_screen_stays_on_the_screen) {
  QWidget owner, top;
  owner.show();
  const QRect screen = owner.screen()->availableGeometry();
  const QSize outer(200, 100);
  for (const QPoint at :
       {screen.bottomRight() - QPoint(20, 20), screen.topLeft() - QPoint(380, 280),
        QPoint(screen.right() - 20, screen.top() - 280),
        QPoint(screen.left() - 380, screen.bottom() - 20)}) {
    owner.setGeometry(QRect(at, QSize(400, 300)));
    const QRect placed(qtk::centred(top, outer, &owner), outer);
    EXPECT_TRUE(screen.contains(placed)) << "owner at " << at.x() << "," << at.y() << ": placed at "
                                         << placed.x() << "," << placed.y();
  }
}

// A drag whose steps a busy manager reports only after the release: the
// pointer is where the last step left the window, which an early step may
// leave well behind it. A move the pointer is not ahead of is no drag.
TEST_F(QtBinding, a_drag_reported_late_is_told_by_where_the_pointer_went) {
  const QRect window(100, 100, 400, 300);  // a step of the drag, frame included
  struct Case {
    QPoint pointer, moved;
    bool dragged;
  };
  for (const Case& c : {
           Case{{250, 110}, {0, 0}, true},   // on it, the move reported at the release
           Case{{85, 5}, {-15, -10}, true},  // up and left, off where this step left it
           Case{{700, 110}, {20, 0}, true},  // far to the right along a move right
           Case{{85, 5}, {15, 10}, false},   // behind a move down and right
           Case{{85, 5}, {-15, 0}, false},   // above a move straight left
           Case{{50, 50}, {0, 0}, false},    // off it, nothing moved
           Case{{499, 399}, {0, 0}, true},   // its last pixel
           Case{{500, 400}, {0, 0}, false},  // one past
       }) {
    EXPECT_EQ(qtk::on_or_ahead(c.pointer, window, c.moved), c.dragged)
        << "pointer " << c.pointer.x() << "," << c.pointer.y() << ", moved " << c.moved.x() << ","
        << c.moved.y();
  }
}

// ---- images ------------------------------------------------------------------

TEST_F(QtBinding, every_image_in_assets_is_compiled_in_and_shown_at_the_top_left) {
  const QStringList names = QString(PENNAVEL_IMAGES).split(',', Qt::SkipEmptyParts);
  if (names.isEmpty()) GTEST_SKIP() << "no images in assets/ yet";
  tk::Slot<Probe> slot;
  tk::Window& w = open(slot);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    // As the file has it, whether the program took it in as a resource or
    // as arrays (the icon).
    const QImage image(QStringLiteral(PENNAVEL_ASSETS "/") + name + ".png");
    ASSERT_FALSE(image.isNull()) << "the file cannot be read";
    tk::Picture& p = w.add_picture(name.toStdString());
    p.set_border(tk::Border::none);
    p.move(0, 0, image.width() + 4, image.height() + 4);
    p.set_image(name.toStdString());
    p.clear();  // clearing goes back to the image
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.alpha() == 255)
          wrong += readback::pixel(p, x, y) != tk::RGB(c.red(), c.green(), c.blue());
      }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
