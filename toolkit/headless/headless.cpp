/*
 * Keeps the game's windows, controls and timers in memory, with a virtual clock and callbacks in
 * place of a person. Simulated input is dropped if its target is not shown; otherwise event()
 * hands it to tk::Lifecycle, and deferred work runs afterwards once no handler is active. Timers
 * and windows register with the Headless object by raw pointer and leave its lists in their
 * destructors, so it must outlive them. advance() picks due timers from that list, while
 * message_box() and run_modal() call back into the player, whose acts can in turn start further
 * events, so all of this must stand being nested.
 */
#include "toolkit/headless/headless.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "toolkit/binding_rules.h"
#include "toolkit/form.h"
#include "toolkit/raster.h"

namespace headless {
namespace {

// Set by the newest Headless and cleared by its destructor; not owned.
Headless* installed = nullptr;

// Being noreturn, it can end a function that must return a value, as in window_of().
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "headless binding: %s\n", what.c_str());
  std::abort();
}

}  // namespace

// ---- controls ----------------------------------------------------------------

const Retained& retained(const tk::Surface& s) {
  const auto* r = dynamic_cast<const tk::HasRetained*>(&s);
  if (!r) fail("retained(): not a headless surface");
  return r->pixels;
}

class Window;

// State shared by the three control kinds. Members that look inside Window are defined below it,
// since Window is only declared at this point.
template <class Base>
class HControl : public Base {
 public:
  HControl(Window& owner, const std::string& name) : Base(name), owner_(owner) {}
  // Goes through the four-argument move, so that resized() runs here too.
  void move(int left, int top) override { move(left, top, rect_.width, rect_.height); }
  void move(int left, int top, int width, int height) override {
    rect_ = {left, top, width, height};
    resized();
  }
  tk::Rect geometry() const override { return rect_; }
  void set_visible(bool v) override { visible_ = v; }
  bool visible() const override { return visible_; }
  void set_focus() override;
  bool has_focus() const override;
  Window& owner() const { return owner_; }

 protected:
  virtual void resized() {}
  void accessible_changed(int part, tk::Told what) override;
  Window& owner_;
  tk::Rect rect_;
  bool visible_ = true;
};

class HLabel : public HControl<tk::Label> {
 public:
  using HControl::HControl;
  void set_caption(const std::string& t) override { caption_ = t; }
  std::string caption() const override { return caption_; }
  void set_fore_color(tk::Color c) override { fore_ = c; }
  tk::Color fore_color() const override { return fore_; }
  void set_font(const tk::Font& f) override { font_ = f; }
  tk::Font font() const override { return font_; }
  void set_boxed(bool b) override { boxed_ = b; }

 private:
  std::string caption_;
  tk::Color fore_;
  tk::Font font_;
  bool boxed_ = false;
};

class HButton : public HControl<tk::Button> {
 public:
  using HControl::HControl;
  // As on the Qt binding: a button shown where nothing has the focus takes it.
  void set_visible(bool v) override;
  void set_caption(const std::string& t) override { caption_ = t; }
  std::string caption() const override { return caption_; }
  void set_font(const tk::Font& f) override { font_ = f; }
  tk::Font font() const override { return font_; }

 private:
  std::string caption_;
  tk::Font font_;
};

class HPicture : public HControl<tk::RetainedSurface<tk::Picture>> {
 public:
  HPicture(Window& owner, const std::string& name);
  using tk::Picture::key_pressed;
  using tk::Picture::mouse_pressed;
  // The border takes its width from the drawing area, so the image has to be sized again.
  void set_border(tk::Border b) override {
    border_ = b;
    resized();
  }
  void set_background(tk::Color c) override { background_ = c; }
  tk::Color background() const override { return background_; }
  void set_image(const std::string& name) override { image_name_ = name; }
  std::string image() const override { return image_name_; }

 protected:
  void resized() override;

 private:
  tk::Border border_ = tk::Border::flat;
  tk::Color background_{255, 255, 255};
  std::string image_name_;
};

// What advance() needs to know of a timer. `due` is an absolute time on the virtual clock, not a
// remaining delay.
struct Headless::TimerEntry {
  tk::Timer* timer = nullptr;
  tk::Window* window = nullptr;
  std::int64_t due = 0;
};

