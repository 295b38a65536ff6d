// The headless binding, for tests: a virtual clock that jumps to the next due
// timer, a pixel image per drawing surface (printed text kept as records, not
// rasterised), and a scripted player that answers message boxes and acts on
// modal windows. It has no fonts, no screen and no real time. Deterministic
// for a given clock start. Anything the game should never ask of it aborts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/retained.h"
#include "toolkit/toolkit.h"

namespace headless {

// The retained image lives in the toolkit, for every binding to draw into.
using tk::PrintRecord;
using tk::Retained;

// The retained image behind a picture area or a window.
const Retained& retained(const tk::Surface& s);

struct BoxRecord {
  std::string text;
  std::string title;
  tk::Buttons buttons;
  std::string owner;  // caption of the owner window, "" for none
  std::int64_t at_ms;
  int answer = 0;
};

// A screen reader's event: what was told of which part of which control,
// or the words announced in a window (control: the window's reader name).
struct ToldRecord {
  std::string control;
  int part = -1;
  tk::Told what;
  std::string words;  // an announcement's
};

class Window;

class Headless : public tk::Platform {
 public:
  explicit Headless(std::uint64_t clock_start = 0);
  ~Headless() override;

  // Settings, before the forms load.
  void set_twips_per_pixel(double x, double y) { tpp_x_ = x, tpp_y_ = y; }
  void set_device_pixel_ratio(double r) { ratio_ = r; }
  double device_pixel_ratio() const { return ratio_; }

  // The virtual clock. advance() fires every tick due up to now + ms, in order;
  // it may be called from inside the player (time passes while a box waits).
  std::int64_t now() const { return now_; }
  void advance(std::int64_t ms);
  // Time spent inside a handler that does not return to the event loop: the
  // clock moves on and nothing runs, as a busy handler blocks a real loop.
  void stall(std::int64_t ms) { now_ += std::max<std::int64_t>(0, ms); }
  // Runs until pred() holds, at most max_ms of virtual time; says whether it held.
  bool advance_until(const std::function<bool()>& pred, std::int64_t max_ms);

  // The scripted player, consulted from inside modal loops.
  std::function<int(const BoxRecord&)> on_box;
  // Called again and again while a modal window is up; each call must act
  // (click, close) or let time pass.
  std::function<void(tk::Window&)> on_modal;

  // Input as a player gives it: ignored where a real one would not arrive
  // (hidden control, window not shown, blocked by a modal one).
  void click(tk::Button& b);
  void click(tk::Label& l);
  void click(tk::Window& w);                   // on its background
  void click_at(tk::Window& w, int x, int y);  // whatever lies there, topmost first
  void mouse_down(tk::Picture& p, float x, float y, std::int16_t button = 1,
                  std::int16_t shift = 0);
  void close_box(tk::Window& w);
  void alt_key(tk::Window& w, char letter);  // presses the button with that mnemonic
  // A key where the window's focus is: a picture area's key-down, Return or
  // Space on a button presses it, and with no control focused the window's.
  void key_down(tk::Window& w, std::int16_t key, std::int16_t shift = 0);
  static tk::Control* focused(const tk::Window& w);

  // What has happened. The logs of boxes and of what readers were told keep
  // the last log_kept records at least: a long random play would grow them
  // without end.
  static constexpr std::size_t log_kept = 1024;
  bool ended() const { return ended_; }
  const std::vector<BoxRecord>& boxes() const { return boxes_; }
  void forget_logs();                        // for counting memory with no log in it
  std::vector<tk::Window*> windows() const;  // live ones, in creation order
  std::vector<tk::Window*> shown_windows() const;
  // Outer size in pixels, as last set; client area equals it (no frame here).
  static tk::Rect outer(const tk::Window& w);
  static tk::Window* owner_of(const tk::Window& w);
  static bool modal(const tk::Window& w);
  static std::string image_of(const tk::Picture& p) { return p.image(); }

  // tk::Platform
  std::unique_ptr<tk::Window> create_window(const tk::WindowDesign& design) override;
  int message_box(const std::string& text, const std::string& title, tk::Buttons buttons,
                  tk::Window* owner) override;
  void run_modal(tk::Window& window, const std::function<bool()>& done) override;
  double twips_per_pixel_x() const override { return tpp_x_; }
  double twips_per_pixel_y() const override { return tpp_y_; }
  tk::Color system_color(tk::SysColor which) const override;
  std::uint64_t clock_seed() override { return clock_start_ + static_cast<std::uint64_t>(now_); }
  void defer(std::function<void()> fn) override { deferred_.push_back(std::move(fn)); }
  void quit() override { ended_ = true; }

  // Internal: timers and windows register here.
  struct TimerEntry;
  void add_timer(TimerEntry* t) { timers_.push_back(t); }
  void remove_timer(TimerEntry* t);
  void add_window(Window* w) { windows_.push_back(w); }
  void remove_window(Window* w);
  std::uint64_t events() const { return events_; }
  void tell(ToldRecord r) { append(told_, std::move(r)); }
  const std::vector<ToldRecord>& told() const { return told_; }

 private:
  void pump();  // runs deferred work once no handler is running
  // Keeps between log_kept and twice that many records: the older half goes
  // at once, so that a record costs no more than a push on average.
  template <class T>
  static void append(std::vector<T>& records, T r) {
    if (records.size() == 2 * log_kept) records.erase(records.begin(), records.begin() + log_kept);
    records.push_back(std::move(r));
  }
  void event(const std::function<void()>& fn);

  std::uint64_t clock_start_;
  std::int64_t now_ = 0;
  std::uint64_t events_ = 0;
  double tpp_x_ = 15, tpp_y_ = 15, ratio_ = 1;
  bool ended_ = false;
  std::vector<BoxRecord> boxes_;
  std::vector<std::function<void()>> deferred_;
  std::vector<TimerEntry*> timers_;
  std::vector<Window*> windows_;
  std::vector<ToldRecord> told_;
};

// The binding currently installed (tests install one per case).
Headless& binding();

}  // namespace headless
