#include "bench/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {
namespace {

// Display width: a UTF-8 sequence counts once (the table has no wide characters).
std::size_t width(const std::string& s) {
  return static_cast<std::size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string pad(const std::string& s, std::size_t w) {
  return s + std::string(w - std::min(w, width(s)), ' ');
}

std::string ratio_text(double value, double baseline) {
  if (baseline <= 0) return "—";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f×", value / baseline);
  return buf;
}

}  // namespace

std::string number(double v) {
  char buf[32];
  const double a = std::fabs(v);
  if (a >= 100 || a == 0)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else if (a >= 10)
    std::snprintf(buf, sizeof buf, "%.1f", v);
  else if (a >= 1)
    std::snprintf(buf, sizeof buf, "%.2f", v);
  else
    std::snprintf(buf, sizeof buf, "%#.3g", v);
  return buf;
}

void Table::ratio_row(const std::string& figure, double value, double baseline, double max_ratio,
                      const std::string& unit, const std::string& note) {
  char goal[32];
  std::snprintf(goal, sizeof goal, "≤ %.2f×", max_ratio);
  const bool met = baseline > 0 && value / baseline <= max_ratio;
  rows_.push_back({figure, number(value) + " " + unit, number(baseline) + " " + unit,
                   ratio_text(value, baseline), goal, met ? "yes" : "NO", note});
}

void Table::value_row(const std::string& figure, double value, std::optional<double> baseline,
                      double max_value, const std::string& unit, const std::string& note) {
  rows_.push_back({figure, number(value) + " " + unit,
                   baseline ? number(*baseline) + " " + unit : "—",
                   baseline ? ratio_text(value, *baseline) : "—",
                   "≤ " + number(max_value) + " " + unit, value <= max_value ? "yes" : "NO", note});
}

void Table::info_row(const std::string& figure, const std::string& value, const std::string& note) {
  rows_.push_back({figure, value, "—", "—", "—", "—", note});
}

void Table::print() const {
  const Row head{"figure", "ours", "baseline", "ratio", "goal", "met", "notes"};
  std::vector<std::size_t> w(6, 0);
  const auto fit = [&w](const Row& r) {
    const std::string* cells[] = {&r.figure, &r.value, &r.baseline, &r.ratio, &r.goal, &r.met};
    for (std::size_t i = 0; i < 6; ++i) w[i] = std::max(w[i], width(*cells[i]));
  };
  fit(head);
  for (const Row& r : rows_) fit(r);
  const auto line = [&w](const Row& r) {
    std::printf("%s  %s  %s  %s  %s  %s  %s\n", pad(r.figure, w[0]).c_str(),
                pad(r.value, w[1]).c_str(), pad(r.baseline, w[2]).c_str(),
                pad(r.ratio, w[3]).c_str(), pad(r.goal, w[4]).c_str(), pad(r.met, w[5]).c_str(),
                r.note.c_str());
  };
  line(head);
  std::size_t total = 12;
  for (const std::size_t x : w) total += x;
  std::printf("%s\n", std::string(total + 5, '-').c_str());
  for (const Row& r : rows_) line(r);
}

}  // namespace bench
