// The vector loops of the front end's correlators, which the math layer runs
// in the running set. No checks; arrays at any address; every set gives the
// same results.
//
// spkNormaliseByEnergyF64 (corr, xEnergy, energy, out, n): out may be corr.
//   out[k] = corr[k] / sqrt(xEnergy * energy[k]), k < n
// each step rounded once as written (the product, the root, the quotient);
// 0 where the product is not above 0 (a lag without energy, or one that
// underflows), without dividing by zero.
//
// spkNormaliseSlidingF64 (lanes, count, from, n, b, bound): for 1 or 2
// lanes, lags k in [from, from + n), the correlation over the energy of the
// b-long stretch of each lane's window at lag k. The energies slide from
// lane.energy (the energy at lag from - 1, or lag 0's when from is 0) two
// lags at a time, counted from the first lag after from (or after lag 0),
// the leaving squares out before the entering ones go in:
//   e(k)     = (e(k - 1) - w[k - 1]^2) + w[k - 1 + b]^2
//   e(k + 1) = (e(k - 1) - (w[k - 1]^2 + w[k]^2)) + (w[k - 1 + b]^2 + w[k + b]^2)
// and a last lone lag as the first of a pair; lane.energy ends as the last
// lag's (a running sum: rounding may leave it a little below 0). The
// quotient is taken in single precision:
//   p = float(xEnergy * (0 > e ? 0 : e)),  q = p > 0 ? float(corr[k]) / sqrt(p) : 0
// and lane.out[k - from] takes q where |q| <= float(bound), else 0 (a NaN
// too). A product that overflows single precision gives a quotient of 0
// (or a NaN), and one that underflows counts as no energy: 0 either way.
//
// spkMulConjugateC64 (x, y, out, bins): out[k] = conj(x[k]) * y[k] over
// interleaved complex values, rounded as the complex multiply rounds the
// conjugate (c = -x.im): each product, then re = x.re y.re - c y.im and
// im = x.re y.im + c y.re. out may be x or y.
//
// spkSlideProductSumC64 (sum, x, y, xOut, yOut, bins): sum[k] = (sum[k] +
// conj(x[k]) y[k]) - conj(xOut[k]) yOut[k] over interleaved complex values,
// each product rounded as spkMulConjugateC64 rounds it: a running sum of
// products, one entering and one leaving. With xOut null only the entering
// product is added. sum shares no element with the others.
//
// spkWindowProductC64 (blocks, count, x, out, bins): the product of
// conj(x[k]) with bin k of a window of `count` (2 or 4) blocks whose
// zero-padded transforms are blocks[0] (the oldest) .. blocks[count - 1]:
// block j lies j blocks in, so its bin k turns by (-i)^(k j 4 / count),
// exactly; the terms are summed in block order (the first starts the sum),
// and the product is rounded as spkMulConjugateC64 rounds it. out shares no
// element with the others.
//
// spkWidenF32ToF64 (src, dst, n): dst[i] = src[i], exact; no overlap.
//
// spkCountTiesF32 (v, n, bound, atLeast, last): how many of v[0, n) are at
// or above the bound (atLeast) or at or below it, a NaN being neither;
// *last is the highest such index, -1 for none.
//
// spkRunExtremesF32 (src, n, runMax, runMin): for every run of kSpPeakRun
// entries that begins below n, runMax[j] and runMin[j] = the largest and
// smallest of src[j * kSpPeakRun, min((j + 1) * kSpPeakRun, n)) by ordered
// comparisons (NaNs left out; -inf and +inf when the run holds none). One
// pass serves every search of the vector: the largest magnitude of a run
// is max(runMax, -runMin), and a search visits only the runs that reach
// its bound.
//
// spkTiesAndRunnerF32 (v, n, bound, equalBound, atLeast, skip, out): in
// one pass, what spkCountTiesF32 gives for the bound (out->count,
// out->last) and for equalBound (out->equalCount, out->equalLast), and the
// runner-up: the largest (atLeast) or smallest entry other than v[skip]
// (skip outside [0, n): none is left out), by ordered comparisons, the
// first of equal ones (out->runner, out->runnerIndex); -1 when no entry is
// above -inf (below +inf), NaNs never being taken.
//
// spkTiesAtBoundsF32 (v, n, magnitudes, bound, equalBound, atLeast, out):
// of x = |v[i]| (magnitudes) or v[i], i < n, how many are at or above the
// bound (atLeast) or at or below it, a NaN being neither, and the highest
// such i (out->count, out->last; -1 for none), and the same at equalBound
// (out->equalCount, out->equalLast).
//
// spkStretchSumsF32 (a, b, n, sums): for i < n in order, with x = a[i] and
// y = b[i] widened to double, sums[0] += x x, sums[1] += y y and sums[2] +=
// x y, each product and sum rounded once: what the plain loop gives, bit
// for bit, as a stretch taken in pieces does.
//
// spkPutIntoSumsF32 (values, n, slot, sum, latest, replacing): for i < n
// sum[i] = (sum[i] - slot[i]) + values[i] when replacing (the slot's old
// vector leaves the sum), else sum[i] + values[i], each step rounded once;
// then latest[i] = slot[i] = values[i]. No overlap.
#pragma once
#include <cstdint>

