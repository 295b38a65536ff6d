#include "toolkit/qt/qt_platform.h"

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "toolkit/qt/qt_binding.h"
#include "toolkit/qt/qt_fontconfig.h"
#include "toolkit/qt/qt_messages.h"

// The game reads the mouse and the keys through core X events and takes no
// touch, tablet or smooth-scroll input (a touch still arrives as the pointer
// the server makes of it). Setting up XInput 2 has Qt ask the server about
// every input device, a question and its answer at a time, before the first
// window can be made.
void choose_xinput2() {
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_XI2"))
    qputenv("QT_XCB_NO_XI2", "1");
  else if (const QByteArray v = qgetenv("QT_XCB_NO_XI2");
           v.trimmed().isEmpty() || v.trimmed() == "0")
    qunsetenv("QT_XCB_NO_XI2");
}

struct QtPlatform::Impl {
  Impl(int& argc, char** argv) : app(argc, argv), binding(std::make_unique<qtk::Binding>()) {
    qtk::prepare_application(app);
  }
  ~Impl() { binding.reset(); }  // every form and widget goes before the application
  QApplication app;
  std::unique_ptr<qtk::Binding> binding;
};

QtPlatform::QtPlatform(int& argc, char** argv) {
  // A write to a display that went away must fail, not kill the program: the
  // X connection then reports itself broken, and the program ends with Qt's
  // one line and status 1, however far the server's end had got.
  std::signal(SIGPIPE, SIG_IGN);
  qtk::messages::hold(argc, argv);
  choose_xinput2();
  // Before Qt reads its first font.
  qtk::fontconfig::use_for_start_up();
  impl_ = std::make_unique<Impl>(argc, argv);
  qtk::messages::opened();
}

// Qt's messages go straight out again before the application closes its
// connection.
QtPlatform::~QtPlatform() {
  qtk::messages::restore();
  impl_.reset();
}

int QtPlatform::run() {
  // The start-up may already have ended the program; exec() would then wait
  // for a quit that never comes.
  const int status = impl_->binding->ended() ? 0 : QApplication::exec();
#if !defined(__SANITIZE_ADDRESS__)
  // Once the game is over nothing of it needs taking apart: its windows go
  // with the connection to the display, its memory with the process. Freeing
  // every widget, face and image one by one cost 1.4 M instructions of the
  // 55 M of a start-up and close (callgrind), about 3 % of its CPU. The
  // sanitizer builds, which look for leaks at the exit, still take
  // everything apart.
  std::fflush(nullptr);
  std::_Exit(status);
#endif
  return status;
}
