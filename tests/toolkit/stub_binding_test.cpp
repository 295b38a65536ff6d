// A third binding in as few lines as toolkit.h allows: no screen, windows and
// controls as plain records, surfaces in tk::Retained, deferred work in a
// queue. It links the toolkit alone, so a duty added to toolkit.h without a
// line in its list of what a binding must do stops this file compiling.
#include <gtest/gtest.h>

#include <deque>

#include "toolkit/binding_rules.h"
#include "toolkit/form.h"
#include "toolkit/retained.h"

namespace {

// ---- the binding -------------------------------------------------------------

class Window;

// What the three kinds of control share: place, visibility and focus, laid over whichever toolkit
// interface Base is. Focus is kept by the window, so the two focus methods are defined below, once
// Window is complete.
template <class Base>
class Control : public Base {
 public:
  Control(Window& owner, const std::string& name) : Base(name), owner_(owner) {}
  // Goes through the virtual four-argument move(), so moving a Picture also reaches its own
  // override.
  void move(int left, int top) override { move(left, top, rect_.width, rect_.height); }
  void move(int left, int top, int width, int height) override {
    rect_ = {left, top, width, height};
  }
  tk::Rect geometry() const override { return rect_; }
  void set_visible(bool visible) override { visible_ = visible; }
  bool visible() const override { return visible_; }
  void set_focus() override;
  bool has_focus() const override;

 protected:
  // The window owns its controls, so this reference stays good for the control's life.
  Window& owner_;
  tk::Rect rect_;
  bool visible_ = true;
};

class Label : public Control<tk::Label> {
 public:
  using Control::Control;
  void set_caption(const std::string& text) override { caption_ = text; }
  std::string caption() const override { return caption_; }
  void set_fore_color(tk::Color c) override { fore_ = c; }
  tk::Color fore_color() const override { return fore_; }
  void set_font(const tk::Font& f) override { font_ = f; }
  tk::Font font() const override { return font_; }
  // Nothing is drawn on a label here, so a box around it leaves no trace.
  void set_boxed(bool) override {}

 private:
  std::string caption_;
  tk::Color fore_;
  tk::Font font_;
};

class Button : public Control<tk::Button> {
 public:
  using Control::Control;
  void set_caption(const std::string& text) override { caption_ = text; }
  std::string caption() const override { return caption_; }
  void set_font(const tk::Font& f) override { font_ = f; }
  tk::Font font() const override { return font_; }

 private:
  std::string caption_;
  tk::Font font_;
};

// The using lines make the base's input methods callable from Stub::key() and keep the
// two-argument move() from being hidden by the override.
class Picture : public Control<tk::RetainedSurface<tk::Picture>> {
 public:
  using Control::Control;
  using Control::move;
  using tk::Picture::key_pressed;
  using tk::Picture::mouse_pressed;
  void move(int left, int top, int width, int height) override {
    Control::move(left, top, width, height);
    // The drawing lies inside the border on both sides: with a border of 1, a picture of 42 x 42
    // keeps 40 x 40 pixels. The border and background used are those set before the move.
    const int b = tk::border_width(border_);
    pixels.resize(width - 2 * b, height - 2 * b, 1, background_);
  }
  void set_border(tk::Border b) override { border_ = b; }
  void set_background(tk::Color c) override { background_ = c; }
  tk::Color background() const override { return background_; }
  void set_image(const std::string& name) override { image_ = name; }
  std::string image() const override { return image_; }

 private:
  tk::Border border_ = tk::Border::flat;
  tk::Color background_{255, 255, 255};
  std::string image_;
};

// Ticks are left out: nothing here lets time pass.
class Timer : public tk::Timer {
 public:
  using tk::Timer::Timer;
  void set_interval(int ms) override { interval_ = ms; }
  int interval() const override { return interval_; }
  void set_enabled(bool enabled) override { enabled_ = enabled; }
  bool enabled() const override { return enabled_; }

