/*
 * Checks a running game from outside and reports the first broken rule as a sentence. Each check()
 * looks at the loaded forms, the board and the shared values in Module1, and compares them with
 * what the watch remembers from earlier calls. The score is followed independently: the total
 * printed by a results window is noted while it is open and added to the expected score once it
 * has gone, unless a close box was aimed at it. For this, check() must run at least once while
 * each results window is open, and before_action() must precede the action that closes it. Faults
 * inside a board tick are kept until the next check().
 */
#include "tests/monkey/GameWatch.h"

#include <functional>
#include <utility>

#include "app/Module1.h"
#include "app/forms.h"
#include "board/Form1.h"
#include "payout/Form2.h"
#include "story/Form3.h"
#include "story/Form4.h"
#include "toolkit/form.h"

// Wraps the board's tick: no tick may arrive while a box or a modal window is
// up, since every one of them is opened with the board's timer off.
struct TickGuard {
  // The board's own tick handler, moved in by check_board() and still run on every tick.
  std::function<void()> inner;
  // Not owned: the watch must outlive every tick of the board it guards.
  GameWatch* watch;
  void operator()() const {
    // Only the first fault is kept, and it waits for check(), since a tick has no caller to report
    // to.
    if (tk::Lifecycle::in_modal() && watch->tick_fault_.empty())
      watch->tick_fault_ = "the board's timer ticked while a box or a modal window was open";
    inner();
  }
};

