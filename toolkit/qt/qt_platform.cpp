#include "toolkit/qt/qt_platform.h"

#include <QApplication>
#include <csignal>

#include "toolkit/qt/qt_binding.h"
#include "toolkit/qt/qt_fontconfig.h"
#include "toolkit/qt/qt_messages.h"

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
  // Before Qt reads its first font.
  qtk::fontconfig::use_for_start_up();
  impl_ = std::make_unique<Impl>(argc, argv);
  qtk::messages::opened(impl_->app);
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
  if (impl_->binding->ended()) return 0;
  return QApplication::exec();
}
