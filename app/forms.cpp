#include "app/forms.h"

#include "app/openings.h"
#include "board/Form1.h"
#include "payout/Form2.h"

namespace forms {

void start() {
  tk::Lifecycle::dispatch(nullptr, [] { openings::show_board(); });
}

tk::Slot<Form1>& form1() {
  static tk::Slot<Form1> slot;
  return slot;
}

tk::Slot<Form2>& form2() {
  static tk::Slot<Form2> slot;
  return slot;
}

}  // namespace forms

namespace openings {

void show_board() { forms::form1().show(); }
void show_title() {}
void show_results_modal() { forms::form2().show_modal(); }
void show_scene_modal() {}

}  // namespace openings
