/*
 * Polls for message boxes from construction to destruction and hands them to on_box, so showing
 * the board needs no one at hand.
 */
#include "qt_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "app/forms.h"
#include "board/Form1.h"

QtSession::QtSession()
    : on_box([](QMessageBox& box) { box.defaultButton()->click(); }),
      poll_(support::message_boxes([this](QMessageBox& box) {
              // A box without a default button is passed over, as the initial on_box would click
              // through null.
              if (box.defaultButton()) on_box(box);
            }),
            2) {
  support::reopen_event_loops();
  poll_.start();
}

QtSession::~QtSession() { poll_.stop(); }

Form1& QtSession::open_board() {
  tk::Lifecycle::dispatch(nullptr, [] { forms::form1().show(); });
  return *forms::form1().get();
}
