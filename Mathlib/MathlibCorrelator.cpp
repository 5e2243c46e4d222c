/*
 * Forwards each of the front end's correlator vector loops, argument for argument, to the kernel
 * that SP_RUNNING_KERNEL picks from the running variant set. No wrapper checks or changes its
 * arguments, so the pointer, length and aliasing rules are the kernels' own. The wrappers share no
 * state and need no order of calls.
 */
#include "Mathlib/MathlibCorrelator.h"

#include "primitives/correlation/correlator_kernels.h"
#include "primitives/frame/running_kernel.h"

void MathlibNormaliseByEnergyF64(const double* corr, double xEnergy, const double* energy, double* out, int64_t n) {
  // Passing out equal to corr normalises in place; xEnergy is one scalar applied against every
  // energy[k].
  SP_RUNNING_KERNEL(spkNormaliseByEnergyF64)(corr, xEnergy, energy, out, n);
}

void MathlibNormaliseSlidingF64(SpkSlidingLane* lanes, int32_t count, int64_t from, int64_t n, int64_t b,
                                double bound) {
  // The lanes array is handed over as given, so the kernel's writes into the lanes are what the
  // caller sees afterwards.
  SP_RUNNING_KERNEL(spkNormaliseSlidingF64)(lanes, count, from, n, b, bound);
}

void MathlibMulConjugateC64(const double* x, const double* y, double* out, int64_t bins) {
  SP_RUNNING_KERNEL(spkMulConjugateC64)(x, y, out, bins);
}

void MathlibWindowProductC64(const double* const* blocks, int32_t count, const double* x, double* out, int64_t bins) {
  SP_RUNNING_KERNEL(spkWindowProductC64)(blocks, count, x, out, bins);
}

void MathlibSlideProductSumC64(double* sum, const double* x, const double* y, const double* xOut, const double* yOut,
                               int64_t bins) {
  SP_RUNNING_KERNEL(spkSlideProductSumC64)(sum, x, y, xOut, yOut, bins);
}

void MathlibWidenF32ToF64(const float* src, double* dst, int64_t n) {
  SP_RUNNING_KERNEL(spkWidenF32ToF64)(src, dst, n);
}

void MathlibStretchSumsF32(const float* a, const float* b, int64_t n, double* sums) {
  SP_RUNNING_KERNEL(spkStretchSumsF32)(a, b, n, sums);
}

// The count is the kernel's return value, passed back unchanged; *last is written by the kernel.
int64_t MathlibCountTiesF32(const float* v, int64_t n, float bound, bool atLeast, int64_t* last) {
  return SP_RUNNING_KERNEL(spkCountTiesF32)(v, n, bound, atLeast, last);
}

void MathlibRunExtremesF32(const float* src, int64_t n, float* runMax, float* runMin) {
  SP_RUNNING_KERNEL(spkRunExtremesF32)(src, n, runMax, runMin);
}

void MathlibTiesAndRunnerF32(const float* v, int64_t n, float bound, float equalBound, bool atLeast, int64_t skip,
                             SpkTiesRunner* out) {
  // The result goes only through out; nothing is returned, so out must point to a writable
  // SpkTiesRunner.
  SP_RUNNING_KERNEL(spkTiesAndRunnerF32)(v, n, bound, equalBound, atLeast, skip, out);
}

void MathlibTiesAtBoundsF32(const float* v, int64_t n, bool magnitudes, float bound, float equalBound, bool atLeast,
                            SpkTies* out) {
  SP_RUNNING_KERNEL(spkTiesAtBoundsF32)(v, n, magnitudes, bound, equalBound, atLeast, out);
}

void MathlibPutIntoSumsF32(const float* values, int64_t n, float* slot, float* sum, float* latest, bool replacing) {
  // With replacing false the slot's old value is not subtracted, which suits a slot not yet
  // counted in the sum.
  SP_RUNNING_KERNEL(spkPutIntoSumsF32)(values, n, slot, sum, latest, replacing);
}
