// The one table the benchmarks print: each figure, its baseline from the same
// run, their ratio and the goal, and whether the goal was met this time.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

class Table {
 public:
  // A goal on the ratio to the baseline: at most `max_ratio`.
  void ratio_row(const std::string& figure, double value, double baseline, double max_ratio,
                 const std::string& unit, const std::string& note = "");
  // A goal on the figure itself: at most `max_value` in `unit`; the baseline,
  // when given, is for comparison only.
  void value_row(const std::string& figure, double value, std::optional<double> baseline,
                 double max_value, const std::string& unit, const std::string& note = "");
  // A figure with no goal, or one that could not be measured.
  void info_row(const std::string& figure, const std::string& value, const std::string& note = "");
  void print() const;

 private:
  struct Row {
    std::string figure, value, baseline, ratio, goal, met, note;
  };
  std::vector<Row> rows_;
};

std::string number(double v);  // three significant digits or so

}  // namespace bench
