// Summaries of a set of measurements: the benchmarks report distributions
// and ratios, never a single timing.
#pragma once

#include <algorithm>
#include <vector>

namespace bench {

struct Summary {
  double median = 0, min = 0, max = 0;
  int count = 0;
};

inline Summary summarize(std::vector<double> v) {
  Summary s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  s.min = v.front();
  s.max = v.back();
  s.count = static_cast<int>(n);
  return s;
}

}  // namespace bench