 private:
  int interval_ = 0;
  bool enabled_ = false;
};

class Window : public tk::RetainedSurface<tk::Window> {
 public:
  explicit Window(const tk::WindowDesign& design) : design_(design), caption_(design.caption) {}
  template <class C>
  C& add(const std::string& name) {
    // Each control is allocated on its own, so the references handed out stay valid when the
    // vector grows.
    controls_.push_back(std::make_unique<C>(*this, name));
    return static_cast<C&>(*controls_.back());
  }
  tk::Label& add_label(const std::string& name) override { return add<Label>(name); }
  tk::Button& add_button(const std::string& name) override { return add<Button>(name); }
  tk::Picture& add_picture(const std::string& name) override { return add<Picture>(name); }
  tk::Timer& add_timer(const std::string& name) override {
    timers_.push_back(std::make_unique<Timer>(name));
    return *timers_.back();
  }
  std::vector<tk::Control*> controls() const override {
    return tk::pointers<tk::Control>(controls_);
  }
  std::vector<tk::Timer*> timers() const override { return tk::pointers<tk::Timer>(timers_); }
  const tk::WindowDesign& design() const override { return design_; }
  void set_outer_size_twips(int width, int height) override {
    // The conversion asks the current platform for its twips per pixel, so a Stub must exist by
    // now. There is no frame, so the surface takes the whole outer size.
    outer = tk::outer_pixels(tk::platform(), width, height);
    pixels.resize(outer.width, outer.height, 1, design_.background);
  }
  void set_caption(const std::string& text) override { caption_ = text; }
  std::string caption() const override { return caption_; }
  void show(bool, tk::Window*) override {
    shown_ = true;
    // The first visible button, in the order added, takes the focus, unless the focus was set
    // before.
    for (const auto& c : controls_)
      if (dynamic_cast<Button*>(c.get()) && c->visible() && !focus) focus = c.get();
  }
  void hide() override { shown_ = false; }
  bool shown() const override { return shown_; }
  tk::Color background() const override { return design_.background; }
  tk::PixelSize outer;
  // Not owned: points at one of controls_, or is null while nothing has the focus.
  tk::Control* focus = nullptr;

 private:
  tk::WindowDesign design_;
  std::string caption_;
  bool shown_ = false;
  std::vector<std::unique_ptr<tk::Control>> controls_;
  std::vector<std::unique_ptr<tk::Timer>> timers_;
};

template <class Base>
void Control<Base>::set_focus() {
  // Works before the window is shown too; has_focus() stays false until it is.
  owner_.focus = this;
}

template <class Base>
bool Control<Base>::has_focus() const {
  return owner_.focus == this && owner_.shown();
}

// Boxes answer at once (OK, or No); a modal window waits on deferred work.
class Stub : public tk::Platform {
 public:
  Stub() { tk::set_platform(this); }
  ~Stub() override {
    // Reset while this platform is still registered and its queue still exists, so that work
    // deferred on the way out has somewhere to go.
    tk::Lifecycle::reset();
    tk::set_platform(nullptr);
  }
  std::unique_ptr<tk::Window> create_window(const tk::WindowDesign& design) override {
    return std::make_unique<Window>(design);
  }
  int message_box(const std::string&, const std::string&, tk::Buttons b, tk::Window*) override {
    return b == tk::Buttons::ok ? tk::vbOK : tk::vbNo;
  }
  // No input can arrive from outside, so an empty queue ends the wait even if done() is still
  // false.
  void run_modal(tk::Window&, const std::function<bool()>& done) override {
    while (!done() && !deferred_.empty()) pump();
  }
  double twips_per_pixel_x() const override { return 15; }
  double twips_per_pixel_y() const override { return 15; }
  tk::Color system_color(tk::SysColor) const override { return {240, 240, 240}; }
  // A fixed seed, so that a run repeats.
  std::uint64_t clock_seed() override { return 1; }
  void defer(std::function<void()> fn) override { deferred_.push_back(std::move(fn)); }
  void quit() override { ended = true; }

