#include "toolkit/qt/qt_message_box_widget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "toolkit/qt/qt_native_frame.h"
#include "toolkit/qt/qt_placement.h"

namespace qtk {

bool MessageBoxWidget::event(QEvent* e) {
  const bool done = QMessageBox::event(e);
  if (e->type() == QEvent::LayoutRequest) rewrapped();
  if (e->type() == QEvent::Paint && first_paint_due_) {
    // Once this paint is on the server, exposures are Qt's to repaint.
    first_paint_due_ = false;
    QTimer::singleShot(0, this, [this] { background_painted(*this); });
  }
  return done;
}

// Qt sizes the box here, wrapped, and places it by that size, with a frame
// of its own guessing. Once unwrapped it goes where it belongs before it is
// mapped, centred on its owner with the frame the owner has (one manager
// frames both): a busy manager (mutter) may place a window by the position
// it was mapped at after it has taken the moves that centred it.
void MessageBoxWidget::showEvent(QShowEvent* e) {
  QMessageBox::showEvent(e);
  rewrapped();
  const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  QMargins frame;
  if (owner && owner->isVisible()) {
    const QRect outer = frame_rect(*owner), client = owner->geometry();
    frame = QMargins(client.left() - outer.left(), client.top() - outer.top(),
                     outer.right() - client.right(), outer.bottom() - client.bottom());
  }
  const QSize outer = size().grownBy(frame);
  move(centred(*this, outer, owner) + QPoint(frame.left(), frame.top()));
  // Showing happens at the next return to the event loop: the box is whole
  // in its first frame, not blank until its first paint.
  first_frame_on_map(*this);
  first_paint_due_ = true;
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
