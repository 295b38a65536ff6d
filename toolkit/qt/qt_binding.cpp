#include "toolkit/qt/qt_binding.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>

#include "toolkit/desktop_id.h"
#include "toolkit/form.h"
#include "toolkit/qt/qt_accessible.h"
#include "toolkit/qt/qt_focus_marks.h"
#include "toolkit/qt/qt_fonts.h"
#include "toolkit/qt/qt_images.h"
#include "toolkit/qt/qt_message_box.h"
#include "toolkit/qt/qt_native_frame.h"
#include "toolkit/qt/qt_window.h"
#include "toolkit/qt/qt_window_system.h"

namespace qtk {
namespace {

// GNOME's and KDE's desktop themes give the message boxes' standard buttons
// icons, which the boxes show none of: this leaves them off (Qt reads the
// hint as it makes each button). Loading them would also read the first
// box's icon files through every image format plugin (the SVG and JPEG
// libraries among them): a millisecond and half a megabyte.
class NoButtonIconsStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

}  // namespace

void prepare_application(QApplication&) {
  // The lifecycle decides when the program ends. Qt's own rule posts a quit
  // that a later nested loop can deliver, with the next window on screen; the
  // two settings are independent in Qt 6.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  QCoreApplication::setQuitLockEnabled(false);
  QGuiApplication::setDesktopFileName(QString::fromLatin1(tk::desktop_id));
  QApplication::setStyle(new NoButtonIconsStyle);  // the application owns it
  // What Qt draws itself, the message boxes above all, in the face of text
  // that names none.
  QApplication::setFont(to_qfont({}));
  // Qt's Wayland plugin (6.4) asks the compositor to activate the focused
  // window whenever the focus moves inside the program, from button to grid
  // or from a box back to its owner: some fifty requests a game, for a window
  // that has the keyboard already. Each costs a round trip for a token, and
  // one that arrives after a new box has taken the keyboard has sway mark the
  // owner urgent. The compositor gives the keyboard to the windows itself.
  if (on_wayland()) QObject::disconnect(qApp, &QGuiApplication::focusObjectChanged, qApp, nullptr);
}

namespace {

enum class IconWay { not_yet, ours, qt };
IconWay icon_way = IconWay::not_yet;

const char* const icon_window_property = "pennavel_icon_window";

bool put_application_icon(QWidget& top_level) {
  static const QImage image = named_image(tk::WindowDesign{}.icon);
  if (!put_icon(top_level, image, icon_multiples())) return false;
  top_level.setProperty(icon_window_property, static_cast<qulonglong>(top_level.winId()));
  return true;
}

// Windows with an icon of their own have Qt send it.
bool takes_application_icon(const QWidget& top_level) {
  return top_level.isWindow() && top_level.testAttribute(Qt::WA_WState_Created) &&
         !top_level.testAttribute(Qt::WA_SetWindowIcon);
}

}  // namespace

void give_application_icon() {
  if (icon_way != IconWay::not_yet) return;
  if (x11_connection()) {
    icon_way = IconWay::ours;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (takes_application_icon(*w) && !put_application_icon(*w)) icon_way = IconWay::qt;
    if (icon_way == IconWay::ours) return;
  }
  // Message boxes take the application's icon, and so does every window
  // whose own icon is the same.
  icon_way = IconWay::qt;
  const QIcon& icon = shared_icon(tk::WindowDesign{}.icon);
  if (!icon.isNull() && QApplication::windowIcon().cacheKey() != icon.cacheKey())
    QApplication::setWindowIcon(icon);
}

void give_window_icon(QWidget& top_level) {
  if (icon_way != IconWay::ours || !takes_application_icon(top_level) ||
      top_level.property(icon_window_property).toULongLong() == top_level.winId())
    return;
  if (!put_application_icon(top_level)) {
    icon_way = IconWay::not_yet;
    give_application_icon();
  }
}

Binding::Binding() : focus_marks_(std::make_unique<FocusMarks>()) {
  install_accessibility();
  tk::set_platform(this);
}

Binding::~Binding() {
  tk::Lifecycle::reset();
  tk::set_platform(nullptr);
}

std::unique_ptr<tk::Window> Binding::create_window(const tk::WindowDesign& design) {
  return std::make_unique<Window>(design);
}

int Binding::message_box(const std::string& text, const std::string& title, tk::Buttons buttons,
                         tk::Window* owner) {
  return qtk::message_box(text, title, buttons,
                          owner ? static_cast<Window*>(owner)->client() : nullptr);
}

void Binding::run_modal(tk::Window& window, const std::function<bool()>& done) {
  auto& w = static_cast<Window&>(window);
  QEventLoop loop;
  w.set_modal_loop(&loop);
  // exec() gives -1 at once once the application was told to quit.
  while (!done())
    if (loop.exec() < 0) break;
  w.set_modal_loop(nullptr);
}

tk::Color Binding::system_color(tk::SysColor which) const {
  const QColor c = QApplication::palette().color(which == tk::SysColor::window ? QPalette::Base
                                                                               : QPalette::Button);
  return tk::RGB(c.red(), c.green(), c.blue());
}

std::uint64_t Binding::clock_seed() {
  return static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
}

void Binding::defer(std::function<void()> fn) {
  QMetaObject::invokeMethod(
      &context_, [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

void Binding::quit() {
  ended_ = true;
  QCoreApplication::exit(0);
}

}  // namespace qtk
