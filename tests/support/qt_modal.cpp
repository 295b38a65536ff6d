/*
 * Restarts Qt's event loop after a quit and lets a timer act on whichever modal widget is active.
 */
#include "tests/support/qt_modal.h"

#include <QApplication>
#include <QMessageBox>

namespace support {

void reopen_event_loops() {
  // Queued instead of called directly, since exit() does nothing before exec() is running and the
  // loop would then never return.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

ModalPoller::ModalPoller(std::function<void(QWidget&)> act, int interval_ms) {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(interval_ms);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [act = std::move(act)] {
    if (QWidget* modal = QApplication::activeModalWidget()) act(*modal);
  });
}

std::function<void(QWidget&)> message_boxes(std::function<void(QMessageBox&)> act) {
  return [act = std::move(act)](QWidget& modal) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    if (box && box->isVisible()) act(*box);
  };
}

}  // namespace support
