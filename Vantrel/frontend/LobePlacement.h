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
// Sharpened twice, from the plain correlation at five delays in a row: the
// correlation of the signals' second differences.
inline double SharpenedTwice(double a, double b, double c, double d, double e) {
  return Sharpened(Sharpened(a, b, c), Sharpened(b, c, d), Sharpened(c, d, e));
}

// The largest sharpened value offered so far, by its offset from the peak:
// among equal ones the nearest the peak wins; 0 until one is offered.
struct SharpestSoFar {
  int32_t offset = 0;
  double sharp = 0.0;
  bool any = false;
  void Offer(int32_t at, double value) {
    const bool nearer = (at < 0 ? -at : at) < (offset < 0 ? -offset : offset);
    if (!any || value > sharp || (value == sharp && nearer)) {
      offset = at;
      sharp = value;
      any = true;
    }
  }
};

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
  // The lobe's values, the peak's at kMid; each delay is read once.
  constexpr int32_t kMid = kLobeReach;
  double lobe[2 * kLobeReach + 1];
  if (!value(peak, &lobe[kMid])) return peak;
  // The lobe: the entries falling strictly away from the peak.
  auto edge = [&](int32_t step) {
    int32_t k = 0;
    while (k * step < kLobeReach) {
      double next = 0.0;
      if (!value(peak + k + step, &next) || !(next < lobe[kMid + k])) break;
      k += step;
      lobe[kMid + k] = next;
    }
    return k;
  };
  const int32_t first = edge(-1);
  const int32_t last = edge(1);
  // Inner entries only: the lobe's ends are its valleys, and each entry
  // needs both neighbours.
  SharpestSoFar sharpest;
  for (int32_t k = first + 1; k < last; ++k)
    sharpest.Offer(k, Sharpened(lobe[kMid + k - 1], lobe[kMid + k], lobe[kMid + k + 1]));
  return peak + sharpest.offset;
}

// The delay within `radius` of `peak` whose sharpened value is largest
// (the nearest to `peak` among equal ones; `peak` where none is held with
// both neighbours). Unlike SharpestInLobe it looks past the lobe's ends: a
// short block of nearly periodic sound can part the direct path's lobe
// from one a few samples over, whose plain top then wins while the
// sharpened one stays on the direct path.
template <class Value>
int32_t SharpestWithin(const Value& value, int32_t peak, int32_t radius) {
  SharpestSoFar sharpest;
  double left = 0.0, mid = 0.0, right = 0.0;
  bool haveLeft = value(peak - radius - 1, &left);
  bool haveMid = value(peak - radius, &mid);
  for (int32_t d = peak - radius; d <= peak + radius; ++d) {
    const bool haveRight = value(d + 1, &right);
    if (haveLeft && haveMid && haveRight) sharpest.Offer(d - peak, Sharpened(left, mid, right));
    left = mid;
    haveLeft = haveMid;
    mid = right;
    haveMid = haveRight;
  }
  return peak + sharpest.offset;
}
