// What a Linux desktop makes of the program: the faces its texts are drawn
// in, the message box labels whatever the desktop's language, and the names
// a screen reader hears.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRawFont>
#include <QStringList>
#include <QTest>
#include <QTextLayout>
#include <QTranslator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/Module1.h"
#include "app/forms.h"
#include "app/openings.h"
#include "board/Form1.h"
#include "payout/Form2.h"
#include "qt_session.h"
#include "story/Form3.h"
#include "story/Form4.h"
#include "toolkit/desktop_id.h"
#include "toolkit/qt/qt_fonts.h"
#include "toolkit/qt/qt_readback.h"

// Failures show texts, not their UTF-16 units.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

namespace readback = qtk::readback;
using Families = std::set<QString>;

// The Debian faces that may stand in, from the packages the program depends on
// or recommends, and the ones a Japanese desktop commonly has instead; the
// designer's own face wherever it is installed after all.
const Families display{"Impact", "Liberation Sans Narrow", "DejaVu Sans Condensed"};
const Families proportional_ja{"ＭＳ Ｐゴシック", "MS PGothic", "IPAPGothic", "Noto Sans CJK JP"};
const Families fixed_ja{"ＭＳ ゴシック", "MS Gothic", "IPAGothic",
                        "TakaoGothic",   "VL Gothic", "Noto Sans Mono CJK JP"};

// The family of every face that draws part of `text` in `font`, fallbacks
// for missing glyphs included.
Families drawing_faces(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  Families faces;
  for (const QGlyphRun& run : layout.glyphRuns()) faces.insert(run.rawFont().familyName());
  return faces;
}

bool within(const Families& got, const Families& allowed) {
  for (const QString& f : got)
    if (!allowed.count(f)) return false;
  return !got.empty();
}

std::string names(const Families& fs) {
  std::string s;
  for (const QString& f : fs) s += "'" + f.toStdString() + "' ";
  return s;
}

TEST(Fonts, every_face_the_game_names_is_drawn_by_an_installed_face_of_its_kind) {
  Families japanese = proportional_ja;
  japanese.insert(fixed_ja.begin(), fixed_ja.end());
  struct Row {
    const char* role;
    tk::Font font;
    QString text;
    Families allowed;
  };
  const std::vector<Row> rows{
      {"score and level labels",
       {"Impact", 18, false},
       QString::fromStdString("Score:" + std::to_string(Module1::max_score) +
                              " Level:" + std::to_string(Module1::jobs_per_game)),
       display},
      {"start label", {"Impact", 18, true}, "Click to Start", display},
      {"countdown", {"ＭＳ Ｐゴシック", 24, true}, "30", proportional_ja},
      {"scene text", {"ＭＳ Ｐゴシック", 12, true}, "彼女の名はオルナ。", proportional_ja},
      {"results window", {"ＭＳ ゴシック", 12, true}, "報酬 完成度 1250 pts", fixed_ja},
      // Text that names no face is in a Japanese Gothic, the cross on the
      // board among it.
      {"default face, Japanese", {"", 9, false}, "憶えた！判定×", japanese},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.role);
    const QFont f = qtk::to_qfont(row.font);
    if (!row.font.face.empty()) {
      const QString family = QFontInfo(f).family();
      EXPECT_TRUE(row.allowed.count(family)) << family.toStdString();
    }
    const Families faces = drawing_faces(f, row.text);
    EXPECT_TRUE(within(faces, row.allowed)) << names(faces);
  }
  // Whichever Japanese Gothic it is, it is installed.
  const QString family = QFontInfo(qtk::to_qfont({"", 9, false})).family();
  EXPECT_TRUE(QFontDatabase::families().contains(family)) << family.toStdString();
}

// The results window right-aligns its numbers by counting characters: a kana
// takes exactly two Latin letters' room.
TEST(Fonts, the_fixed_face_keeps_latin_at_half_the_width_of_kana) {
  for (const double points : {9.0, 12.0}) {
    SCOPED_TRACE(points);
    const QFontMetricsF m(qtk::to_qfont({"ＭＳ ゴシック", points, true}));
    const double half = m.horizontalAdvance(QStringLiteral("A"));
    ASSERT_GT(half, 0);
    EXPECT_EQ(m.horizontalAdvance(QStringLiteral("あ")), 2 * half);
    EXPECT_EQ(m.horizontalAdvance(QStringLiteral("0")), half);
    EXPECT_EQ(m.horizontalAdvance(QStringLiteral("円")), 2 * half);
  }
}

