// Where a correlation peak's lobe places the delay.
//
// Speech carries most of its energy low, so its correlation peaks in a
// lobe tens of samples wide at high rates. An echo closer than that lobe
// is wide adds its own lobe on one flank: the sum then tops out a sample or
// three off the direct path, and which one depends on the stretch (the
// local pitch and spectrum). The negative second difference of the
// correlation, 2 c(d) - c(d - 1) - c(d + 1), is the correlation of the
// signals' first differences: the same delays, weighted toward the high
// frequencies, where the lobes are narrow and do not merge. Its top inside
// the lobe is the direct path; on a plain shift, whose lobe is even, it is
// the plain top itself.
#pragma once

#include <cstdint>

// The sharpened correlation at a delay from the plain one there and at
// its neighbours.
inline double Sharpened(double left, double mid, double right) { return 2.0 * mid - left - right; }

// Lobes wider than this many lags either side are not followed further:
// the sharpened top lies near the plain one, and a lobe that long is a
// tone, where no placement is any better than the plain top.
constexpr int32_t kLobeReach = 256;

// The delay within the lobe around `peak` (the entries falling away from it
// on either side, at most kLobeReach) whose sharpened value is largest; the
// nearest one to `peak` among equal ones, and `peak` itself where the lobe
// has no inner entry with both neighbours. value(d, &v) gives the
// correlation at delay d (larger is better) and false beyond the delays
// held.
template <class Value>
int32_t SharpestInLobe(const Value& value, int32_t peak) {
  double at = 0.0;
  if (!value(peak, &at)) return peak;
  // The lobe: the entries falling strictly away from the peak.
  auto edge = [&](int32_t step) {
    int32_t d = peak;
    double here = at;
    for (int32_t k = 0; k < kLobeReach; ++k) {
      double next = 0.0;
      if (!value(d + step, &next) || !(next < here)) break;
      d += step;
      here = next;
    }
    return d;
  };
  const int32_t first = edge(-1);
  const int32_t last = edge(1);
  int32_t best = peak;
  double bestSharp = 0.0;
  bool any = false;
  // Inner entries only: the lobe's ends are its valleys, and each entry
  // needs both neighbours.
  for (int32_t d = first + 1; d < last; ++d) {
    double left = 0.0, mid = 0.0, right = 0.0;
    if (!value(d - 1, &left) || !value(d, &mid) || !value(d + 1, &right)) continue;
    const double sharp = Sharpened(left, mid, right);
    const bool nearer = (d < peak ? peak - d : d - peak) < (best < peak ? peak - best : best - peak);
    if (!any || sharp > bestSharp || (sharp == bestSharp && nearer)) {
      best = d;
      bestSharp = sharp;
      any = true;
    }
  }
  return any ? best : peak;
}
