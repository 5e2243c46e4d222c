// A block of the reference and the test stretch over it, paired at a delay
// and read from the rings where they lie: the reference block ends
// `margin` samples before the newest sample paired at the delay, so that
// the test holds `margin` more samples on either side of it, for lags
// -margin .. margin.
#pragma once

#include <cstdint>

#include "Vantrel/frontend/DelayEstimator.h"
#include "Vantrel/frontend/RingTail.h"

struct PairedBlock {
  const float* ref = nullptr;   // `length` samples
  const float* test = nullptr;  // `length` + 2 `margin` samples
};

// false when the rings do not hold the block yet. The scratch arrays take
// a block or stretch that wraps around its ring.
inline bool ReadPairedBlock(const EstimationBlocks& blocks, int delay, uint32_t length, int64_t margin,
                            float* refScratch, float* testScratch, PairedBlock* out) {
  const int64_t block = int64_t(length);
  const int64_t refBack = margin + (delay < 0 ? -int64_t(delay) : 0);
  const int64_t testBack = delay > 0 ? int64_t(delay) : 0;
  const int64_t stretch = block + 2 * margin;
  if (blocks.refRing == nullptr || blocks.testRing == nullptr || blocks.ringLength <= 0) return false;
  if (refBack + block > blocks.streamEnd || testBack + stretch > blocks.streamEnd) return false;
  if (refBack + block > blocks.ringLength || testBack + stretch > blocks.ringLength) return false;
  const auto endBefore = [&](int end, int64_t back) {
    int64_t at = (int64_t(end) - back) % blocks.ringLength;
    return int(at < 0 ? at + blocks.ringLength : at);
  };
  out->ref = RingTailRun(blocks.refRing, endBefore(blocks.refEnd, refBack), blocks.ringLength, length, refScratch);
  out->test = RingTailRun(blocks.testRing, endBefore(blocks.testEnd, testBack), blocks.ringLength, uint32_t(stretch),
                          testScratch);
  return true;
}