class HTimer : public tk::Timer, public Headless::TimerEntry {
 public:
  HTimer(Headless& h, tk::Window& w, const std::string& name) : tk::Timer(name), h_(h) {
    timer = this;
    window = &w;
    h_.add_timer(this);
  }
  // The binding holds a bare pointer to this entry, which advance() would otherwise still follow.
  ~HTimer() override { h_.remove_timer(this); }
  void set_interval(int ms) override {
    interval_ = ms;
    due = h_.now() + ms;  // a new interval starts now, as on a running timer
  }
  int interval() const override { return interval_; }
  void set_enabled(bool e) override {
    // Only the change from disabled to enabled starts a fresh interval; enabling a running timer
    // leaves its next tick where it was.
    if (e && !enabled_) due = h_.now() + interval_;
    enabled_ = e;
  }
  bool enabled() const override { return enabled_; }

 private:
  Headless& h_;
  int interval_ = 0;
  bool enabled_ = false;
};

class Window : public tk::RetainedSurface<tk::Window> {
 public:
  Window(Headless& h, const tk::WindowDesign& design)
      : h_(h), design_(design), caption_(design.caption) {
    set_font(design.font);
    h_.add_window(this);
  }
  ~Window() override { h_.remove_window(this); }

  template <class C>
  C& add(std::vector<std::unique_ptr<tk::Control>>& list, const std::string& name) {
    auto c = std::make_unique<C>(*this, name);
    C& ref = *c;
    list.push_back(std::move(c));
    return ref;
  }
  tk::Label& add_label(const std::string& name) override { return add<HLabel>(controls_, name); }
  tk::Button& add_button(const std::string& name) override { return add<HButton>(controls_, name); }
  tk::Picture& add_picture(const std::string& name) override {
    return add<HPicture>(controls_, name);
  }
  tk::Timer& add_timer(const std::string& name) override {
    timers_.push_back(std::make_unique<HTimer>(h_, *this, name));
    return *timers_.back();
  }
  std::vector<tk::Control*> controls() const override {
    return tk::pointers<tk::Control>(controls_);
  }
  std::vector<tk::Timer*> timers() const override { return tk::pointers<tk::Timer>(timers_); }
  const tk::WindowDesign& design() const override { return design_; }
  void set_outer_size_twips(int w, int h) override {
    const tk::PixelSize outer = tk::outer_pixels(h_, w, h);
    outer_.width = outer.width;
    outer_.height = outer.height;
    // The image follows the outer size, because a window has no frame here.
    pixels.resize(outer_.width, outer_.height, h_.device_pixel_ratio(), design_.background);
  }
  void set_caption(const std::string& t) override { caption_ = t; }
  std::string caption() const override { return caption_; }
  void show(bool modal, tk::Window* owner) override {
    // Owner and modality are settled by the show that brings the window up. Showing it again while
    // it is up changes neither; after a hide() the next show sets them anew.
    if (!shown_) owner_ = owner, modal_ = modal;
    shown_ = true;
    // As a window system activates a window: its first button takes the focus.
    if (!focus)
      for (const auto& c : controls_)
        if (auto* b = dynamic_cast<tk::Button*>(c.get()); b && b->visible()) {
          focus = b;
          break;
        }
  }
  void hide() override { shown_ = false; }
  bool shown() const override { return shown_; }
  tk::Color background() const override { return design_.background; }

  Headless& binding() const { return h_; }
  tk::Control* focus = nullptr;
  tk::Rect outer() const { return outer_; }
  tk::Window* owner() const { return owner_; }
  bool modal() const { return modal_; }

 protected:
  // A reader hears nothing of a window that is not on screen.
  void announced(const std::string& words) override {
    if (shown_) h_.tell({accessible_name(), -1, tk::Told::announcement, words});
  }

 private:
  Headless& h_;
  tk::WindowDesign design_;
  std::string caption_;
  tk::Rect outer_;
  bool shown_ = false, modal_ = false;
  tk::Window* owner_ = nullptr;
  std::vector<std::unique_ptr<tk::Control>> controls_;
  // Destroyed with the window, and each timer then takes itself off the binding's list.
  std::vector<std::unique_ptr<tk::Timer>> timers_;
};

HPicture::HPicture(Window& owner, const std::string& name) : HControl(owner, name) {}

