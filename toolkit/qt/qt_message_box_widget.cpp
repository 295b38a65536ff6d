#include "toolkit/qt/qt_message_box_widget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <algorithm>

namespace qtk {

bool MessageBoxWidget::event(QEvent* e) {
  const bool done = QMessageBox::event(e);
  if (e->type() == QEvent::LayoutRequest) rewrapped();
  return done;
}

// Qt sizes the box here, wrapped, and places it by that size: once unwrapped
// it is placed again round the same centre, on the screen.
void MessageBoxWidget::showEvent(QShowEvent* e) {
  QMessageBox::showEvent(e);
  const QPoint centre = geometry().center();
  rewrapped();
  QRect placed(QPoint(), size());
  placed.moveCenter(centre);
  const QRect area = screen()->availableGeometry();
  placed.moveLeft(
      std::max(area.left(), std::min(placed.left(), area.right() - placed.width() + 1)));
  placed.moveTop(std::max(area.top(), std::min(placed.top(), area.bottom() - placed.height() + 1)));
  move(placed.topLeft());
}

void MessageBoxWidget::changeEvent(QEvent* e) {
  QMessageBox::changeEvent(e);
  rewrapped();
}

QLabel* MessageBoxWidget::label() const {
  return findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
}

void MessageBoxWidget::rewrapped() {
  if (const QLabel* l = label(); l && l->wordWrap()) keep_lines(width());
}

void MessageBoxWidget::keep_lines(int least_width) {
  QLabel* l = label();
  if (!l) return;
  l->setWordWrap(false);
  layout()->activate();
  const QSize need = layout()->totalMinimumSize();
  const int frame = isVisible() ? frameGeometry().width() - geometry().width() : 0;
  if (need.width() + frame > screen()->availableGeometry().width()) {
    l->setWordWrap(true);
    layout()->activate();
  } else {
    setFixedSize(std::max(least_width, need.width()), need.height());
  }
  // Each change of the wrap asks for a new layout, and a new layout has Qt
  // size the box again: without this the two would take turns for ever.
  QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
}

}  // namespace qtk
