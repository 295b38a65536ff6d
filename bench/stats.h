// Summaries of a set of measurements, and the 95 % intervals that every ratio
// in the table carries: the machine is shared, so one run's figure decides
// nothing without its spread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

namespace bench {

struct Summary {
  double median = 0, min = 0, max = 0, mean = 0;
  int count = 0;
};

// The q-quantile (0..1) by linear interpolation between order statistics.
inline double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const auto lo = static_cast<std::size_t>(std::floor(at));
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

inline double median(const std::vector<double>& v) { return quantile(v, 0.5); }

inline double mean(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

inline Summary summarize(const std::vector<double>& v) {
  Summary s;
  if (v.empty()) return s;
  s.median = median(v);
  s.min = *std::min_element(v.begin(), v.end());
  s.max = *std::max_element(v.begin(), v.end());
  s.mean = mean(v);
  s.count = static_cast<int>(v.size());
  return s;
}

struct Interval {
  double value = 0, low = 0, high = 0;
};

using Statistic = std::function<double(const std::vector<double>&)>;

// stat(ours) / stat(baseline), with a percentile bootstrap interval. Rounds
// are paired (ours[i] ran next to baseline[i]), so a resample keeps pairs
// together and the drift of the machine between rounds cancels.
inline Interval paired_ratio(const std::vector<double>& ours, const std::vector<double>& baseline,
                             const Statistic& stat, int resamples = 4000) {
  const std::size_t n = std::min(ours.size(), baseline.size());
  Interval r;
  if (n == 0) return r;
  r.value = stat(ours) / stat(baseline);
  std::mt19937_64 rng(20260516);  // fixed: the same data give the same interval
  std::uniform_int_distribution<std::size_t> pick(0, n - 1);
  std::vector<double> ratios, a(n), b(n);
  for (int k = 0; k < resamples; ++k) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = pick(rng);
      a[i] = ours[j];
      b[i] = baseline[j];
    }
    const double d = stat(b);
    if (d > 0) ratios.push_back(stat(a) / d);
  }
  r.low = quantile(ratios, 0.025);
  r.high = quantile(ratios, 0.975);
  return r;
}

// Student's t quantile for a two-sided 95 % interval.
inline double t975(int degrees) {
  static const double table[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306,
                                 2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120,
                                 2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
                                 2.060,  2.056, 2.052, 2.048, 2.045, 2.042};
  if (degrees < 1) return NAN;
  if (degrees <= 30) return table[degrees - 1];
  return 1.96 + 2.4 / degrees;  // close enough beyond thirty
}

// The mean of v with its t interval: for a few long rounds (idle windows),
// where a bootstrap has too few values to resample from.
inline Interval t_interval(const std::vector<double>& v) {
  Interval r;
  const auto n = static_cast<int>(v.size());
  if (n == 0) return r;
  r.value = mean(v);
  if (n < 2) return {r.value, NAN, NAN};
  double ss = 0;
  for (const double x : v) ss += (x - r.value) * (x - r.value);
  const double half = t975(n - 1) * std::sqrt(ss / (n - 1) / n);
  r.low = r.value - half;
  r.high = r.value + half;
  return r;
}

// The geometric mean of ratios with its t interval, taken on their logarithms:
// a ratio's spread is a factor, and the interval stays above zero.
inline Interval ratio_t_interval(const std::vector<double>& ratios) {
  std::vector<double> logs;
  for (const double r : ratios) logs.push_back(std::log(r));
  const Interval l = t_interval(logs);
  return {std::exp(l.value), std::exp(l.low), std::exp(l.high)};
}

// The slope of y against its index 0, 1, 2, … by least squares, with its t
// interval: the mean period of a timer from its tick times. Consecutive
// periods are not independent (a late tick shortens the next one), so an
// interval over the periods themselves would overstate the spread; the
// slope's comes from how far the ticks stray from one straight line.
inline Interval slope(const std::vector<double>& y) {
  const auto n = static_cast<int>(y.size());
  if (n < 3) return {NAN, NAN, NAN};
  const double mx = (n - 1) / 2.0, my = mean(y);
  double sxx = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    sxx += (i - mx) * (i - mx);
    sxy += (i - mx) * (y[static_cast<std::size_t>(i)] - my);
  }
  const double b = sxy / sxx, a = my - b * mx;
  double ss = 0;
  for (int i = 0; i < n; ++i) {
    const double r = y[static_cast<std::size_t>(i)] - (a + b * i);
    ss += r * r;
  }
  const double half = t975(n - 2) * std::sqrt(ss / (n - 2) / sxx);
  return {b, b - half, b + half};
}

}  // namespace bench
