// How one window opens another without including its header: the forms ask
// here, and app/forms.cpp, which knows every form, answers.
#pragma once

namespace openings {
void show_board();          // Form1, without waiting
void show_title();          // Form3, without waiting
void show_results_modal();  // Form2, returns once it is unloaded
void show_scene_modal();    // Form4 for Module1::scene, returns once unloaded
}  // namespace openings
