#include "toolkit/qt/qt_message_box_widget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "toolkit/qt/qt_binding.h"
#include "toolkit/qt/qt_native_frame.h"

namespace qtk {
namespace {

// The least length from `logical` up whose device length at `ratio` is whole.
// Any other is rounded on its way to the server, and the size the server
// reports back can be a logical pixel off the box's own: the box would be
// centred by each of the two sizes in turn, and rest a pixel off.
int whole_in_device(int logical, double ratio) {
  for (int l = logical; l < logical + 16; ++l)
    if (const double d = l * ratio; std::abs(d - std::round(d)) < 1e-6) return l;
  return logical;
}

}  // namespace

bool MessageBoxWidget::event(QEvent* e) {
  // With no monitor on, the screen Qt stands in has no area, and Qt sizes
  // the box to it at each new layout: to nothing, which is never mapped, and
  // the game would wait for ever on a box no one can see. The box keeps its
  // lines whole instead, until a monitor comes on.
  if (e->type() == QEvent::LayoutRequest && no_room()) {
    keep_lines(width());
    return QDialog::event(e);
  }
  const bool done = QMessageBox::event(e);
  if (e->type() == QEvent::LayoutRequest) rewrapped();
  if (e->type() == QEvent::Paint && first_paint_due_) {
    // Once this paint is on the server, exposures are Qt's to repaint.
    first_paint_due_ = false;
    QTimer::singleShot(0, this, [this] { background_painted(*this); });
  }
  return done;
}

// Qt sizes the box here, wrapped; once unwrapped it is placed again by its
// size before it is mapped (keep_centred follows its resizes).
void MessageBoxWidget::showEvent(QShowEvent* e) {
  QMessageBox::showEvent(e);
  rewrapped();
  // Showing happens at the next return to the event loop: the box is whole
  // in its first frame, not blank until its first paint.
  give_window_icon(*this);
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

bool MessageBoxWidget::no_room() const { return screen()->availableGeometry().isEmpty(); }

// Also where Qt left the lines whole: its size need not be whole in device
// pixels.
void MessageBoxWidget::rewrapped() {
  if (label()) keep_lines(width());
}

void MessageBoxWidget::keep_lines(int least_width) {
  QLabel* l = label();
  if (!l) return;
  l->setWordWrap(false);
  layout()->activate();
  const QSize need = layout()->totalMinimumSize();
  const int frame = isVisible() ? frameGeometry().width() - geometry().width() : 0;
  if (!no_room() && need.width() + frame > screen()->availableGeometry().width()) {
    l->setWordWrap(true);
    layout()->activate();
  } else {
    const double ratio = devicePixelRatioF();
    setFixedSize(whole_in_device(std::max(least_width, need.width()), ratio),
                 whole_in_device(need.height(), ratio));
  }
  // Each change of the wrap asks for a new layout, and a new layout has Qt
  // size the box again: without this the two would take turns for ever.
  QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
}

}  // namespace qtk
