#include "qt_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "app/forms.h"
#include "board/Form1.h"

QtSession::QtSession() : on_box([](QMessageBox& box) { box.defaultButton()->click(); }) {
  // A case that ended the program told Qt to quit, and Qt then refuses every
  // event loop until exec() has run once more.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  poll_.setInterval(2);
  QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->defaultButton() || !box->isVisible()) return;
    on_box(*box);
  });
  poll_.start();
}

QtSession::~QtSession() { poll_.stop(); }

Form1& QtSession::open_board() {
  tk::Lifecycle::dispatch(nullptr, [] { forms::form1().show(); });
  return *forms::form1().get();
}
