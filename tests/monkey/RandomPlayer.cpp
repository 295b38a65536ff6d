/*
 * Plays one run by drawing events from a seeded generator. play() starts the forms, then repeats
 * random_action() until the program ends, or until the cap or the stop callback makes it wind down
 * and only close windows. Clicks, presses, keys, closes and waits go through event(), which logs
 * the event, informs the watch, acts on the headless binding and then checks the rules; a broken
 * rule ends in die(). Boxes and modal windows opened along the way call back into answer() and
 * act_on_modal(), which can start further events inside the first. A replay depends on the random
 * draws coming in the same order.
 */
#include "tests/monkey/RandomPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "app/Module1.h"
#include "app/forms.h"
#include "board/Form1.h"
#include "payout/Form2.h"
#include "story/Form3.h"
#include "story/Form4.h"
#include "tests/support/headless_player.h"
#include "toolkit/form.h"

namespace {

std::uint64_t mix(std::uint64_t x) {  // splitmix64
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Two decimals are for reading only: a coordinate of -0.001 is logged as -0.00, so exact values
// come back through a replay, not from the log.
std::string fmt(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

std::string answer_name(int a) { return a == tk::vbYes ? "Yes" : a == tk::vbNo ? "No" : "OK"; }

// Text without a carriage return comes back whole, because find() then yields npos and substr()
// takes everything.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\r')); }

constexpr std::size_t kLogShown = 200;

}  // namespace

// The run number is mixed before it meets the seed, since a plain xor would give seed 1, run 2 the
// same start as seed 2, run 1 (both 3). The binding is seeded by the first draw, so rng_ must stay
// declared before h_, and h_ before watch_, which is built on it.
RandomPlayer::RandomPlayer(std::uint64_t seed, int run, std::uint64_t cap, bool verbose)
    : seed_(seed),
      run_(run),
      cap_(cap),
      verbose_(verbose),
      rng_(mix(seed ^ mix(static_cast<std::uint64_t>(run)))),
      h_(rng_() % 1'000'000'000),
      watch_(h_) {
  static constexpr double smart[] = {0, 0.2, 0.6, 0.9};
  static constexpr double close[] = {0.02, 0.2, 2};
  static constexpr double long_waits[] = {0.5, 3, 10};
  static constexpr double noise[] = {1, 0.3, 0.03};
  // A braced list is evaluated left to right, so these draws have a fixed order; reordering the
  // fields changes every later choice of a run.
  style_ = {smart[below(4)], close[below(3)], long_waits[below(3)], uniform(0.05, 0.3),
            noise[below(3)]};
  // Both callbacks hold this, so the object must stay where it was built.
  h_.on_box = [this](const headless::BoxRecord& box) { return answer(box); };
  h_.on_modal = [this](tk::Window& w) { act_on_modal(w); };
}

void RandomPlayer::play(const std::function<bool()>& stop) {
  const auto f = [](double v) { return fmt(static_cast<float>(v)); };
  log_.push_back("start: smart " + f(style_.smart) + ", noise " + f(style_.noise) + ", close " +
                 f(style_.close) + ", long waits " + f(style_.long_waits) + ", yes " +
                 f(style_.yes));
  if (verbose_) std::printf("%s\n", log_.back().c_str());
  forms::start();
  verify();
  for (int closing = 0; !h_.ended();) {
    // The cap is tested only between top-level events, so nested ones can overshoot it. With a cap
    // of 5000, an event that starts at 4998 and ends at 5003 leaves cap_ at 5003, and a replay
    // with that cap turns to winding down at the same point.
    if (!winding_down_ && (events_ >= cap_ || stop())) {
      winding_down_ = true;
      cap_ = events_;  // where a replay must wind down too
    }
    if (!winding_down_) {
      random_action();
      continue;
    }
    // Closing the title window or the board, whichever is up, ends the program.
    if (++closing > 10) die("the program does not end when its windows are closed");
    const auto shown = h_.shown_windows();
    if (shown.empty()) die("the program is running with no window shown");
    close_box(*shown[static_cast<std::size_t>(below(static_cast<int>(shown.size())))]);
  }
  // Nothing happens once the program is over.
  wait(duration(true));
  if (tk::Lifecycle::loaded_count() != 0) die("a form was loaded after the program ended");
}

// ---- the binding's callbacks ----

int RandomPlayer::answer(const headless::BoxRecord& box) {
  // Called by the binding while the event that opened the box is still under way. The watch hears
  // of the box before the rules are checked, so the check already takes it into account.
  if (h_.ended()) die("a box opened after the program ended: " + first_line(box.text));
  ++boxes_;
  watch_.box_shown(box);
  verify();
  ++nesting_;
  // Up to three events happen behind the open box, each with a 40% chance of following, so 60% of
  // boxes get none. They may open boxes of their own and re-enter this method.
  if (!winding_down_)
    for (int i = 0; i < 3 && chance(0.4); ++i) random_action();
  // While winding down, a box with a choice gets No, and no random number is drawn for it.
  const int a = box.buttons == tk::Buttons::ok         ? tk::vbOK
                : !winding_down_ && chance(style_.yes) ? tk::vbYes
                                                       : tk::vbNo;
  // An answer is an event too, but is numbered here because it bypasses event(). Its number
  // follows those of the events made behind the box.
  ++events_;
  log_.push_back(std::string(static_cast<std::size_t>(nesting_) * 2, ' ') + "#" +
                 std::to_string(events_) + " answer " + answer_name(a) + " to \"" + box.title +
                 "\" box: " + first_line(box.text));
  if (verbose_) std::printf("%s\n", log_.back().c_str());
  --nesting_;
  return a;
}

void RandomPlayer::act_on_modal(tk::Window& w) {
  verify();
  // If neither the event count nor the clock has moved after the action, a wait of at least 1 ms
  // is added, so the modal loop cannot spin at one moment in time.
  const auto before = std::make_pair(h_.events(), h_.now());
  ++nesting_;
  // The chance of trying to close grows by 0.1 a call: 0.25, 0.35, up to 0.95 on the eighth, and
  // past 1 on the ninth. Any attempt resets it, even one that leaves the window open.
  if (winding_down_ || chance(0.25 + 0.1 * modal_patience_)) {
    modal_patience_ = 0;
    close_modal(w);
  } else {
    ++modal_patience_;
    random_action();
    // Whatever it did may have been ignored; time passing still moves on.
    if (std::make_pair(h_.events(), h_.now()) == before) wait(duration(false) + 1);
  }
  --nesting_;
}

void RandomPlayer::close_modal(tk::Window& w) {
  const Form2* results = forms::form2().get();
  tk::Button* cmd = support::ending_button(w);
  if (!cmd) die("a modal window that is neither the results window nor a scene");
  const tk::Rect r = cmd->geometry();
  // Case 4, the Alt key, can come up only while Form2 is loaded. The close box then has two
  // chances in five, otherwise two in four.
  switch (below(results ? 5 : 4)) {
    case 0:
    case 1:
      return close_box(w);
    case 2:
      return click_at(w, r.left + below(r.width), r.top + below(r.height));
    case 4:
      return alt_key(w, Module1::jobs_done == Module1::last_job ? 's' : 'n');
    default:
      return click(*cmd);
  }
}

// ---- choosing ----

void RandomPlayer::random_action() {
  // Inside a box or modal window the style's noise and close weights give way to 1, and proper
  // moves are ruled out. At the top level, smart 0.9 gives weight 54, while noise 0.03, long waits
  // 3 and close 0.2 leave about 2.2 for the rest, so some 96% of choices are proper moves.
  const bool top = nesting_ == 0;
  const double n = top ? style_.noise : 1;
  const double weights[] = {
      25 * n,                       // 0 press a picture area
      8 * n,                        // 1 click a button
      4 * n,                        // 2 click a label
      4 * n,                        // 3 click a window's background
      8 * n,                        // 4 click somewhere in a window
      4 * n,                        // 5 Alt and a letter
      12 * n,                       // 6 a short wait
      style_.long_waits * n,        // 7 a long wait
      top ? style_.close : 1,       // 8 a close box
      top ? style_.smart * 60 : 0,  // 9 a proper move
  };
  // The weights need not add up to 1, but their positions must match the case numbers below.
  std::discrete_distribution<int> kind(std::begin(weights), std::end(weights));
  const auto windows = h_.windows();
  const auto any_window = [&]() -> tk::Window& {
    return *windows[static_cast<std::size_t>(below(static_cast<int>(windows.size())))];
  };
  // A case that finds no target breaks out to the short wait at the end, as does case 6, so each
  // call produces at least one event.
  switch (kind(rng_)) {
    case 0: {
      const auto pictures = all_controls<tk::Picture>();
      if (pictures.empty()) break;
      tk::Picture& p =
          *pictures[static_cast<std::size_t>(below(static_cast<int>(pictures.size())))];
      return press(p, coord(p.draw_width()), coord(p.draw_height()));
    }
    case 1: {
      const auto buttons = all_controls<tk::Button>();
      if (buttons.empty()) break;
      return click(*buttons[static_cast<std::size_t>(below(static_cast<int>(buttons.size())))]);
    }
    case 2: {
      const auto labels = all_controls<tk::Label>();
      if (labels.empty()) break;
      return click(*labels[static_cast<std::size_t>(below(static_cast<int>(labels.size())))]);
    }
    case 3:
      if (windows.empty()) break;
      return click(any_window());
    case 4: {
      if (windows.empty()) break;
      tk::Window& w = any_window();
      const tk::Rect outer = headless::Headless::outer(w);
      // Reaches five pixels past every edge: a width of 200 gives x from -5 to 204, where the
      // window itself covers 0 to 199.
      return click_at(w, below(outer.width + 10) - 5, below(outer.height + 10) - 5);
    }
    case 5: {
      if (windows.empty()) break;
      static constexpr char letters[] = "mcnsyx";
      // Six leaves out the string's terminating zero.
      return alt_key(any_window(), letters[below(6)]);
    }
    case 7:
      return wait(duration(true));
    case 8:
      if (windows.empty()) break;
      return close_box(any_window());
    case 9:
      return smart_action();
    default:
      break;
  }
  wait(duration(false));
}

// What a player who knows the game would do next.
void RandomPlayer::smart_action() {
  // Chooses by the loaded form and the board's phase. Each call makes one small step, so other
  // events can fall between the steps of a job.
  if (Form3* t = forms::form3().get()) return chance(0.5) ? click(t->Label1) : click(t->window());
  Form1* b = forms::form1().get();
  if (!b) return wait(duration(false));
  if (b->phase == "memorize") return chance(0.3) ? click(b->Cmd) : wait(below(1500));
  if (b->phase != "answer") return wait(below(2500));
  // Targets are digit characters while painted panels are numbers, so a target of '4' matches a
  // painted 4 only after '0' is subtracted.
  std::vector<int> wrong;
  for (int i = 0; i < 25; ++i)
    if (b->painted[static_cast<std::size_t>(i)] != b->target[static_cast<std::size_t>(i)] - '0')
      wrong.push_back(i);
  // In 2% of cases the player goes ahead with panels still wrong.
  if (wrong.empty() || chance(0.02)) return chance(0.8) ? click(b->Cmd) : alt_key(b->window(), 'c');
  paint_right(wrong[static_cast<std::size_t>(below(static_cast<int>(wrong.size())))]);
}

// Palette entries lie 24 pixels apart and panels 32 apart, five to a row. Colour 4 on panel 13
// means a palette x of 96 to 119.4, then column 3, row 2: x 96 to 127.4, y 64 to 95.4. The palette
// press is skipped if the colour is already chosen.
void RandomPlayer::paint_right(int panel) {
  Form1* b = forms::form1().get();
  const int colour = b->target[static_cast<std::size_t>(panel)] - '0';
  if (b->cur_color != colour)
    press(b->Pal, static_cast<float>(24 * colour + uniform(0, 23.4)),
          static_cast<float>(uniform(0, 23)));
  // The palette press runs program code, after which the board may be gone or past its answer
  // phase; the panel press is then dropped.
  if (!forms::form1().get() || forms::form1()->phase != "answer") return;
  press(b->Panel, static_cast<float>(32 * (panel % 5) + uniform(0, 31.4)),
        static_cast<float>(32 * (panel / 5) + uniform(0, 31.4)));
}

// ---- events ----

template <class F>
void RandomPlayer::event(const std::string& what, const tk::Window* close_box_target, F&& act) {
  // Counting and logging come before the action, so an event that fails is already in the log,
  // ahead of any events nested in it. The flush keeps the line visible even if the action crashes
  // the process.
  ++events_;
  log_.push_back(std::string(static_cast<std::size_t>(nesting_) * 2, ' ') + "#" +
                 std::to_string(events_) + " " + what);
  if (verbose_) {
    std::printf("%s\n", log_.back().c_str());
    std::fflush(stdout);
  }
  watch_.before_action(close_box_target);
  act();
  verify();
}

// The button is 1, 2 or 4, and shift is any mix of three bits. Neither appears in the log line.
void RandomPlayer::press(tk::Picture& p, float x, float y) {
  const auto button = static_cast<std::int16_t>(1 << below(3));
  const auto shift = static_cast<std::int16_t>(below(8));
  event("press " + name(p) + " at (" + fmt(x) + ", " + fmt(y) + ")", nullptr,
        [&] { h_.mouse_down(p, x, y, button, shift); });
}

void RandomPlayer::click(tk::Button& b) {
  event("click " + name(b), nullptr, [&] { h_.click(b); });
}

void RandomPlayer::click(tk::Label& l) {
  event("click " + name(l), nullptr, [&] { h_.click(l); });
}

void RandomPlayer::click(tk::Window& w) {
  event("click the background of " + name(w), nullptr, [&] { h_.click(w); });
}

void RandomPlayer::click_at(tk::Window& w, int x, int y) {
  event("click " + name(w) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")", nullptr,
        [&] { h_.click_at(w, x, y); });
}

void RandomPlayer::alt_key(tk::Window& w, char letter) {
  event(std::string("Alt+") + letter + " in " + name(w), nullptr, [&] { h_.alt_key(w, letter); });
}

// Only this event gives the watch a target window; the others pass null.
void RandomPlayer::close_box(tk::Window& w) {
  event("close box of " + name(w), &w, [&] { h_.close_box(w); });
}

void RandomPlayer::wait(std::int64_t ms) {
  event("wait " + std::to_string(ms) + " ms", nullptr, [&] { h_.advance(ms); });
}

void RandomPlayer::verify() {
  if (const std::string fault = watch_.check(); !fault.empty()) die(fault);
}

void RandomPlayer::die(const std::string& fault) {
  // Standard output is flushed first so that verbose lines precede the report. std::_Exit runs no
  // destructors and need not flush streams, hence the explicit flush of stderr before it.
  std::fflush(stdout);
  const std::string file =
      "monkey-fault-" + std::to_string(seed_) + "-" + std::to_string(run_) + ".log";
  if (FILE* f = std::fopen(file.c_str(), "w")) {
    for (const std::string& line : log_) std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
  std::fprintf(stderr, "monkey: FAULT in run %d of seed %llu after event %llu: %s\n", run_,
               static_cast<unsigned long long>(seed_), static_cast<unsigned long long>(events_),
               fault.c_str());
  // The cap is printed only when winding down had begun, because cap_ then holds the event count
  // at which it began.
  std::fprintf(stderr, "  replay: monkey --seed %llu --run %d%s --verbose\n",
               static_cast<unsigned long long>(seed_), run_,
               winding_down_ ? (" --run-cap " + std::to_string(cap_)).c_str() : "");
  const std::size_t from = log_.size() > kLogShown ? log_.size() - kLogShown : 0;
  std::fprintf(stderr, "  events of the run (%zu of %zu shown; all in %s):\n", log_.size() - from,
               log_.size(), file.c_str());
  for (std::size_t i = from; i < log_.size(); ++i)
    std::fprintf(stderr, "    %s\n", log_[i].c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// ---- naming and chance ----

std::string RandomPlayer::name(const tk::Window& w) const {
  const tk::Form* forms[] = {forms::form1().get(), forms::form2().get(), forms::form3().get(),
                             forms::form4().get()};
  for (int i = 0; i < 4; ++i)
    if (forms[i] && &forms[i]->window() == &w) return "Form" + std::to_string(i + 1);
  return "an unloaded window";
}

std::string RandomPlayer::name(const tk::Control& c) const {
  for (tk::Window* w : h_.windows())
    for (tk::Control* o : w->controls())
      if (o == &c) return name(*w) + "." + c.name() + (c.visible() ? "" : " (hidden)");
  return c.name();
}

// Hidden controls are included. The pointers are for immediate use, as the next event may unload
// their form.
template <class C>
std::vector<C*> RandomPlayer::all_controls() const {
  std::vector<C*> found;
  for (tk::Window* w : h_.windows())
    for (tk::Control* c : w->controls())
      if (auto* x = dynamic_cast<C*>(c)) found.push_back(x);
  return found;
}

double RandomPlayer::uniform(double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng_);
}

// Returns 0 without a draw for n of 1 or less, so a caller indexing a list must rule out an empty
// one itself.
int RandomPlayer::below(int n) {
  return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_);
}

// A position along a drawing area `size` pixels long: inside, on both
// bounds, half a pixel either side, far outside, and now and then not a
// number at all.
float RandomPlayer::coord(int size) {
  const float last = static_cast<float>(size - 1);
  switch (below(12)) {
    case 0:
      return 0;
    case 1:
      return -0.5f;
    case 2:
      return last;
    case 3:
      return last + 0.5f;
    case 4:
      return last - 0.5f;
    case 5:
      return static_cast<float>(size);
    case 6:
      return static_cast<float>(below(size)) + 0.5f;
    case 7:
      // For size 160 this gives -0.5, 7.5, 15.5 and so on up to 159.5.
      return static_cast<float>(8 * below(size / 8 + 1)) - 0.5f;  // next to a pitch
    case 8:
      return -0.001f;
    case 9: {
      static constexpr float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(), 1e9f, -1e9f};
      return odd[below(5)];
    }
    case 10:
      return static_cast<float>(uniform(-20, size + 20));
    default:
      return static_cast<float>(below(size));
  }
}

// A short duration may be 0 ms, while a long one is at least ten seconds. Values such as 499, 500
// and 501 land just before, on and just after a round time.
std::int64_t RandomPlayer::duration(bool long_one) {
  static constexpr std::int64_t shorts[] = {0, 1, 250, 499, 500, 501, 999, 1000, 1500, 2000};
  static constexpr std::int64_t longs[] = {10000, 10001, 19999, 20000, 30000, 60000, 120000};
  if (long_one) return longs[below(7)];
  return chance(0.7) ? shorts[below(10)] : below(5000);
}
