// A held vowel correlates as well a pitch period either way of its delay,
// and a step of one period in a pause leaves it looking the same to a look
// at the delay and a few lags about it. Where the frames' own samples
// doubted the delay, the look that would vouch for it again also
// correlates its blocks out to kLongestPeriodSeconds either side: a peak
// on each side, beyond a dip from the delay's lobe, within kNearTie of the
// one at the delay leaves the delay unvouched (a search would call it a
// near-tie). An echo or a room's rival lies on one side only.
#pragma once

#include <cstdint>

#include "Vantrel/frontend/DelayEstimator.h"
#include "Vantrel/frontend/FrontEndInternal.h"

class FRONT_END_INTERNAL CLookAlikes {
 public:
  static constexpr double kLongestPeriodSeconds = 0.02;  // voices down to 50 Hz
  static constexpr double kNearTie = 0.02;

  CLookAlikes() = default;
  ~CLookAlikes();
  CLookAlikes(const CLookAlikes&) = delete;
  CLookAlikes& operator=(const CLookAlikes&) = delete;

  // Blocks of `block` samples at `sampleRate`; false when memory runs out.
  bool Configure(uint32_t block, int sampleRate);
  // A new look: no blocks.
  void Clear();
  // Adds the block paired at `delay` whose test side ends with the
  // newest samples; false when the rings do not hold it, or the
  // correlation could not be taken (memory).
  bool Add(const EstimationBlocks& blocks, int delay);
  // Over the blocks added: look-alikes on both sides of the peak within
  // `nearLags` of the delay, on the correlation's side `sign` gives.
  // Blocks that could not be correlated count as look-alikes.
  bool Seen(float sign, int32_t nearLags) const;

 private:
  uint32_t m_block = 0;
  int32_t m_reach = 0;  // lags either side
  float* m_ref = nullptr;
  float* m_test = nullptr;
  float* m_sums = nullptr;  // one block's correlation, lag m_reach first
  double* m_ab = nullptr;   // summed over the blocks, per lag
  double* m_bb = nullptr;
  double m_aa = 0.0;
  int32_t m_blocks = 0;
  bool m_failed = false;
};
