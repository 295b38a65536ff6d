// The headless binding's scripted player must make progress in a modal loop:
// a script whose input is never taken (a click on a window the modal one
// blocks) fails the test at once, where a real loop would spin until the
// run's time limit.
#include <gtest/gtest.h>

#include "toolkit/form.h"
#include "toolkit/headless/headless.h"

namespace {

class Probe : public tk::Form {
 public:
  Probe() : Form(tk::WindowDesign{}), Cmd(window().add_button("Cmd")) {}
  tk::Button& Cmd;
};

void play_a_modal_window_by_clicking_the_window_under_it() {
  headless::Headless h;
  tk::Slot<Probe> under;
  tk::Slot<Probe> modal;
  tk::Lifecycle::dispatch(nullptr, [&] { under.show(); });
  h.on_modal = [&](tk::Window&) { h.click(under->Cmd); };  // blocked, every time
  tk::Lifecycle::dispatch(nullptr, [&] { modal.show_modal(); });
}

TEST(HeadlessPlayerDeathTest, a_player_whose_input_is_never_taken_fails_instead_of_hanging) {
  EXPECT_DEATH(play_a_modal_window_by_clicking_the_window_under_it(),
               "made no progress on modal window");
}

}  // namespace
