#include "toolkit/qt/qt_message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <memory>

#include "toolkit/qt/qt_binding.h"
#include "toolkit/qt/qt_frame.h"
#include "toolkit/qt/qt_message_box_widget.h"
#include "toolkit/qt/qt_placement.h"
#include "toolkit/qt/qt_text.h"
#include "toolkit/qt/qt_window_system.h"

namespace qtk {
namespace {

constexpr const char* text_property = "pennavel_text";

// A window manager gives the focus back to the box's owner when the box goes;
// with none, the X server gives it to the root window, and keys and the
// owner's mnemonics reach nothing until the mouse is used. Unless the player
// went to another window meanwhile, the owner takes it back. A Wayland
// compositor gives it back itself.
void give_focus_back(QWidget* owner, const QWidget* box) {
  if (!owner || !owner->isVisible() || on_wayland()) return;
  const QWidget* active = QApplication::activeWindow();
  if (!active || active == box) owner->activateWindow();
}

}  // namespace

int message_box(const std::string& text, const std::string& title, tk::Buttons buttons,
                QWidget* owner) {
  // On the heap: the owner deletes its children when the process is torn
  // down from inside the box (the X connection lost), and a box on the stack
  // would then be freed twice.
  give_application_icon();
  auto* const made = new MessageBoxWidget(owner);
  QPointer<QMessageBox> box = made;
  FrameKeeper::keep(*box, {});  // no minimize box, not in the taskbar
  box->setIcon(QMessageBox::NoIcon);
  box->setWindowTitle(to_qt(title));
  box->setTextFormat(Qt::PlainText);
  box->setText(with_line_breaks(text));
  box->setProperty(text_property, to_qt(text));
  // The labels a Japanese desktop shows, whatever the locale here.
  if (buttons == tk::Buttons::ok) {
    QAbstractButton* ok = box->addButton(QMessageBox::Ok);
    ok->setText(QStringLiteral("OK"));
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(ok);
  } else {
    box->addButton(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
    QAbstractButton* no = box->addButton(QMessageBox::No);
    no->setText(QStringLiteral("いいえ(&N)"));
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(no);
  }
  made->fit_lines();
  // Qt would centre the box itself, before the manager has framed it and
  // before it has grown to its text.
  keep_centred(*box, owner, FrameFits::around);
  // A loop of its own rather than QDialog::exec, which ends when the box is
  // hidden: a box minimized by Qt's Wayland frame is hidden and shown again
  // to come back (see FrameKeeper), and must still wait for its answer.
  box->setWindowModality(Qt::ApplicationModal);
  const int unanswered = buttons == tk::Buttons::ok ? tk::vbOK : tk::vbNo;
  wait_until_on_screen(owner);
  if (!box) return unanswered;
  QEventLoop loop;
  QObject::connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
  QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
  box->show();
  loop.exec(QEventLoop::DialogExec);
  if (!box) return unanswered;
  bring_back(owner);
  give_focus_back(owner, box);
  const std::unique_ptr<QMessageBox> done(box.data());
  if (buttons == tk::Buttons::ok) return tk::vbOK;
  QAbstractButton* clicked = done->clickedButton();
  return clicked && done->standardButton(clicked) == QMessageBox::Yes ? tk::vbYes : tk::vbNo;
}

std::string message_box_text(const QMessageBox& box) {
  return from_qt(box.property(text_property).toString());
}

}  // namespace qtk
