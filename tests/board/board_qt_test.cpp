// The board's phase button answers Alt+M and Alt+C on the real binding.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "app/Module1.h"
#include "app/forms.h"
#include "app/openings.h"
#include "board/Form1.h"
#include "tests/support/qt_modal.h"
#include "toolkit/qt/qt_binding.h"
#include "toolkit/qt/qt_readback.h"

namespace {

// Waits until cond holds, running the event loop; the boss's boxes are
// closed with their one button as they come up.
bool run_until(const std::function<bool()>& cond, int ms = 3000) {
  const QDeadlineTimer until(ms);
  while (!cond() && !until.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return cond();
}

class BoardKeys : public ::testing::Test {
 protected:
  BoardKeys() { poll_.start(); }
  ~BoardKeys() override { tk::Lifecycle::reset(); }

  void press_alt(char letter) {
    QWidget* top = qtk::readback::widget(forms::form1()->window());
    top->activateWindow();  // focus goes back to the board once a box has closed
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    QTest::keyClick(top, static_cast<Qt::Key>(Qt::Key_A + (letter - 'A')), Qt::AltModifier);
  }

  qtk::Binding binding_;
  support::ModalPoller poll_{support::message_boxes([this](QMessageBox& box) {
                               ++boxes_;
                               box.buttons().front()->click();
                             }),
                             5};
  int boxes_ = 0;
};

TEST_F(BoardKeys, alt_m_ends_memorizing_and_alt_c_starts_the_check) {
  tk::Lifecycle::dispatch(nullptr, [] { openings::show_board(); });
  ASSERT_TRUE(forms::form1().loaded());
  Form1& b = *forms::form1().get();
  ASSERT_EQ(b.phase, "memorize");
  EXPECT_EQ(boxes_, 1);

  press_alt('M');
  ASSERT_TRUE(run_until([&] { return b.phase == "answer" && boxes_ == 2; }));
  EXPECT_EQ(Module1::memo_left, 10);

  press_alt('C');
  ASSERT_TRUE(run_until([&] { return b.phase == "check" && boxes_ == 3; }));
  EXPECT_EQ(Module1::paint_left, 30);
  EXPECT_FALSE(b.Cmd.visible());
}

}  // namespace
