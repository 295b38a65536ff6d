// The one table the benchmarks print: each figure, its baseline from the same
// run, their ratio with its 95 % interval, the goal, and the verdict that the
// interval gives: met (all of it inside the goal), NOT MET (none of it), or
// unsure (it straddles the goal; a quieter machine or more rounds decide).
#pragma once

#include <string>
#include <vector>

#include "bench/stats.h"

namespace bench {

class Table {
 public:
  // A goal on the ratio to the baseline: at most `max_ratio` (NaN: no goal).
  void ratio_row(const std::string& figure, const std::string& ours, const std::string& baseline,
                 const Interval& ratio, double max_ratio, const std::string& note = "");
  // A goal on the figure itself: inside [low, high] in `unit`.
  void bound_row(const std::string& figure, const Interval& value, const std::string& unit,
                 double low, double high, const std::string& baseline,
                 const std::string& note = "");
  // A count with a goal of at most `max`, such as frames that must not be.
  void count_row(const std::string& figure, long count, long max, const std::string& note = "");
  // A figure with no goal, or one that could not be measured.
  void info_row(const std::string& figure, const std::string& value, const std::string& note = "");
  void print() const;
  // How many goals the intervals showed as not met.
  int not_met() const;

 private:
  struct Row {
    std::string figure, value, baseline, ratio, interval, goal, verdict, note;
  };
  std::vector<Row> rows_;
};

std::string number(double v);  // three significant digits or so
std::string with_unit(double v, const std::string& unit);

}  // namespace bench
