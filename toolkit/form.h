// The form lifecycle, shared by both bindings: a form is loaded when first
// shown, discarded when unloaded, and destroyed only once no handler of it can
// still be running. Bindings deliver every game event through Lifecycle.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace tk {

class FormSlot;

// One window of the game. A subclass creates its controls in its constructor
// ("design time") and lays them out in Form_Load.
class Form {
 public:
  explicit Form(const WindowDesign& design);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  virtual void Form_Load() {}
  Window& window() { return *window_; }
  const Window& window() const { return *window_; }

 protected:
  void Show();    // shows (or raises) this loaded form without waiting
  void Unload();  // may be called from this form's own handler, which goes on

 private:
  friend class FormSlot;
  friend class Lifecycle;
  std::unique_ptr<Window> window_;
  FormSlot* slot_ = nullptr;
};

// Holds at most one loaded object of one form class.
class FormSlot {
 public:
  explicit FormSlot(std::function<std::unique_ptr<Form>()> make);
  ~FormSlot();
  FormSlot(const FormSlot&) = delete;
  FormSlot& operator=(const FormSlot&) = delete;

  bool loaded() const { return form_ != nullptr; }
  void show();        // loads if needed, then shows without waiting
  void show_modal();  // loads if needed, shows, returns once unloaded
  void unload();

 protected:
  Form* form() const { return form_.get(); }

 private:
  friend class Form;
  friend class Lifecycle;
  bool load();
  std::function<std::unique_ptr<Form>()> make_;
  std::unique_ptr<Form> form_;
};

template <class F>
class Slot : public FormSlot {
 public:
  Slot() : FormSlot([] { return std::make_unique<F>(); }) {}
  F* get() const { return static_cast<F*>(form()); }  // nullptr while unloaded
  F* operator->() const { return get(); }
};

// Modal message box through the lifecycle: blocks every window meanwhile.
int MsgBox(const std::string& text, Buttons buttons, const std::string& title);

// Event delivery and the end rule. Bindings call the event functions; the
// game never does.
class Lifecycle {
 public:
  // A click, mouse-down or key on a control of `window`, or on the window.
  // Ignored while a modal window or box other than `window` is up.
  static void input(Window& window, const std::function<void()>& handler);
  // The close box: unloads the window's form unless it is blocked.
  static void close_box(Window& window);
  // A tick of `timer`; dropped if the timer is disabled or its own handler
  // is still running (ticks missed meanwhile are not made up).
  static void tick(Timer& timer, Window& window);
  // Runs `handler` as one event: the program ends when the outermost one
  // returns with no form loaded.
  static void dispatch(Window* window, const std::function<void()>& handler);

  static bool blocked(const Window& window);
  static bool in_modal();
  static int depth();
  static int loaded_count();
  // Handlers run so far; input that was ignored does not count.
  static std::uint64_t dispatched();
  static bool ended();
  // The window that owns a new window or box: the innermost running
  // handler's, if it is loaded and shown and is not `except`.
  static Window* owner_except(const Window* except);
  static bool form_loaded(const Window& window);
  // Destroys every form, loaded or not, and forgets all state (tests, exit).
  static void reset();

 private:
  friend class FormSlot;
  friend int MsgBox(const std::string&, Buttons, const std::string&);
  static void collect();
  // Destroys an unloaded form at once unless one of its handlers is running.
  static void destroy_if_idle(Form* form);
};

}  // namespace tk
