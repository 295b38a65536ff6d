#include "toolkit/form.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tk {
namespace {

struct State {
  int depth = 0;
  int loaded = 0;
  std::uint64_t dispatched = 0;
  std::uint64_t modal_loops = 0;  // boxes and modal windows run so far
  bool ended = false;
  std::vector<Window*> modal;     // nullptr stands for a message box
  std::vector<Window*> handlers;  // window of each running handler, innermost last
  std::vector<std::unique_ptr<Form>> graveyard;
  std::vector<FormSlot*> slots;
};

// Never destroyed, like the forms' slots (app/forms.cpp): the graveyard may
// still hold a form and its windows when the window system calls exit() from
// inside a handler. Lifecycle::reset empties it at the normal end.
State& state() {
  static auto* const s = new State;
  return *s;
}

}  // namespace

Form::Form(const WindowDesign& design) : window_(platform().create_window(design)) {
  window_->form = this;
}

Form::~Form() = default;

void Form::Show() {
  if (slot_ && slot_->form() == this) slot_->show();
}

void Form::Unload() {
  if (slot_ && slot_->form() == this) slot_->unload();
}

FormSlot::FormSlot(std::function<std::unique_ptr<Form>()> make) : make_(std::move(make)) {
  state().slots.push_back(this);
}

FormSlot::~FormSlot() {
  auto& slots = state().slots;
  slots.erase(std::remove(slots.begin(), slots.end(), this), slots.end());
}

bool FormSlot::load() {
  auto& s = state();
  form_ = make_();
  form_->slot_ = this;
  ++s.loaded;
  Form* f = form_.get();
  Lifecycle::dispatch(&f->window(), [f] { f->Form_Load(); });
  return form_.get() == f;  // Form_Load may have unloaded it
}

void FormSlot::show() {
  if (!form_ && !load()) return;
  Window& w = form_->window();
  w.show(false, Lifecycle::owner_except(&w));
}

void FormSlot::show_modal() {
  if (!form_ && !load()) return;
  auto& s = state();
  Form* f = form_.get();
  Window& w = f->window();
  Window* owner = Lifecycle::owner_except(&w);
  s.modal.push_back(&w);
  ++s.modal_loops;
  w.show(true, owner);
  platform().run_modal(w, [this, f] { return form_.get() != f; });
  s.modal.erase(std::remove(s.modal.begin(), s.modal.end(), &w), s.modal.end());
  // Unloaded, and nothing of it on the call stack: its window goes now, not
  // when the outermost handler returns. The title window plays the whole
  // opening story inside one click, and every scene's window would wait for
  // the end of it.
  if (form_.get() != f) Lifecycle::destroy_if_idle(f);
}

void FormSlot::unload() {
  if (!form_) return;
  auto& s = state();
  Window& w = form_->window();
  for (Timer* t : w.timers()) t->set_enabled(false);
  w.hide();
  --s.loaded;
  s.graveyard.push_back(std::move(form_));
  if (s.depth == 0) platform().defer(&Lifecycle::collect);
}

int MsgBox(const std::string& text, Buttons buttons, const std::string& title) {
  auto& s = state();
  Window* owner = Lifecycle::owner_except(nullptr);
  s.modal.push_back(nullptr);
  ++s.modal_loops;
  const int answer = platform().message_box(text, title, buttons, owner);
  s.modal.pop_back();
  return answer;
}

bool Lifecycle::form_loaded(const Window& window) {
  return window.form && window.form->slot_ && window.form->slot_->form() == window.form;
}

void Lifecycle::input(Window& window, const std::function<void()>& handler) {
  if (state().ended || blocked(window) || !form_loaded(window)) return;
  dispatch(&window, handler);
}

void Lifecycle::close_box(Window& window) {
  if (state().ended || blocked(window) || !form_loaded(window)) return;
  dispatch(&window, [&window] { window.form->slot_->unload(); });
}

void Lifecycle::tick(Timer& timer, Window& window) {
  auto& s = state();
  if (s.ended || !timer.enabled() || timer.in_tick_ || !timer.on_tick || !form_loaded(window))
    return;
  dispatch(&window, [&timer, &s] {
    const std::uint64_t loops = s.modal_loops;
    timer.in_tick_ = true;
    timer.on_tick();
    timer.in_tick_ = false;
    // A handler that waited in a box or a modal window missed its ticks:
    // start a fresh interval, so that the next tick cannot come hard on the
    // heels of the box.
    if (s.modal_loops != loops && timer.enabled()) timer.set_interval(timer.interval());
  });
}

void Lifecycle::dispatch(Window* window, const std::function<void()>& handler) {
  auto& s = state();
  ++s.depth;
  ++s.dispatched;
  s.handlers.push_back(window);
  handler();
  s.handlers.pop_back();
  if (--s.depth > 0) return;
  if (s.loaded == 0 && !s.ended) {
    s.ended = true;
    platform().quit();
  }
  if (!s.graveyard.empty()) platform().defer(&Lifecycle::collect);
}

void Lifecycle::destroy_if_idle(Form* form) {
  auto& s = state();
  const Window* w = &form->window();
  if (std::find(s.handlers.begin(), s.handlers.end(), w) != s.handlers.end()) return;
  auto& g = s.graveyard;
  const auto it =
      std::find_if(g.begin(), g.end(), [form](const auto& p) { return p.get() == form; });
  if (it == g.end()) return;
  // Out of the graveyard first: the form's destructor may reach the lifecycle.
  const std::unique_ptr<Form> gone = std::move(*it);
  g.erase(it);
}

void Lifecycle::collect() {
  auto& s = state();
  if (s.depth == 0) s.graveyard.clear();
}

bool Lifecycle::blocked(const Window& window) {
  const auto& modal = state().modal;
  return !modal.empty() && modal.back() != &window;
}

bool Lifecycle::in_modal() { return !state().modal.empty(); }
int Lifecycle::depth() { return state().depth; }
int Lifecycle::loaded_count() { return state().loaded; }
std::uint64_t Lifecycle::dispatched() { return state().dispatched; }
bool Lifecycle::ended() { return state().ended; }

Window* Lifecycle::owner_except(const Window* except) {
  const auto& h = state().handlers;
  for (auto it = h.rbegin(); it != h.rend(); ++it)
    if (*it && *it != except && form_loaded(**it) && (*it)->shown()) return *it;
  return nullptr;
}

void Lifecycle::reset() {
  auto& s = state();
  if (s.depth != 0) {
    std::fprintf(stderr, "tk::Lifecycle::reset called inside a handler\n");
    std::abort();
  }
  for (FormSlot* slot : s.slots) slot->form_.reset();
  s.graveyard.clear();
  s.loaded = 0;
  s.ended = false;
  s.modal.clear();
  s.handlers.clear();
}

}  // namespace tk