// ---- message boxes ---------------------------------------------------------

// Qt's own labels for a box's standard buttons, as the loaded translations give.
QString qt_label(QMessageBox::StandardButton which) {
  QMessageBox box;
  return box.addButton(which)->text();
}

std::set<QString> button_texts(const QMessageBox& box) {
  std::set<QString> texts;
  for (QAbstractButton* b : box.buttons()) texts.insert(b->text());
  return texts;
}

TEST(MessageBoxes, buttons_read_as_on_a_japanese_desktop_whatever_the_language) {
  const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char* name : {"C", "en_US", "ja_JP", "de_DE", "fr_FR"}) {
    SCOPED_TRACE(name);
    const QLocale locale(QString::fromLatin1(name));
    QLocale::setDefault(locale);
    // As a desktop in that language does: Qt's translations loaded.
    QTranslator qt_texts;
    const bool translated = qt_texts.load(locale, "qtbase", "_", translations);
    if (translated) QCoreApplication::installTranslator(&qt_texts);
    if (translated && locale.language() == QLocale::German) {
      ASSERT_EQ(qt_label(QMessageBox::Yes), QStringLiteral("&Ja")) << "translations not in effect";
    }

    std::vector<std::set<QString>> seen;
    {
      QtSession session;
      session.on_box = [&](QMessageBox& box) {
        seen.push_back(button_texts(box));
        box.escapeButton()->click();  // "no story", then OK on the board's first box
      };
      tk::Lifecycle::dispatch(nullptr, [] { openings::show_title(); });
      QTest::mouseClick(readback::widget(forms::form3()->window()), Qt::LeftButton, {},
                        QPoint(300, 280));
    }
    QCoreApplication::removeTranslator(&qt_texts);
    QLocale::setDefault(QLocale::c());
    const std::vector<std::set<QString>> want{{"はい(&Y)", "いいえ(&N)"}, {"OK"}};
    EXPECT_EQ(seen, want);
  }
}

// ---- the desktop entry -------------------------------------------------------

// Wayland takes the window icon from the desktop entry the program names, so
// that name must be the entry that is installed.
TEST(DesktopEntry, the_program_names_the_installed_entry_and_carries_its_icon) {
  const QString id = QGuiApplication::desktopFileName();
  EXPECT_EQ(id, QString::fromLatin1(tk::desktop_id));
  QFile entry(QStringLiteral(PENNAVEL_ASSETS "/") + id + QStringLiteral(".desktop"));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << entry.fileName().toStdString();
  const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
  EXPECT_TRUE(lines.contains(QStringLiteral("Icon=") + id));
  // Given once the first window is on screen, and then every window shows it.
  {
    QtSession session;
    tk::Lifecycle::dispatch(nullptr, [] { openings::show_title(); });
    EXPECT_TRUE(QTest::qWaitFor([] { return !QGuiApplication::windowIcon().isNull(); }, 5000));
  }
  const QIcon icon = QGuiApplication::windowIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes(),
            (QList<QSize>{QSize(32, 32), QSize(64, 64), QSize(128, 128), QSize(256, 256)}));
}

