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

// The slots are never destroyed. At the normal end the binding destroys every
// form while the window system is still there (tk::Lifecycle::reset). When
// the window system ends the program itself (Qt's X11 plugin calls exit(1)
// once its connection breaks), a static slot would destroy a form's windows
// from the exit handlers, after the window system's own state is gone, and
// crash there.
tk::Slot<Form1>& form1() {
  static auto* const slot = new tk::Slot<Form1>;
  return *slot;
}

tk::Slot<Form2>& form2() {
  static auto* const slot = new tk::Slot<Form2>;
  return *slot;
}

tk::Slot<Form3>& form3() {
  static auto* const slot = new tk::Slot<Form3>;
  return *slot;
}

tk::Slot<Form4>& form4() {
  static auto* const slot = new tk::Slot<Form4>;
  return *slot;
}

}  // namespace forms

namespace openings {

void show_board() { forms::form1().show(); }
void show_title() { forms::form3().show(); }
void show_results_modal() { forms::form2().show_modal(); }
void show_scene_modal() { forms::form4().show_modal(); }

}  // namespace openings
