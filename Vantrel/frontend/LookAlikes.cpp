/*
 * Sums, over the blocks added at one delay, a reference block's correlation with the test at every
 * lag within m_reach (the longest period in samples), together with both sides' energies. Seen
 * then asks whether, in the given polarity, the correlation rises again to the lobe's peak on both
 * sides of the delay. Configure sizes the arrays and clears them, Clear starts a new sum, and Add
 * accumulates one block. Once a correlation call has failed, Seen answers true until Clear runs.
 */
#include "Vantrel/frontend/LookAlikes.h"

#include <algorithm>
#include <cmath>

#include "Mathlib/MathlibPrim.h"
#include "Vantrel/DelaySearchRange.h"
#include "Vantrel/frontend/FrontEndAlloc.h"
#include "Vantrel/frontend/PairedBlock.h"

CLookAlikes::~CLookAlikes() {
  FreeArray(m_ref);
  FreeArray(m_test);
  FreeArray(m_sums);
  FreeArray(m_ab);
  FreeArray(m_bb);
}

bool CLookAlikes::Configure(uint32_t block, int sampleRate) {
  FreeArray(m_ref);
  FreeArray(m_test);
  FreeArray(m_sums);
  FreeArray(m_ab);
  FreeArray(m_bb);
  m_block = block;
  // For example, 0.02 s at 8000 Hz gives a reach of 160 and 321 lags. A negative rate gives a
  // reach of 0.
  m_reach = int32_t(std::lround(kLongestPeriodSeconds * double(std::max(sampleRate, 0))));
  const size_t lags = size_t(2 * m_reach + 1);
  m_ref = AllocateZeroed<float>(block, "the look-alike check's reference block");
  // The stretch read by Add spans block + 2 * m_reach samples, which fits in this array. Any
  // failed array makes Configure return false, and the destructor frees the rest.
  m_test = AllocateZeroed<float>(size_t(block) + lags, "the look-alike check's test stretch");
  m_sums = AllocateZeroed<float>(lags, "the look-alike check's block correlation");
  m_ab = AllocateZeroed<double>(lags, "the look-alike check's correlation sums");
  m_bb = AllocateZeroed<double>(lags, "the look-alike check's energy sums");
  Clear();
  return m_ref != nullptr && m_test != nullptr && m_sums != nullptr && m_ab != nullptr && m_bb != nullptr;
}

void CLookAlikes::Clear() {
  m_aa = 0.0;
  m_blocks = 0;
  m_failed = false;
  // With no sum arrays, only the counters are reset.
  if (m_ab == nullptr || m_bb == nullptr) return;
  std::fill(m_ab, m_ab + 2 * m_reach + 1, 0.0);
  std::fill(m_bb, m_bb + 2 * m_reach + 1, 0.0);
}

bool CLookAlikes::Add(const EstimationBlocks& blocks, int delay) {
  if (m_ref == nullptr || m_block == 0) return false;
  PairedBlock paired;
  if (!ReadPairedBlock(blocks, delay, m_block, m_reach, m_ref, m_test, &paired)) return false;
  const float* ref = paired.ref;
  const float* test = paired.test;
  const int64_t block = int64_t(m_block);
  const int64_t stretch = block + 2 * int64_t(m_reach);
  const double aa = duvuvDotF32(ref, ref, int32_t(block));
  const int32_t lags = 2 * m_reach + 1;
  // As the search, a block counts only with energy in both signals.
  const double least = DELAY_SEARCH_BLOCK_ENERGY_PER_SAMPLE * double(block);
  // A quiet block returns true but adds nothing and is not counted in m_blocks.
  if (aa <= least || duvuvDotF32(test + m_reach, test + m_reach, int32_t(block)) <= least) return true;
  // Entry m pairs reference sample j with test sample j + m: lag m_reach - m.
  double bb = duvuvDotF32(test, test, int32_t(block));
  if (duvuvCrossCorrF32(0, ref, int32_t(block), test, int32_t(stretch), m_sums, lags, 0) != 0) {
    m_failed = true;
    return false;
  }
  m_aa += aa;
  for (int32_t m = 0; m < lags; ++m) {
    m_ab[m] += m_sums[m];
    // The clamp keeps rounding in the running sum from turning a lag's energy negative.
    m_bb[m] += std::max(0.0, bb);
    // The stretch ends with the last lag's window: read in place from a
    // ring, the sample after it may lie past the ring's end.
    if (m + 1 == lags) break;
    const double leaving = test[m], entering = test[m + block];
    bb += entering * entering - leaving * leaving;
  }
  ++m_blocks;
  return true;
}

bool CLookAlikes::Seen(float sign, int32_t nearLags) const {
  if (m_failed) return true;
  if (m_blocks == 0 || m_reach <= nearLags) return false;
  const double side = sign < 0.0f ? -1.0 : 1.0;
  const auto rho = [&](int32_t lag) {
    // Lag 0 is entry m_reach.
    const int32_t m = m_reach - lag;
    const double energy = m_aa * m_bb[m];
    return energy > 0.0 ? side * m_ab[m] / std::sqrt(energy) : 0.0;
  };
  // The peak is the best normalised correlation within nearLags of the delay, with its sign
  // flipped for an inverted pair.
  double peak = rho(0);
  for (int32_t lag = -nearLags; lag <= nearLags; ++lag) peak = std::max(peak, rho(lag));
  const auto rivalOn = [&](int32_t direction) {
    // Out from the delay's lobe: a peak that rises again from a dip.
    double dip = rho(direction * nearLags);
    for (int32_t lag = nearLags + 1; lag <= m_reach; ++lag) {
      const double value = rho(direction * lag);
      dip = std::min(dip, value);
      // A rival needs a value within kNearTie of the peak after a dip at least kNearTie below that
      // value. A plain slow fall from the lobe never qualifies.
      if (value >= peak - kNearTie && dip <= value - kNearTie) return true;
    }
    return false;
  };
  return rivalOn(1) && rivalOn(-1);
}