template <class Base>
void HControl<Base>::set_focus() {
  owner_.focus = this;
}

template <class Base>
bool HControl<Base>::has_focus() const {
  // A hidden window remembers its focus, but its control does not report having it.
  return owner_.focus == this && owner_.shown();
}

template <class Base>
void HControl<Base>::accessible_changed(int part, tk::Told what) {
  owner_.binding().tell({this->name(), part, what, {}});
}

void HButton::set_visible(bool v) {
  HControl::set_visible(v);
  // A focus held by a hidden control still counts as taken, so this button does not replace it.
  if (v && !owner_.focus) owner_.focus = this;
}

void HPicture::resized() {
  // The border lies on both sides: an area 100 pixels wide with a border of 2 gets an image 96
  // wide.
  const int b = tk::border_width(border_);
  pixels.resize(rect_.width - 2 * b, rect_.height - 2 * b, owner_.binding().device_pixel_ratio(),
                background_);
}

// ---- Headless ----------------------------------------------------------------

Headless::Headless(std::uint64_t clock_start) : clock_start_(clock_start) {
  installed = this;
  tk::set_platform(this);
}

Headless::~Headless() {
  // Must come first: destroying the forms destroys their windows and timers, which still call back
  // into this object to leave its lists.
  tk::Lifecycle::reset();
  if (installed == this) installed = nullptr;
  tk::set_platform(nullptr);
}

Headless& binding() {
  if (!installed) fail("no headless binding installed");
  return *installed;
}

std::unique_ptr<tk::Window> Headless::create_window(const tk::WindowDesign& design) {
  return std::make_unique<Window>(*this, design);
}

tk::Color Headless::system_color(tk::SysColor which) const {
  return which == tk::SysColor::window ? tk::Color{255, 255, 255} : tk::Color{240, 240, 240};
}

void Headless::forget_logs() {
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<BoxRecord>().swap(boxes_);
  std::vector<ToldRecord>().swap(told_);
}

void Headless::remove_timer(TimerEntry* t) { std::erase(timers_, t); }
void Headless::remove_window(Window* w) { std::erase(windows_, w); }

std::vector<tk::Window*> Headless::windows() const { return {windows_.begin(), windows_.end()}; }

std::vector<tk::Window*> Headless::shown_windows() const {
  std::vector<tk::Window*> v;
  for (Window* w : windows_)
    if (w->shown()) v.push_back(w);
  return v;
}

// The static_cast is unchecked here and in the two functions below, so `w` must come from
// create_window().
tk::Rect Headless::outer(const tk::Window& w) { return static_cast<const Window&>(w).outer(); }
tk::Window* Headless::owner_of(const tk::Window& w) {
  return static_cast<const Window&>(w).owner();
}
bool Headless::modal(const tk::Window& w) { return static_cast<const Window&>(w).modal(); }

// Runs deferred work first in, first out, and only outside handlers. The depth is tested again
// before each item.
void Headless::pump() {
  while (tk::Lifecycle::depth() == 0 && !deferred_.empty()) {
    // Taken off the queue before it is called, because the call may defer more work, which can
    // move the vector's storage, or may pump again and would otherwise run the same item twice.
    auto fn = std::move(deferred_.front());
    deferred_.erase(deferred_.begin());
    fn();
  }
}

// The common path for input and ticks. When nested in a running handler, the pump does nothing and
// the deferred work waits for a later one at depth zero.
void Headless::event(const std::function<void()>& fn) {
  ++events_;
  fn();
  pump();
}