  void pump() {
    // Deferred work runs only outside every dispatch, oldest first; depth is asked again before
    // each piece.
    while (tk::Lifecycle::depth() == 0 && !deferred_.empty()) {
      // Taken off the queue before it is called: it may defer more work or pump again, and must
      // not be found there a second time.
      auto fn = std::move(deferred_.front());
      deferred_.pop_front();
      fn();
    }
  }
  // A key where the window's focus is, as the list in toolkit.h routes it.
  void key(Window& w, std::int16_t code, std::int16_t shift) {
    // A hidden control cannot receive keys, so the window's own handler gets them instead.
    tk::Control* c = w.focus && w.focus->visible() ? w.focus : nullptr;
    tk::KeyDown* handler = &w.on_key_down;
    if (auto* b = dynamic_cast<Button*>(c)) {
      // Return and space click the button. Other keys stop here and do not reach the window's
      // handler.
      if (code == tk::vbKeyReturn || code == tk::vbKeySpace)
        tk::Lifecycle::input(w, [b] { b->on_click(); });
      return pump();
    }
    if (auto* p = dynamic_cast<Picture*>(c)) {
      // Told before the handler runs, with the shift state, since that decides whether the focus
      // mark appears: a key with Alt leaves it hidden.
      p->key_pressed(shift);
      handler = &p->on_key_down;
    }
    tk::Lifecycle::input(w, [&] {
      // A handler nobody assigned is empty, and calling it would throw.
      if (*handler) (*handler)(code, shift);
    });
    // What the handler deferred runs now, after its dispatch is over.
    pump();
  }
  bool ended = false;

 private:
  std::deque<std::function<void()>> deferred_;
};

// ---- what it runs --------------------------------------------------------------

class Probe : public tk::Form {
 public:
  // The Form base is built first, so its window is there for the picture to be added to; Pic
  // refers to a control the window owns.
  Probe() : Form(tk::WindowDesign{}), Pic(window().add_picture("Pic")) {
    Pic.on_key_down = [this](std::int16_t key, std::int16_t) { keys.push_back(key); };
  }
  void Form_Load() override {
    window().set_outer_size_twips(3009, 2256);
    Pic.move(10, 10, 42, 42);
    Pic.set_focus();
    Pic.set_focus_mark({8, 8, 16, 16});
    window().print("hello");
  }
  tk::Picture& Pic;
  std::vector<std::int16_t> keys;
};

TEST(StubBinding, a_form_runs_on_the_rules_the_toolkit_gives_every_binding) {
  // Declared before the form, so the platform is registered when the form is made and outlives it.
  Stub stub;
  tk::Slot<Probe> probe;
  tk::Lifecycle::dispatch(nullptr, [&] { probe.show(); });
  auto& w = static_cast<Window&>(probe->window());
  // At 15 twips a pixel, 3009 / 15 = 200.6 and 2256 / 15 = 150.4, which round to 201 and 150.
  EXPECT_EQ(w.outer, (tk::PixelSize{201, 150}));
  ASSERT_EQ(w.pixels.prints().size(), 1u);
  EXPECT_FALSE(probe->Pic.focus_mark_shown());
  stub.key(w, tk::vbKeyRight, tk::vbAltMask);
  EXPECT_FALSE(probe->Pic.focus_mark_shown()) << "a key on its way to a mnemonic";
  stub.key(w, tk::vbKeyRight, 0);
  EXPECT_TRUE(probe->Pic.focus_mark_shown());
  // Both presses reached the handler: Alt held back the focus mark, not the key.
  EXPECT_EQ(probe->keys, (std::vector<std::int16_t>{tk::vbKeyRight, tk::vbKeyRight}));
  tk::Lifecycle::close_box(w);
  // The end of the program may wait in the queue, so the queue is run before the flag is looked
  // at.
  stub.pump();
  EXPECT_TRUE(stub.ended);
}

}  // namespace
