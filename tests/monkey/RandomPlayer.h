// A player who does anything at all, at random: presses and clicks anywhere,
// on hidden, blocked and unloaded things too, answers boxes at random, closes
// windows at random moments and lets the virtual clock run short and long,
// sometimes playing well enough to pass jobs. One object plays one run of the
// program, from start-up until the program ends, on a fresh headless binding,
// and checks the game's rules after every event.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/monkey/GameWatch.h"
#include "toolkit/headless/headless.h"

class RandomPlayer {
 public:
  // Everything a run does follows from (seed, run); past `cap` events the
  // player only closes windows until the program ends.
  RandomPlayer(std::uint64_t seed, int run, std::uint64_t cap, bool verbose);
  RandomPlayer(const RandomPlayer&) = delete;
  RandomPlayer& operator=(const RandomPlayer&) = delete;

  // Plays the run. `stop` is asked between top-level events; once it says
  // yes the player winds down as at the cap. A broken rule prints the fault,
  // how to replay it and the run's events, and exits the process with 1.
  void play(const std::function<bool()>& stop);

  std::uint64_t events() const { return events_; }
  std::uint64_t boxes() const { return boxes_; }
  const GameWatch& watch() const { return watch_; }

 private:
  struct Style {
    double smart;       // weight of moves that play the game properly
    double close;       // weight of close boxes at the top level
    double long_waits;  // weight of waits of ten seconds and more
    double yes;         // chance of Yes to the story question
    double noise;       // how much of the top-level play is random
  };

  // Callbacks of the binding, from inside modal loops.
  int answer(const headless::BoxRecord& box);
  void act_on_modal(tk::Window& w);

  // One random event of any kind.
  void random_action();
  void smart_action();
  void close_modal(tk::Window& w);

  // Events, each logged and followed by a check of the rules.
  void press(tk::Picture& p, float x, float y);
  void click(tk::Button& b);
  void click(tk::Label& l);
  void click(tk::Window& w);
  void click_at(tk::Window& w, int x, int y);
  void alt_key(tk::Window& w, char letter);
  void close_box(tk::Window& w);
  void wait(std::int64_t ms);
  void paint_right(int panel);

  template <class F>
  void event(const std::string& what, const tk::Window* close_box_target, F&& act);
  void verify();
  [[noreturn]] void die(const std::string& fault);

  std::string name(const tk::Window& w) const;
  std::string name(const tk::Control& c) const;
  template <class C>
  std::vector<C*> all_controls() const;

  double uniform(double lo, double hi);
  int below(int n);
  bool chance(double p) { return uniform(0, 1) < p; }
  float coord(int size);
  std::int64_t duration(bool long_one);

  const std::uint64_t seed_;
  const int run_;
  std::uint64_t cap_;
  const bool verbose_;
  std::mt19937_64 rng_;
  headless::Headless h_;
  GameWatch watch_;
  Style style_{};
  std::uint64_t events_ = 0, boxes_ = 0;
  bool winding_down_ = false;
  int nesting_ = 0;         // boxes and modal windows the player is inside
  int modal_patience_ = 0;  // calls on the current modal window without closing it
  std::vector<std::string> log_;
};
