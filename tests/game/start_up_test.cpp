// The program started exactly as main() starts it, on the offscreen platform:
// the title window must be the one window on screen once the event loop runs,
// and closing it must end the program with status 0. Its own main(), as the
// program makes the application itself.
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

#include "app/forms.h"
#include "app/program.h"
#include "story/Form3.h"
#include "toolkit/qt/qt_readback.h"

namespace {

bool saw_title = false;

QWidget* the_one_window_shown() {
  QWidget* shown = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (shown) return nullptr;
    shown = w;
  }
  return shown;
}

// Runs once the program's application exists; looks when its loop is up.
void watch() {
  QTimer::singleShot(0, [] {
    QWidget* w = the_one_window_shown();
    const Form3* title = forms::form3().get();
    saw_title = w && title && qtk::readback::widget(title->window()) == w;
    if (!saw_title) {
      std::fprintf(stderr, "start-up: the title window is not the one window on screen\n");
      QCoreApplication::exit(3);
      return;
    }
    QCloseEvent e;  // as the window manager's close box sends it
    QApplication::sendEvent(w->windowHandle(), &e);
  });
}
Q_COREAPP_STARTUP_FUNCTION(watch)

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_SCALE_FACTOR", "1");
  const int status = program::run(argc, argv);
  if (status != 0) std::fprintf(stderr, "start-up: the program ended with status %d\n", status);
  return saw_title && status == 0 ? 0 : 1;
}