namespace {

std::string number(long long n) { return std::to_string(n); }

// An empty string does not count as digits, and neither does a sign or a space, so "-5" is
// refused.
bool is_digits(const std::string& s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

struct Row {
  bool cmd, pal;  // Pal and S_color go together
  // Null where the button is hidden and its caption is not checked.
  const char* caption;
};

// What each phase shows on the board; an unknown phase has no row.
const Row* row_of(const std::string& phase) {
  // Static, because callers get a pointer to a row.
  static const Row empty{false, false, nullptr}, memorize{true, false, "憶えた！(&M)"},
      answer{true, true, "判定(&C)"}, check{false, false, nullptr};
  // A board that has not dealt yet has an empty phase, which is valid and shows none of the
  // controls.
  if (phase.empty()) return &empty;
  if (phase == "memorize") return &memorize;
  if (phase == "answer") return &answer;
  if (phase == "check") return &check;
  return nullptr;
}

std::string shown(bool v) { return v ? "shown" : "hidden"; }

}  // namespace

// Takes over the score as it stands, so a watch made after earlier games does not report their
// score as unpaid.
GameWatch::GameWatch(headless::Headless& h) : h_(h), expected_score_(Module1::score) {}

// The target holds until the next action, so that track_results() can still tell how a window went
// away after it has gone.
void GameWatch::before_action(const tk::Window* close_box_target) {
  close_box_target_ = close_box_target;
}

void GameWatch::box_shown(const headless::BoxRecord& box) {
  // The praise opens its box, while the dismissal comes on the second line after the count of
  // crosses, hence a search through the whole text there.
  if (box.text.starts_with("よくやった。")) ++all_clears_;
  if (box.text.find("お前はクビだ") != std::string::npos) ++game_overs_;
}

int GameWatch::printed_total(const Form2& results) {
  for (const headless::PrintRecord& r : headless::retained(results.window()).prints()) {
    // The total is recognised by the place it is printed at, not by its wording.
    if (r.at != tk::Point{160, 136}) continue;
    const auto end = r.text.find(" pts");
    if (end == std::string::npos) return -1;
    const auto start = r.text.find_first_not_of(' ');
    // "  320 pts" has start 2 and end 5, giving "320". With no number before " pts", start lies
    // past end, the length wraps round and the rest of the text is taken; that is not digits, so
    // the result is -1.
    const std::string digits = r.text.substr(start, end - start);
    return is_digits(digits) ? std::stoi(digits) : -1;
  }
  return -1;
}

std::string GameWatch::check() {
  // Handed over and cleared in one step, so a tick fault is reported once.
  if (!tick_fault_.empty()) return std::exchange(tick_fault_, "");
  for (const auto& step : {&GameWatch::check_lifecycle, &GameWatch::check_forms})
    if (std::string fault = (this->*step)(); !fault.empty()) return fault;
  // The order matters: check_board() resets the expected score for a new game and track_results()
  // adds the pay of a window just closed, so only after both can check_record() compare scores.
  if (std::string fault = check_board(); !fault.empty()) return fault;
  if (std::string fault = track_results(); !fault.empty()) return fault;
  if (std::string fault = check_record(); !fault.empty()) return fault;
  track_games();
  return "";
}

// The program ends exactly when an outermost handler returns with no form
// loaded: never while one is loaded, never left running with none.
std::string GameWatch::check_lifecycle() const {
  const int loaded = tk::Lifecycle::loaded_count();
  if (h_.ended() && loaded != 0)
    return "the program ended with " + number(loaded) + " form(s) still loaded";
  // Inside a handler there may be no form for a moment, as when one is unloaded before the next is
  // loaded, so this is asked at depth 0 only.
  if (tk::Lifecycle::depth() == 0 && !h_.ended() && loaded == 0)
    return "no form is loaded, yet the program has not ended";
  return "";
}

// Only loaded forms are on screen, each as it should be shown.
std::string GameWatch::check_forms() const {
  for (tk::Window* w : h_.shown_windows())
    if (!tk::Lifecycle::form_loaded(*w))
      return "a window of an unloaded form (\"" + w->caption() + "\") is still shown";
  if (forms::form1().get() && forms::form3().get())
    return "the title window and the board are loaded together";
  const auto check_shown = [](const tk::Form* f, bool modal, const char* name) -> std::string {
    // A form that is not loaded has nothing to break.
    if (!f) return "";
    if (!f->window().shown()) return std::string(name) + " is loaded but not shown";
    if (headless::Headless::modal(f->window()) != modal)
      return std::string(name) + (modal ? " is shown without waiting" : " is shown modally");
    return "";
  };
  for (const std::string& fault : {check_shown(forms::form1().get(), false, "the board"),
                                   check_shown(forms::form2().get(), true, "the results window"),
                                   check_shown(forms::form3().get(), false, "the title window"),
                                   check_shown(forms::form4().get(), true, "the dialogue window")})
    if (!fault.empty()) return fault;
  return "";
}

std::string GameWatch::check_record() const {
  using namespace Module1;
  if (score < 0 || score > max_score) return "score is " + number(score);
  // Catches pay that came without a results window, came twice or did not come at all.
  if (score != expected_score_)
    return "score is " + number(score) + " but the results windows paid " + number(expected_score_);
  if (jobs_done < 0 || jobs_done > jobs_per_game) return "jobs_done is " + number(jobs_done);
  if (miss_count < 0 || miss_count > 25) return "miss_count is " + number(miss_count);
  if (paint_left < 0 || paint_left > 30) return "paint_left is " + number(paint_left);
  if (memo_left < 0 || memo_left > 10) return "memo_left is " + number(memo_left);
  return "";
}

std::string GameWatch::check_board() {
  Form1* b = forms::form1().get();
  if (!b) return "";
  // The guard doubles as a mark: a board whose tick handler is not yet a TickGuard has not been
  // seen before, so this block runs once for each new board that starts cleanly.
  if (!b->Timer1.on_tick.target<TickGuard>()) {
    // A board we have not seen: its load has just started a new game.
    if (Module1::score != 0 || Module1::jobs_done != 0)
      return "a new game starts with score " + number(Module1::score) + " and jobs_done " +
             number(Module1::jobs_done);
    expected_score_ = 0;
    // The old handler is moved into the guard before the guard is assigned, so the board keeps
    // ticking as before.
    b->Timer1.on_tick = TickGuard{std::move(b->Timer1.on_tick), this};
  }
  const Row* row = row_of(b->phase);
  if (!row) return "the board's phase is \"" + b->phase + "\"";
  const std::string in = " in phase \"" + b->phase + "\"";
  if (b->Cmd.visible() != row->cmd) return "Cmd is " + shown(b->Cmd.visible()) + in;
  if (b->Pal.visible() != row->pal) return "Pal is " + shown(b->Pal.visible()) + in;
  if (b->S_color.visible() != row->pal) return "S_color is " + shown(b->S_color.visible()) + in;
  if (row->caption && b->Cmd.caption() != row->caption)
    return "Cmd reads \"" + b->Cmd.caption() + "\"" + in;
  // The countdown is either blank or a number from 1 up; at zero the label must be cleared, not
  // show "0".
  const std::string count = b->Label1.caption();
  if (count == "0" || (!count.empty() && !is_digits(count)))
    return "Label1 shows \"" + count + "\"" + in;
  return "";
}

std::string GameWatch::track_results() {
  Form2* r = forms::form2().get();
  if (r && !results_open_) {
    results_open_ = true;
    results_window_ = &r->window();
    // Read as soon as the window is seen, because its printed lines cannot be read once it is
    // unloaded.
    results_total_ = printed_total(*r);
    if (results_total_ < 0) return "the results window printed no total line";
  } else if (!r && results_open_) {
    results_open_ = false;
    // Compares addresses only; the window itself may no longer exist and is not touched.
    if (close_box_target_ == results_window_) {
      ++results_unpaid_;
    } else {
      ++results_paid_;
      expected_score_ += results_total_;
    }
  }
  return "";
}

void GameWatch::track_games() {
  if (forms::form1().get()) {
    in_game_ = true;
  } else if (in_game_ && forms::form3().get()) {
    // A game counts as finished when the title is back after a board. Closing the board to quit
    // brings no title, so it is not counted.
    in_game_ = false;
    ++games_finished_;
  }
}
