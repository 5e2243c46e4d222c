// The peak search's passes over a lag vector in one variant set: the
// largest and smallest entry of each run of it, the entries at two bounds
// (of magnitudes, or with the runner-up). Four per step in the sets with
// float vectors; the runner-up's block index rides in a float lane, exact
// below 2^24 blocks (longer vectors take the plain loop).
#include "primitives/correlation/correlator_kernels.h"

#include "primitives/frame/simd.h"

namespace SP_SET_NS {

using namespace simd;

namespace {

constexpr int64_t kLargestLaneBlocks = int64_t(1) << 24;

// By the four lanes' hit bits: how many hit, and the highest that did.
constexpr int8_t kHitCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
constexpr int8_t kHighestHit[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};

// The running state of a scan: the count and highest index at each bound,
// and the best value with its first index (-1: none yet).
struct Scan {
  int64_t count = 0;
  int64_t last = -1;
  int64_t equalCount = 0;
  int64_t equalLast = -1;
  float best;
  int64_t bestIndex = -1;
};

struct Bounds {
  float candidate;
  float equal;
};

template <bool AtLeast>
inline bool Beyond(float x, float bound) {
  return AtLeast ? x >= bound : x <= bound;
}
template <bool AtLeast>
inline bool Better(float x, float best) {
  return AtLeast ? x > best : x < best;
}

// Entry i with value x at the bounds.
template <bool AtLeast>
inline void CountAtBounds(float x, int64_t i, Bounds bounds, Scan& s) {
  if (Beyond<AtLeast>(x, bounds.candidate)) {
    s.last = i;
    ++s.count;
  }
  if (Beyond<AtLeast>(x, bounds.equal)) {
    s.equalLast = i;
    ++s.equalCount;
  }
}

#if SP_SET_HAS_F32_VECTORS
// Entries i .. i + 3, with values x, at the bounds, without a branch on the
// outcome.
template <bool AtLeast>
inline void CountFourAtBounds(f32x4 x, int64_t i, f32x4 limit, f32x4 equalLimit, Scan& s) {
  const int hits = MoveMask(AtLeast ? CmpGe(x, limit) : CmpLe(x, limit));
  s.count += kHitCount[hits];
  s.last = hits != 0 ? i + kHighestHit[hits] : s.last;
  const int equalHits = MoveMask(AtLeast ? CmpGe(x, equalLimit) : CmpLe(x, equalLimit));
  s.equalCount += kHitCount[equalHits];
  s.equalLast = equalHits != 0 ? i + kHighestHit[equalHits] : s.equalLast;
}
#endif

template <bool AtLeast>
void ScanPlain(const float* v, int64_t from, int64_t to, Bounds bounds, Scan& s) {
  for (int64_t i = from; i < to; ++i) {
    const float x = Ld(v + i);
    CountAtBounds<AtLeast>(x, i, bounds, s);
    if (Better<AtLeast>(x, s.best)) {
      s.best = x;
      s.bestIndex = i;
    }
  }
}

// [from, to) in steps of four, then the rest plainly.
template <bool AtLeast>
void ScanRange(const float* v, int64_t from, int64_t to, Bounds bounds, Scan& s) {
  int64_t i = from;
#if SP_SET_HAS_F32_VECTORS
  if ((to - from) / 4 < kLargestLaneBlocks && to - from >= 8) {
    const f32x4 limit = Splat(bounds.candidate);
    const f32x4 equalLimit = Splat(bounds.equal);
    f32x4 best = Splat(s.best);
    f32x4 bestBlock = Splat(-1.0f);
    f32x4 block = Zero4();
    const f32x4 one = Splat(1.0f);
    for (; i + 4 <= to; i += 4) {
      const f32x4 x = LoadU(v + i);
      CountFourAtBounds<AtLeast>(x, i, limit, equalLimit, s);
      // Strictly better only: within a lane the earliest of equal values stays.
      const f32x4 better = AtLeast ? CmpGt(x, best) : CmpLt(x, best);
      best = Select(better, x, best);
      bestBlock = Select(better, block, bestBlock);
      block = Add(block, one);
    }
    // Lane j of block k is entry from + 4k + j; of equal bests the lowest entry.
    for (int lane = 0; lane < 4; ++lane) {
      const float laneBlock = Lane(bestBlock, lane);
      if (laneBlock < 0.0f) continue;
      const float x = Lane(best, lane);
      const int64_t index = from + 4 * int64_t(laneBlock) + lane;
      if (s.bestIndex < 0 || Better<AtLeast>(x, s.best) || (x == s.best && index < s.bestIndex)) {
        s.best = x;
        s.bestIndex = index;
      }
    }
  }
#endif
  ScanPlain<AtLeast>(v, i, to, bounds, s);
}

template <bool AtLeast>
void TiesAndRunner(const float* v, int64_t n, Bounds bounds, int64_t skip, SpkTiesRunner* out) {
  Scan s;
  s.best = AtLeast ? -__builtin_inff() : __builtin_inff();
  if (skip < 0 || skip >= n) {
    ScanRange<AtLeast>(v, 0, n, bounds, s);
  } else {
    ScanRange<AtLeast>(v, 0, skip, bounds, s);
    // The skipped entry counts at the bounds; it only cannot be the runner-up.
    CountAtBounds<AtLeast>(Ld(v + skip), skip, bounds, s);
    Scan after;
    after.best = s.best;
    ScanRange<AtLeast>(v, skip + 1, n, bounds, after);
    s.count += after.count;
    if (after.last >= 0) s.last = after.last;
    s.equalCount += after.equalCount;
    if (after.equalLast >= 0) s.equalLast = after.equalLast;
    // Later entries win only when strictly better.
    if (after.bestIndex >= 0 && (s.bestIndex < 0 || Better<AtLeast>(after.best, s.best))) {
      s.best = after.best;
      s.bestIndex = after.bestIndex;
    }
  }
  out->count = s.count;
  out->last = s.last;
  out->equalCount = s.equalCount;
  out->equalLast = s.equalLast;
  out->runner = s.best;
  out->runnerIndex = s.bestIndex;
}

// The extremes of src[start, end) by ordered comparisons, NaNs left out.
void PlainRunExtremes(const float* src, int64_t start, int64_t end, float* high, float* low) {
  for (int64_t i = start; i < end; ++i) {
    const float x = Ld(src + i);
    if (x > *high) *high = x;
    if (x < *low) *low = x;
  }
}

// The ties at both bounds of x = |v[i]| (magnitudes) or v[i], four per step
// where the set has float vectors, without a branch on the outcome (a bound
// near the peak of a tone is met all along).
template <bool AtLeast>
void TiesAtBounds(const float* v, int64_t n, bool magnitudes, Bounds bounds, SpkTies* out) {
  Scan s;
  int64_t i = 0;
#if SP_SET_HAS_F32_VECTORS
  // The bits kept: all but the sign for magnitudes.
  const f32x4 kept = SplatBits(magnitudes ? 0x7fffffffu : ~0u);
  const f32x4 limit = Splat(bounds.candidate);
  const f32x4 equalLimit = Splat(bounds.equal);
  for (; i + 4 <= n; i += 4) {
    const f32x4 x = And(LoadU(v + i), kept);
    CountFourAtBounds<AtLeast>(x, i, limit, equalLimit, s);
  }
#endif
  for (; i < n; ++i) {
    const float x = magnitudes ? __builtin_fabsf(Ld(v + i)) : Ld(v + i);
    CountAtBounds<AtLeast>(x, i, bounds, s);
  }
  *out = {s.count, s.last, s.equalCount, s.equalLast};
}

#if SP_SET_HAS_F32_VECTORS
// The running extremes of four lanes, and the sum that tells a NaN among
// the values taken.
struct LaneExtremes {
  f32x4 high;
  f32x4 low;
  f32x4 sum;
};

// The running extremes take the new value second, so each step is one
// instruction on its register; a NaN would then replace them, which the
// lanes' sum (NaN with any NaN in the values) tells.
inline void Take(LaneExtremes& e, f32x4 x) {
  e.high = Max(e.high, x);
  e.low = Min(e.low, x);
  e.sum = Add(e.sum, x);
}

// Two sets of lanes together into one run's extremes; false when a NaN
// (or a sum that overflowed) leaves them to a plain pass.
inline bool Reduce(const LaneExtremes& a, const LaneExtremes& b, float* high, float* low) {
  const f32x4 sum = Add(a.sum, b.sum);
  if (MoveMask(CmpUnord(sum, sum)) != 0) return false;
  // Of equal extremes any serves: zeros of either sign compare equal.
  f32x4 h = Max(a.high, b.high);
  h = Max(SwapHalves(h), h);
  *high = Lane0(Max(SwapPairs(h), h));
  f32x4 l = Min(a.low, b.low);
  l = Min(SwapHalves(l), l);
  *low = Lane0(Min(SwapPairs(l), l));
  return true;
}
#endif

// Each run's largest and smallest entry, in one pass.
void RunExtremes(const float* src, int64_t n, float* runMax, float* runMin) {
  const float inf = __builtin_inff();
  int64_t start = 0;
  int64_t run = 0;
#if SP_SET_HAS_F32_VECTORS
  const LaneExtremes none{Splat(-inf), Splat(inf), Zero4()};
  // Whole runs: two vectors a step on two sets of lanes, so that the loads
  // bound the loop rather than the chains of the sums.
  static_assert(kSpPeakRun % 8 == 0, "whole runs go in steps of eight");
  for (; start + kSpPeakRun <= n; start += kSpPeakRun, ++run) {
    LaneExtremes a = none, b = none;
    for (int64_t i = start; i < start + kSpPeakRun; i += 8) {
      Take(a, LoadU(src + i));
      Take(b, LoadU(src + i + 4));
    }
    float high = -inf;
    float low = inf;
    if (!Reduce(a, b, &high, &low)) PlainRunExtremes(src, start, start + kSpPeakRun, &high, &low);
    runMax[run] = high;
    runMin[run] = low;
  }
#endif
  // The rest: the last run, cut short, or every run without float vectors.
  for (; start < n; start += kSpPeakRun, ++run) {
    const int64_t end = start + kSpPeakRun < n ? start + kSpPeakRun : n;
    float high = -inf;
    float low = inf;
    int64_t i = start;
#if SP_SET_HAS_F32_VECTORS
    if (i + 4 <= end) {
      LaneExtremes a = none;
      for (; i + 4 <= end; i += 4) Take(a, LoadU(src + i));
      if (!Reduce(a, none, &high, &low)) PlainRunExtremes(src, start, i, &high, &low);
    }
#endif
    PlainRunExtremes(src, i, end, &high, &low);
    runMax[run] = high;
    runMin[run] = low;
  }
}

}  // namespace

void SP_V(spkRunExtremesF32)(const float* src, int64_t n, float* runMax, float* runMin) {
  RunExtremes(src, n, runMax, runMin);
}

void SP_V(spkTiesAtBoundsF32)(const float* v, int64_t n, bool magnitudes, float bound, float equalBound, bool atLeast,
                              SpkTies* out) {
  if (atLeast)
    TiesAtBounds<true>(v, n, magnitudes, Bounds{bound, equalBound}, out);
  else
    TiesAtBounds<false>(v, n, magnitudes, Bounds{bound, equalBound}, out);
}

void SP_V(spkTiesAndRunnerF32)(const float* v, int64_t n, float bound, float equalBound, bool atLeast, int64_t skip,
                               SpkTiesRunner* out) {
  if (atLeast)
    TiesAndRunner<true>(v, n, Bounds{bound, equalBound}, skip, out);
  else
    TiesAndRunner<false>(v, n, Bounds{bound, equalBound}, skip, out);
}

}  // namespace SP_SET_NS
