// Rules of the whole program that must hold after every event, whatever the
// player does. The random player asks check() between its actions, at the top
// level and inside every box and modal window.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/headless/headless.h"

class Form1;
class Form2;

class GameWatch {
 public:
  explicit GameWatch(headless::Headless& h);
  GameWatch(const GameWatch&) = delete;
  GameWatch& operator=(const GameWatch&) = delete;

  // The first broken rule found, or "" when all hold.
  std::string check();

  // Called before every action of the player. A results window that goes
  // away during a close box on it has paid nothing; gone any other way, it
  // has paid the total it printed.
  void before_action(const tk::Window* close_box_target);
  // Every box the player answers, to count the endings.
  void box_shown(const headless::BoxRecord& box);

  std::int32_t expected_score() const { return expected_score_; }
  int games_finished() const { return games_finished_; }
  int all_clears() const { return all_clears_; }
  int game_overs() const { return game_overs_; }
  int results_paid() const { return results_paid_; }
  int results_unpaid() const { return results_unpaid_; }

  // The total line of a results window, or -1 when it printed none.
  static int printed_total(const Form2& results);

 private:
  friend struct TickGuard;
  std::string check_lifecycle() const;
  std::string check_forms() const;
  std::string check_record() const;
  std::string check_board();
  std::string track_results();
  void track_games();

  headless::Headless& h_;
  std::string tick_fault_;  // found inside the board's tick, reported by check()
  const tk::Window* close_box_target_ = nullptr;
  std::int32_t expected_score_;
  bool results_open_ = false;
  const tk::Window* results_window_ = nullptr;
  int results_total_ = 0;
  bool in_game_ = false;
  int games_finished_ = 0, all_clears_ = 0, game_overs_ = 0;
  int results_paid_ = 0, results_unpaid_ = 0;
};
