// Playing the Qt binding from a test: a poll that finds the open modal box or
// window from inside its own loop, and the event loop brought back after a
// case that ended the program.
#pragma once

#include <QTimer>
#include <functional>

class QMessageBox;
class QWidget;

namespace support {

// A case that ended the program told Qt to quit, and Qt then refuses every
// event loop (message boxes, modal windows) until exec() has run once more:
// runs it once, for nothing, before the next case.
void reopen_event_loops();

// Hands the application's active modal widget to `act` every interval while
// one is up. A modal loop runs timers, so the script acts from inside the loop
// that the code under test is waiting in. Qt never runs a timer's handler
// inside itself: a script that opens a modal from inside a modal needs a
// second poller for the inner one.
class ModalPoller {
 public:
  explicit ModalPoller(std::function<void(QWidget&)> act, int interval_ms = 1);
  void start() { timer_.start(); }
  void stop() { timer_.stop(); }

 private:
  QTimer timer_;
};

// `act` for the message boxes among the modal widgets, once they are shown.
std::function<void(QWidget&)> message_boxes(std::function<void(QMessageBox&)> act);

}  // namespace support
