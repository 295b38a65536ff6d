#include "app/forms.h"

#include "app/openings.h"
#include "board/Form1.h"
#include "payout/Form2.h"
#include "story/Form3.h"
#include "story/Form4.h"

namespace forms {

void start() {
  tk::Lifecycle::dispatch(nullptr, [] { openings::show_title(); });
}

tk::Slot<Form1>& form1() {
  static tk::Slot<Form1> slot;
  return slot;
}

tk::Slot<Form2>& form2() {
  static tk::Slot<Form2> slot;
  return slot;
}

tk::Slot<Form3>& form3() {
  static tk::Slot<Form3> slot;
  return slot;
}

tk::Slot<Form4>& form4() {
  static tk::Slot<Form4> slot;
  return slot;
}

}  // namespace forms

namespace openings {

void show_board() { forms::form1().show(); }
void show_title() { forms::form3().show(); }
void show_results_modal() { forms::form2().show_modal(); }
void show_scene_modal() { forms::form4().show_modal(); }

}  // namespace openings
