// A fresh Qt binding for one test case that answers every message box with
// its default button, so a window whose load asks something can be opened
// and driven straight from the test.
#pragma once

#include <functional>

#include "tests/support/qt_modal.h"
#include "toolkit/qt/qt_binding.h"

class Form1;
class QMessageBox;

class QtSession {
 public:
  QtSession();
  ~QtSession();
  QtSession(const QtSession&) = delete;
  QtSession& operator=(const QtSession&) = delete;

  // The board as the title window's start opens it, its first box answered.
  Form1& open_board();
  // Answers a box from inside its loop; the default clicks its default button.
  std::function<void(QMessageBox&)> on_box;

 private:
  qtk::Binding binding_;
  support::ModalPoller poll_;
};