#include "primitives/frame/entries.h"

// One lane of spkNormaliseSlidingF64.
struct SpkSlidingLane {
  const double* corr;    // by lag
  const double* window;  // w: at least from + n - 1 + b values
  double xEnergy;
  double energy;  // in and out, as above
  float* out;     // n values
};

// Entries per run of spkRunExtremesF32's extremes.
constexpr int64_t kSpPeakRun = 64;

// What spkTiesAndRunnerF32 finds.
struct SpkTiesRunner {
  int64_t count;
  int64_t last;
  int64_t equalCount;
  int64_t equalLast;
  float runner;
  int64_t runnerIndex;
};

// What spkTiesAtBoundsF32 finds.
struct SpkTies {
  int64_t count;
  int64_t last;
  int64_t equalCount;
  int64_t equalLast;
};

#define SP_CORRELATOR_KERNELS(X)                                                                                       \
  X(void, spkNormaliseByEnergyF64, (const double* corr, double xEnergy, const double* energy, double* out, int64_t n)) \
  X(void, spkNormaliseSlidingF64,                                                                                      \
    (SpkSlidingLane * lanes, int32_t count, int64_t from, int64_t n, int64_t b, double bound))                         \
  X(void, spkMulConjugateC64, (const double* x, const double* y, double* out, int64_t bins))                           \
  X(void, spkWindowProductC64,                                                                                         \
    (const double* const* blocks, int32_t count, const double* x, double* out, int64_t bins))                          \
  X(void, spkSlideProductSumC64,                                                                                       \
    (double* sum, const double* x, const double* y, const double* xOut, const double* yOut, int64_t bins))             \
  X(void, spkWidenF32ToF64, (const float* src, double* dst, int64_t n))                                                \
  X(void, spkStretchSumsF32, (const float* a, const float* b, int64_t n, double* sums))                                \
  X(int64_t, spkCountTiesF32, (const float* v, int64_t n, float bound, bool atLeast, int64_t* last))                   \
  X(void, spkPutIntoSumsF32, (const float* values, int64_t n, float* slot, float* sum, float* latest, bool replacing)) \
  X(void, spkRunExtremesF32, (const float* src, int64_t n, float* runMax, float* runMin))                              \
  X(void, spkTiesAndRunnerF32,                                                                                         \
    (const float* v, int64_t n, float bound, float equalBound, bool atLeast, int64_t skip, SpkTiesRunner* out))        \
  X(void, spkTiesAtBoundsF32,                                                                                          \
    (const float* v, int64_t n, bool magnitudes, float bound, float equalBound, bool atLeast, SpkTies* out))

SP_DECLARE_KERNELS(SP_CORRELATOR_KERNELS)
