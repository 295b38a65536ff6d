#include "toolkit/qt/qt_focus_marks.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace qtk {
namespace {

// Qt's styles draw the focus where this is set; Qt sets it on Tab alone.
void mark(QWidget& top_level) {
  if (top_level.testAttribute(Qt::WA_KeyboardFocusChange)) return;
  top_level.setAttribute(Qt::WA_KeyboardFocusChange);
  if (QWidget* focus = top_level.focusWidget()) focus->update();
}

}  // namespace

FocusMarks::FocusMarks() { qApp->installEventFilter(this); }

FocusMarks::~FocusMarks() {
  if (qApp) qApp->removeEventFilter(this);
}

bool FocusMarks::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
      if (!keyboard_used_) {
        keyboard_used_ = true;
        for (QWidget* top : QApplication::topLevelWidgets()) mark(*top);
      }
      break;
    case QEvent::Show:
      // Windows and boxes that open later.
      if (keyboard_used_ && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow()) mark(*w);
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace qtk