// Fires due ticks in time order, setting the clock to each. With timers of 100 and 250 ms both
// started at 0, advance(300) ticks at 100, 200, 250 and 300 and leaves the clock at 300. A
// negative `ms` counts as zero, which still delivers whatever is already due.
void Headless::advance(std::int64_t ms) {
  const std::int64_t until = now_ + std::max<std::int64_t>(0, ms);
  ++events_;
  pump();
  for (;;) {
    // Searched afresh each round, since a handler may add, destroy, stop or retime timers. On
    // equal due times the one registered first wins. An interval of zero or less never fires,
    // which also keeps this loop from repeating one moment forever.
    TimerEntry* next = nullptr;
    for (TimerEntry* t : timers_)
      if (t->timer->enabled() && t->timer->interval() > 0 && t->due <= until &&
          (!next || t->due < next->due))
        next = t;
    if (!next) break;
    // After a stall or a nested advance() the clock may be past the due time, and it must not run
    // backwards: a tick due at 100 with the clock at 170 is delivered at 170.
    now_ = std::max(now_, next->due);
    // Moved on before the tick, because the handler may destroy the timer, set a new interval, or
    // advance the clock itself and meet the same tick again. It counts from the old due time, so
    // there is no drift, and ticks that fell due during a stall are all offered to the lifecycle
    // one after another.
    next->due += next->timer->interval();
    tk::Timer& timer = *next->timer;
    tk::Window& window = *next->window;
    event([&] { tk::Lifecycle::tick(timer, window); });
  }
  // A nested advance() may already have gone beyond `until`.
  now_ = std::max(now_, until);
}

bool Headless::advance_until(const std::function<bool()>& pred, std::int64_t max_ms) {
  const std::int64_t until = now_ + max_ms;
  // The predicate is tested before any time passes and once more at the limit, so a condition that
  // comes true in the last millisecond still counts. With `max_ms` zero it is tested just once.
  while (!pred()) {
    if (now_ >= until) return false;
    advance(1);
  }
  return true;
}

int Headless::message_box(const std::string& text, const std::string& title, tk::Buttons buttons,
                          tk::Window* owner) {
  // The time is that of opening, before the player may let the clock run on.
  BoxRecord r{text, title, buttons, owner ? owner->caption() : "", now_};
  if (!on_box) fail("message box with no player to answer it: " + text);
  ++events_;
  const int answer = on_box(r);
  // An OK box accepts only vbOK; any other accepts only yes or no. A wrong answer aborts instead
  // of reaching the game.
  const bool valid =
      buttons == tk::Buttons::ok ? answer == tk::vbOK : answer == tk::vbYes || answer == tk::vbNo;
  if (!valid) fail("player gave answer " + std::to_string(answer) + " to box: " + text);
  r.answer = answer;
  // Logged once answered, so a box opened and answered while this one waits stands before it in
  // the log.
  append(boxes_, std::move(r));
  return answer;
}

void Headless::run_modal(tk::Window& window, const std::function<bool()>& done) {
  // Input the lifecycle ignored (a click on a blocked window) is no progress;
  // a player that makes none for this many acts in a row would loop forever.
  constexpr int patience = 1000;
  for (int idle = 0; !done();) {
    if (!on_modal) fail("modal window \"" + window.caption() + "\" with no player to act on it");
    // Progress means that a handler ran or the clock moved; either one resets the idle count, so a
    // player that merely waits is not stopped.
    const auto before = std::make_pair(tk::Lifecycle::dispatched(), now_);
    on_modal(window);
    if (std::make_pair(tk::Lifecycle::dispatched(), now_) != before)
      idle = 0;
    else if (!done() && ++idle == patience)
      fail("player made no progress on modal window \"" + window.caption() + "\" in " +
           std::to_string(patience) + " acts: none of its input was taken and no time passed");
  }
}

namespace {
// Tests only that the window is shown. Blocking by a modal window is left to Lifecycle.
bool can_take_input(const tk::Window& w) { return w.shown(); }
tk::Window& window_of(const tk::Control& c);
}  // namespace

void Headless::click(tk::Button& b) {
  tk::Window& w = window_of(b);
  if (!b.visible() || !can_take_input(w)) return;
  event([&] {
    // The callback is tested inside the handler, so a click on a button without one is still
    // delivered as an event.
    tk::Lifecycle::input(w, [&b] {
      if (b.on_click) b.on_click();
    });
  });
}

void Headless::click(tk::Label& l) {
  tk::Window& w = window_of(l);
  if (!l.visible() || !can_take_input(w)) return;
  event([&] {
    tk::Lifecycle::input(w, [&l] {
      if (l.on_click) l.on_click();
    });
  });
}

void Headless::click(tk::Window& w) {
  if (!can_take_input(w)) return;
  event([&] {
    tk::Lifecycle::input(w, [&w] {
      if (w.on_click) w.on_click();
    });
  });
}