// A taskbar or a window switcher at 48 pixels and more takes a larger icon
// where one is offered, and smooths the small one where none is: the window
// offers whole multiples, each the small one's pixels repeated, as the
// hicolor icons are drawn. Qt's X11 plugin asks for each size at the screen's
// ratio; the answer is the same image at every ratio, 48-pixel blends at
// 150 % would be smoothed again.
TEST(DesktopEntry, every_window_offers_its_icon_at_whole_multiples_with_its_pixels_repeated) {
  qtk::Binding binding;
  qtk::give_application_icon();  // as the first window's first paint does
  const auto window = binding.create_window(tk::WindowDesign{});
  const QIcon icon = qtk::readback::widget(*window)->windowIcon();
  ASSERT_EQ(icon.availableSizes(),
            (QList<QSize>{QSize(32, 32), QSize(64, 64), QSize(128, 128), QSize(256, 256)}));
  const QImage small =
      icon.pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
  int opaque = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) opaque += qAlpha(small.pixel(x, y)) == 255;
  EXPECT_GT(opaque, 100) << "the 32 px icon is the brush, not an empty image";
  for (const double ratio : {1.0, 1.5, 2.0})
    for (const int size : {32, 64, 128, 256}) {
      const QImage got =
          icon.pixmap(QSize(size, size), ratio).toImage().convertToFormat(QImage::Format_ARGB32);
      ASSERT_EQ(got.size(), QSize(size, size)) << "asked at ratio " << ratio;
      const int k = size / 32;
      int wrong = 0;
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) wrong += got.pixel(x, y) != small.pixel(x / k, y / k);
      EXPECT_EQ(wrong, 0) << size << " px icon at ratio " << ratio
                          << ": pixels that are not the 32 px icon's repeated";
    }
}

// ---- accessibility -----------------------------------------------------------

QString accessible_name(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

QAccessible::Role accessible_role(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->role() : QAccessible::NoRole;
}

struct Named {
  const tk::Control* control;
  QAccessible::Role role;
  QString name;
};

struct Shown {
  QString name;
  QAccessible::Role role;
};

// The window's name and role as a reader hears them; its caption stays.
void expect_names(const tk::Window& window, const Shown& as, const std::vector<Named>& controls) {
  QWidget* top = readback::widget(window);
  EXPECT_EQ(top->windowTitle(), QStringLiteral("Pennavel"));
  EXPECT_EQ(accessible_name(top), as.name);
  EXPECT_EQ(accessible_role(top), as.role);
  for (const Named& c : controls) {
    SCOPED_TRACE(c.control->name());
    QWidget* w = readback::widget(*c.control);
    EXPECT_EQ(accessible_role(w), c.role);
    EXPECT_EQ(accessible_name(w), c.name);
  }
}

// The children of a widget's interface that have no widget of their own.
std::vector<QAccessibleInterface*> parts(QWidget* w) {
  std::vector<QAccessibleInterface*> v;
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  for (int i = 0; a && i < a->childCount(); ++i)
    if (QAccessibleInterface* c = a->child(i); c && !c->object()) v.push_back(c);
  return v;
}

QStringList part_names(QWidget* w) {
  QStringList names;
  for (QAccessibleInterface* p : parts(w)) names << p->text(QAccessible::Name);
  return names;
}

class Accessibility : public ::testing::Test {
 protected:
  ~Accessibility() override {
    Module1::scene.clear();
    Module1::jobs_done = 0;
  }
  QtSession session_;
};

TEST_F(Accessibility, the_title_says_how_to_start_and_reads_its_printed_lines_in_order) {
  tk::Lifecycle::dispatch(nullptr, [] { openings::show_title(); });
  const Form3& f = *forms::form3().get();
  expect_names(f.window(), {"タイトル画面", QAccessible::Dialog},
               {{&f.Label1, QAccessible::StaticText, "Click to Start"}});
  EXPECT_EQ(
      part_names(readback::widget(f.window())),
      (QStringList{"(C) 2026 Quillmoor Works", "Quillmoor Epsiode 1", "Pennavel", "Version 1.00"}));
  for (QAccessibleInterface* p : parts(readback::widget(f.window())))
    EXPECT_EQ(p->role(), QAccessible::StaticText);
}

// The blink hides the label by painting, not by hiding the widget: readers
// must still be told it is not there, as they are told of a hidden widget.
TEST_F(Accessibility, the_start_label_is_gone_for_readers_while_the_blink_hides_it) {
  tk::Lifecycle::dispatch(nullptr, [] { openings::show_title(); });
  Form3& f = *forms::form3().get();
  QAccessibleInterface* label = QAccessible::queryAccessibleInterface(readback::widget(f.Label1));
  ASSERT_NE(label, nullptr);
  for (const bool shown : {false, true, false}) {
    f.Label1.set_visible(shown);
    EXPECT_EQ(label->state().invisible, !shown) << "shown: " << shown;
    EXPECT_EQ(label->rect().isEmpty(), !shown) << "shown: " << shown;
  }
}

TEST_F(Accessibility, the_board_names_its_counts_its_button_and_its_drawings) {
  const Form1& f = session_.open_board();
  expect_names(f.window(), {"作業画面", QAccessible::Window},
               {{&f.P_sc, QAccessible::StaticText, "Score:0"},
                {&f.P_Lv, QAccessible::StaticText, "Level:1"},
                {&f.Label1, QAccessible::StaticText, "10"},
                {&f.Cmd, QAccessible::Button, "憶えた！(M)"},
                {&f.Panel, QAccessible::Table, "パネル"},
                {&f.Pal, QAccessible::List, "パレット"},
                {&f.S_color, QAccessible::Graphic, "選んだ色：白"}});
  // No table interface: with one, Orca reads the whole row at each move to
  // another row. The cells say where they are themselves.
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(readback::widget(f.Panel));
  EXPECT_EQ(grid->tableInterface(), nullptr);
  const QStringList cells = part_names(readback::widget(f.Panel));
  ASSERT_EQ(cells.size(), 25);
  EXPECT_EQ(cells[0].left(5), QStringLiteral("1行1列 "));
  EXPECT_EQ(cells[24].left(5), QStringLiteral("5行5列 "));
  QAccessibleTableCellInterface* last = parts(readback::widget(f.Panel))[23]->tableCellInterface();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->rowIndex(), 4);
  EXPECT_EQ(last->columnIndex(), 3);
  EXPECT_EQ(part_names(readback::widget(f.Pal)),
            (QStringList{"白", "赤", "緑", "青", "水色", "マゼンタ", "黄"}));
  // A reader walks a table by its cells and a list by its items.
  for (const auto& [picture, role] :
       {std::pair{&f.Panel, QAccessible::Cell}, std::pair{&f.Pal, QAccessible::ListItem}}) {
    const std::vector<QAccessibleInterface*> each = parts(readback::widget(*picture));
    EXPECT_EQ(each.size(), picture == &f.Panel ? 25u : 7u);
    for (QAccessibleInterface* p : each)
      EXPECT_EQ(p->role(), role) << picture->name() << ": "
                                 << p->text(QAccessible::Name).toStdString();
  }
}

