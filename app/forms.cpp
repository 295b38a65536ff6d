#include "app/forms.h"

#include "app/openings.h"

namespace forms {

void start() {
  tk::Lifecycle::dispatch(nullptr, [] { openings::show_board(); });
}

}  // namespace forms

namespace openings {

void show_board() {}
void show_title() {}
void show_results_modal() {}
void show_scene_modal() {}

}  // namespace openings