// Controls created later lie on top, hence the reverse walk. Hidden ones let the click through.
// The right and bottom edges are exclusive: left 10 with width 20 covers 10 to 29.
void Headless::click_at(tk::Window& w, int x, int y) {
  auto controls = w.controls();
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    tk::Control* c = *it;
    const tk::Rect r = c->geometry();
    if (!c->visible() || x < r.left || y < r.top || x >= r.left + r.width || y >= r.top + r.height)
      continue;
    if (auto* b = dynamic_cast<tk::Button*>(c)) return click(*b);
    if (auto* l = dynamic_cast<tk::Label*>(c)) return click(*l);
    if (auto* p = dynamic_cast<tk::Picture*>(c)) {
      // Both borders together; half of it is the offset of the drawing area. With left 10, width
      // 100 and drawing width 96, a click at x = 15 arrives as 15 - 10 - 2 = 3. A click on the
      // left border gives a negative coordinate.
      const int bw = r.width - p->draw_width();
      return mouse_down(*p, static_cast<float>(x - r.left - bw / 2),
                        static_cast<float>(y - r.top - bw / 2));
    }
  }
  click(w);
}

void Headless::mouse_down(tk::Picture& p, float x, float y, std::int16_t button,
                          std::int16_t shift) {
  tk::Window& w = window_of(p);
  if (!p.visible() || !can_take_input(w)) return;
  // The cast is sound because window_of() aborts for any picture that is not an HPicture.
  static_cast<HPicture&>(p).mouse_pressed();
  event([&] {
    tk::Lifecycle::input(w, [&] {
      if (p.on_mouse_down) p.on_mouse_down(button, shift, x, y);
    });
  });
}

void Headless::close_box(tk::Window& w) {
  if (!can_take_input(w)) return;
  event([&] { tk::Lifecycle::close_box(w); });
}

// Case does not matter: 'x' and 'X' both press "E&xit". The first visible match in creation order
// is pressed, and without a match nothing happens. Only the first '&' of a caption is looked at,
// and one at its very end marks no letter.
void Headless::alt_key(tk::Window& w, char letter) {
  const char want = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  for (tk::Control* c : w.controls()) {
    auto* b = dynamic_cast<tk::Button*>(c);
    if (!b || !b->visible()) continue;
    const std::string cap = b->caption();
    const auto amp = cap.find('&');
    if (amp != std::string::npos && amp + 1 < cap.size() &&
        std::tolower(static_cast<unsigned char>(cap[amp + 1])) == want)
      return click(*b);
  }
}

tk::Control* Headless::focused(const tk::Window& w) {
  tk::Control* c = static_cast<const Window&>(w).focus;
  // A hidden control keeps the window's focus pointer but receives no keys; once visible again it
  // has the focus as before.
  return c && c->visible() ? c : nullptr;
}

void Headless::key_down(tk::Window& w, std::int16_t key, std::int16_t shift) {
  if (!can_take_input(w)) return;
  tk::Control* c = focused(w);
  if (auto* p = dynamic_cast<HPicture*>(c)) p->key_pressed(shift);
  // A focused button takes every key: those other than Return and Space end here and do not reach
  // the window's handler.
  if (auto* b = dynamic_cast<tk::Button*>(c)) {
    if (key == tk::vbKeyReturn || key == tk::vbKeySpace) click(*b);
    return;
  }
  // The window's handler serves when nothing, or a label, has the focus. A focused picture
  // replaces it even if its own handler is empty, in which case the key has no effect.
  tk::KeyDown* handler = &w.on_key_down;
  if (auto* p = dynamic_cast<tk::Picture*>(c)) handler = &p->on_key_down;
  event([&] {
    tk::Lifecycle::input(w, [&] {
      if (*handler) (*handler)(key, shift);
    });
  });
}

namespace {
// Each HControl instantiation is a separate type with no shared base that knows the owner, so the
// concrete kinds are tried in turn. A new kind of control has to be added here.
tk::Window& window_of(const tk::Control& c) {
  if (auto* l = dynamic_cast<const HLabel*>(&c)) return l->owner();
  if (auto* b = dynamic_cast<const HButton*>(&c)) return b->owner();
  if (auto* p = dynamic_cast<const HPicture*>(&c)) return p->owner();
  fail("control " + c.name() + " is not a headless control");
}
}  // namespace

}  // namespace headless