TEST_F(Accessibility, the_results_window_reads_its_whole_page_and_names_its_button) {
  for (const auto& [jobs_done, name] :
       std::vector<std::pair<int, QString>>{{0, "次へ(N)"}, {Module1::last_job, "精算(S)"}}) {
    Module1::jobs_done = static_cast<std::int16_t>(jobs_done);
    Module1::miss_count = 1;
    Module1::paint_left = 12;
    Module1::memo_left = 3;
    tk::Lifecycle::dispatch(nullptr, [] {
      forms::form2().unload();
      forms::form2().show();
    });
    const Form2& f = *forms::form2().get();
    expect_names(f.window(), {"報酬画面", QAccessible::Dialog},
                 {{&f.Cmd, QAccessible::Button, name}});
    const int level = jobs_done + 1;
    const auto pts = [](int n) { return QString::number(n).rightJustified(4) + " pts"; };
    EXPECT_EQ(part_names(readback::widget(f.window())),
              (QStringList{"報酬", "完成度", " 96%", pts(150 * level), "残り時間", " 12sec",
                           pts(24 * level), "早覚え", "  7sec", pts(3 * level), "合計",
                           pts(177 * level)}));
  }
}

TEST_F(Accessibility, the_dialogue_window_reads_out_the_whole_scene_and_names_its_portraits) {
  Module1::scene = "story1";
  tk::Lifecycle::dispatch(nullptr, [] { forms::form4().show(); });
  const Form4& f = *forms::form4().get();
  expect_names(f.window(), {"会話画面", QAccessible::Dialog},
               {{&f.Label1, QAccessible::StaticText,
                 "ここは、とある町。\nこの町に、ひとりの見習い\n魔法使いがやって来た。"},
                {&f.Cmd, QAccessible::Button, "次へ"},
                {&f.Picture1, QAccessible::Graphic, "オルナ"},
                {&f.Picture2, QAccessible::Graphic, "親方"}});
}

}  // namespace
