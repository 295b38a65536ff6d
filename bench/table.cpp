/*
 * Turns measurements into rows of ready-made text and prints them as one aligned table. The row
 * methods format their figures and settle the verdict as a row is added, so the numbers themselves
 * are not kept. Printing and counting failures then read only those strings, which makes the exact
 * verdict wording part of the logic. Column widths depend on all the rows, so print() comes after
 * the last one is added.
 */
#include "bench/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace bench {
namespace {

// Display width: a UTF-8 sequence counts once (the table has no wide characters).
std::size_t width(const std::string& s) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "2.00×" is six bytes but
  // five columns.
  return static_cast<std::size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string pad(const std::string& s, std::size_t w) {
  // The min keeps the unsigned subtraction from wrapping when s is already wider than w; such a
  // cell gets no padding.
  return s + std::string(w - std::min(w, width(s)), ' ');
}

std::string times(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f×", v);
  return buf;
}

// The verdict of an interval against the goal [low, high].
std::string verdict(const Interval& i, double low, double high) {
  // Comparisons with NaN are false, so an interval with one NaN end could otherwise still pass the
  // NOT MET test.
  if (std::isnan(i.low) || std::isnan(i.high)) return "unsure";
  // Touching a bound counts as inside. Against [0, 1.10], 0.95–1.08 is met, 1.05–1.15 unsure and
  // 1.12–1.20 NOT MET.
  if (i.low >= low && i.high <= high) return "met";
  if (i.high < low || i.low > high) return "NOT MET";
  return "unsure";
}

}  // namespace

std::string number(double v) {
  char buf[32];
  const double a = std::fabs(v);
  if (std::isnan(v))
    std::snprintf(buf, sizeof buf, "—");
  else if (a >= 100 || a == 0)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else if (a >= 10)
    std::snprintf(buf, sizeof buf, "%.1f", v);
  else if (a >= 1)
    std::snprintf(buf, sizeof buf, "%.2f", v);
  else
    std::snprintf(buf, sizeof buf, "%#.3g", v);
  return buf;
}

std::string with_unit(double v, const std::string& unit) { return number(v) + " " + unit; }

void Table::ratio_row(const std::string& figure, const std::string& ours,
                      const std::string& baseline, const Interval& ratio, double max_ratio,
                      const std::string& note) {
  // NaN stands for "no goal": goal and verdict become dashes, and not_met() passes the row over.
  const bool goal = !std::isnan(max_ratio);
  rows_.push_back({figure, ours, baseline, times(ratio.value),
                   std::isnan(ratio.low) ? "—" : times(ratio.low) + "–" + times(ratio.high),
                   goal ? "≤ " + times(max_ratio) : "—", goal ? verdict(ratio, 0, max_ratio) : "—",
                   note});
}

void Table::bound_row(const std::string& figure, const Interval& value, const std::string& unit,
                      double low, double high, const std::string& baseline,
                      const std::string& note) {
  // Bounds this close to the figure need more digits than number() gives.
  const auto fixed = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return std::string(buf);
  };
  rows_.push_back({figure, fixed(value.value) + " " + unit, baseline, "—",
                   fixed(value.low) + "–" + fixed(value.high) + " " + unit,
                   fixed(low) + "–" + fixed(high) + " " + unit, verdict(value, low, high), note});
}

void Table::count_row(const std::string& figure, long count, long max, const std::string& note) {
  // A count is exact and has no interval, so it is never "unsure".
  rows_.push_back({figure, std::to_string(count), "—", "—", "—", "≤ " + std::to_string(max),
                   count <= max ? "met" : "NOT MET", note});
}

void Table::info_row(const std::string& figure, const std::string& value, const std::string& note) {
  rows_.push_back({figure, value, "—", "—", "—", "—", "—", note});
}

int Table::not_met() const {
  // Matches the text written by verdict() and count_row(), so the spelling must change in all
  // three together. Unsure rows are not counted.
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(),
                                        [](const Row& r) { return r.verdict == "NOT MET"; }));
}

void Table::print() const {
  const Row head{"figure",        "ours", "baseline", "ratio",
                 "95 % interval", "goal", "verdict",  "notes"};
  // The note is left out: it comes last, unpadded, and its length does not widen the table.
  constexpr std::size_t columns = 7;
  std::vector<std::size_t> w(columns, 0);
  const auto cells = [](const Row& r) {
    return std::vector<const std::string*>{&r.figure,   &r.value, &r.baseline, &r.ratio,
                                           &r.interval, &r.goal,  &r.verdict};
  };
  const auto fit = [&](const Row& r) {
    const auto c = cells(r);
    for (std::size_t i = 0; i < columns; ++i) w[i] = std::max(w[i], width(*c[i]));
  };
  fit(head);
  for (const Row& r : rows_) fit(r);
  const auto line = [&](const Row& r) {
    std::string s;
    const auto c = cells(r);
    for (std::size_t i = 0; i < columns; ++i) s += pad(*c[i], w[i]) + "  ";
    std::printf("%s%s\n", s.c_str(), r.note.c_str());
  };
  line(head);
  // Two spaces after each column, plus five for the heading "notes".
  std::size_t total = 2 * columns + 5;
  for (const std::size_t x : w) total += x;
  std::printf("%s\n", std::string(total, '-').c_str());
  for (const Row& r : rows_) line(r);
}

}  // namespace bench
