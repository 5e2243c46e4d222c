#include "Vantrel/frontend/CorrelatorSet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "Vantrel/DelaySearchRange.h"
#include "Vantrel/RefusalNote.h"
#include "Vantrel/frontend/FrontEndAlloc.h"
#include "Vantrel/frontend/LobePlacement.h"

namespace {

constexpr int32_t kMinBlocks = 4;
constexpr int32_t kReliableBlocks = DELAY_SEARCH_RELIABLE_BLOCKS;

}  // namespace

int CCorrelatorSet::Init(uint32_t blockLen, uint32_t window, int32_t count, uint32_t frame) {
  Free();
  m_count = count < 1 ? 1 : (count > 2 ? 2 : count);
  m_blockLen = blockLen;
  m_windowLen = window;
  m_energyThreshold = 800.0 * double(blockLen);
  m_correlators = spkAllocationRefused() ? nullptr : new (std::nothrow) CBlockCorrelator[m_count];
  if (m_correlators == nullptr) {
    NoteOutOfMemory("CCorrelatorSet::Init()", size_t(m_count) * sizeof(CBlockCorrelator),
                    "the delay search's correlators");
    m_count = 0;
    return 0;
  }
  m_result = CORRRESULT{};
  m_failed = false;
  m_hasPeak = false;
  int result = 1;
  for (int32_t i = 0; i < m_count; ++i) {
    m_energy[i] = 0.0;
    m_fed[i] = 0;
    m_peak[i] = m_secondPeak[i] = 0.0f;
    m_peakPos[i] = m_secondPos[i] = 0;
    m_fedCount[i] = m_fedNext[i] = 0;
    result = m_correlators[i].Init(blockLen, window, kHistoryBlocks);
    // One FFT spec serves the set: every correlator has its length.
    if (i > 0) m_correlators[i].ShareTransformsOf(m_correlators[0]);
    if (result == 0) break;
  }
  if (result != 0 && !m_blockTransforms.Init(blockLen, window)) result = 0;
  if (result != 0 && !m_segments.Init(blockLen, window)) result = 0;
  if (result != 0 && !m_frameSums.Init(blockLen, window, frame, CWindowSegments::kMinBlocksPerWindow)) result = 0;
  // Refused: no correlators, as before the first Init.
  if (result == 0) Free();
  return result;
}

void CCorrelatorSet::ClearHistory() {
  for (int32_t i = 0; i < m_count; ++i) {
    m_correlators[i].Clear();
    m_energy[i] = 0.0;
    m_fed[i] = 0;
    m_peak[i] = m_secondPeak[i] = 0.0f;
    m_peakPos[i] = m_secondPos[i] = 0;
    m_fedCount[i] = m_fedNext[i] = 0;
  }
  m_blockTransforms.Clear();
  m_segments.Clear();
  m_frameSums.Clear();
  m_result = CORRRESULT{};
  m_failed = false;
  m_hasPeak = false;
}

void CCorrelatorSet::Free() {
  delete[] m_correlators;
  m_correlators = nullptr;
  m_count = 0;
  m_blockTransforms.Free();
  m_segments.Free();
  m_frameSums.Free();
}

int CCorrelatorSet::Feed(const float* refRing, int refEnd, double refEnergy, const float* testRing, int testEnd,
                         double testEnergy, int ringLength, int64_t streamEnd) {
  if (m_count == 0) return 1;
  const auto noteFed = [&](int32_t index) {
    m_fedEnd[index][m_fedNext[index]] = streamEnd;
    m_fedNext[index] = (m_fedNext[index] + 1) % kHistoryBlocks;
    if (m_fedCount[index] < kHistoryBlocks) ++m_fedCount[index];
  };
  const double threshold = DELAY_SEARCH_BLOCK_ENERGY_PER_SAMPLE * double(m_blockLen);
  CBlockCorrelator* fed[2] = {};
  CBlockCorrelator::Source sources[2] = {};
  int feeding = 0;
  m_fed[0] = refEnergy > threshold ? 1 : 0;
  if (m_fed[0] != 0) {
    fed[feeding] = &m_correlators[0];
    sources[feeding++] = {refRing, refEnd, testRing, testEnd, ringLength};
    m_energy[0] += refEnergy;
    noteFed(0);
  }
  if (m_count >= 2) {
    m_fed[1] = testEnergy > threshold ? 1 : 0;
    if (m_fed[1] != 0) {
      fed[feeding] = &m_correlators[1];
      sources[feeding++] = {testRing, testEnd, refRing, refEnd, ringLength};
      m_energy[1] += testEnergy;
      noteFed(1);
    }
  }
  // A window put together elsewhere slides on with the count.
  for (int f = 0; f < feeding; ++f) sources[f].streamEnd = streamEnd;
  bool failed = false;
  if (!UseFrameSums(refRing, refEnd, testRing, testEnd, ringLength, streamEnd, fed, sources, feeding, &failed)) {
    UseBlockTransforms(refRing, refEnd, testRing, testEnd, ringLength, streamEnd, fed, sources, feeding);
    failed = !UseWindowSegments(refRing, refEnd, testRing, testEnd, ringLength, streamEnd, fed, sources, feeding);
  }
  if (!failed && CBlockCorrelator::ProcessEach(fed, sources, feeding)) return 1;
  m_failed = true;
  TraceRefusal(RefusalCode::MathFailure, "CCorrelatorSet::Feed", -1,
               "the delay search's transform of %u points failed (out of memory)", m_windowLen);
  return 0;
}

void CCorrelatorSet::UseBlockTransforms(const float* refRing, int refEnd, const float* testRing, int testEnd,
                                     int ringLength, int64_t streamEnd, CBlockCorrelator* const fed[],
                                     CBlockCorrelator::Source sources[], int feeding) {
  if (!m_blockTransforms.Usable() || m_count < 2) return;
  // A feed that takes no block breaks the run of blocks.
  if (feeding == 0) {
    m_blockTransforms.Clear();
    return;
  }
  const bool windows =
      m_blockTransforms.Take(m_correlators[0].TransformHandle(), refRing, refEnd, testRing, testEnd, ringLength, streamEnd);
  // Before the chain holds a window, the blocks' transforms still serve:
  // only the windows need one.
  if (!m_blockTransforms.Taken()) return;
  // Correlator 0 takes a reference block against the test's window, 1 the other way round.
  for (int f = 0; f < feeding; ++f) {
    const int signal = fed[f] == &m_correlators[0] ? 0 : 1;
    sources[f].blockSpectrum = m_blockTransforms.Block(signal);
    if (!windows) continue;
    sources[f].product = m_blockTransforms.WindowProduct(1 - signal, sources[f].blockSpectrum);
    sources[f].blockSamples = m_blockTransforms.BlockSamples(signal);
    sources[f].windowSamples = m_blockTransforms.WindowSamples(1 - signal);
  }
}

bool CCorrelatorSet::UseFrameSums(const float* refRing, int refEnd, const float* testRing, int testEnd,
                                  int ringLength, int64_t streamEnd, CBlockCorrelator* const fed[],
                                  CBlockCorrelator::Source sources[], int feeding, bool* failed) {
  // Every feed moves the sums on, fed or not, so that the chain holds.
  if (!m_frameSums.Usable() || m_count < 2) return false;
  if (!m_frameSums.Take(m_correlators[0].TransformHandle(), refRing, refEnd, testRing, testEnd, ringLength,
                        streamEnd)) {
    // A transform that failed fails the feed, as on the other ways.
    *failed = m_frameSums.TransformFailed();
    return *failed;
  }
  if (m_frameSums.NeedsSeed()) {
    // Stretches that cannot serve these rings leave the feed to the other
    // ways, and the sums to a new chain.
    if (!m_segments.Begin(m_correlators[0].TransformHandle(), refRing, refEnd, testRing, testEnd, ringLength,
                          streamEnd)) {
      m_frameSums.Clear();
      return false;
    }
    if (!SeedFrameSums()) {
      *failed = true;
      return true;
    }
  }
  // Correlator 0 takes a reference block against the test's window, 1 the
  // other way round. Their correlations come in run by run as the
  // correlators normalise them.
  double* outs[2] = {};
  for (int f = 0; f < feeding; ++f) {
    const int signal = fed[f] == &m_correlators[0] ? 0 : 1;
    double* room = fed[f]->CorrelationRoom();
    if (room == nullptr) {
      *failed = true;
      return true;
    }
    outs[signal] = room;
    sources[f].correlation = room;
    sources[f].runs = &m_frameRuns;
  }
  if (feeding > 0 && !m_frameSums.BeginRuns(outs)) *failed = true;
  return true;
}

bool CCorrelatorSet::SeedFrameSums() {
  // Each correlator's room holds its block signal's correlation until the
  // sums are seeded from it (0: the reference's block, 1: the test's).
  for (int signal = 0; signal < 2; ++signal) {
    double* room = m_correlators[signal].CorrelationRoom();
    if (room == nullptr || !m_segments.Correlate(signal, room) || !m_frameSums.Seed(signal, room)) return false;
  }
  return true;
}

bool CCorrelatorSet::UseWindowSegments(const float* refRing, int refEnd, const float* testRing, int testEnd,
                                       int ringLength, int64_t streamEnd, CBlockCorrelator* const fed[],
                                       CBlockCorrelator::Source sources[], int feeding) {
  if (!m_segments.Usable() || m_count < 2 || feeding == 0) return true;
  if (!m_segments.Begin(m_correlators[0].TransformHandle(), refRing, refEnd, testRing, testEnd, ringLength, streamEnd))
    return true;
  // Correlator 0 takes a reference block against the test's window, 1 the
  // other way round.
  for (int f = 0; f < feeding; ++f) {
    const int signal = fed[f] == &m_correlators[0] ? 0 : 1;
    double* room = fed[f]->CorrelationRoom();
    if (room == nullptr || !m_segments.Correlate(signal, room)) return false;
    sources[f].correlation = room;
  }
  return true;
}

bool CCorrelatorSet::BlockSpan(int32_t index, int64_t* first, int64_t* end) const {
  if (index < 0 || index >= m_count || m_fedCount[index] == 0) return false;
  const uint32_t newest = (m_fedNext[index] + kHistoryBlocks - 1) % kHistoryBlocks;
  const uint32_t oldest = m_fedCount[index] < kHistoryBlocks ? 0 : m_fedNext[index];
  *first = m_fedEnd[index][oldest] - int64_t(m_blockLen);
  *end = m_fedEnd[index][newest];
  return true;
}

int32_t CCorrelatorSet::DelayAt(int32_t index, int32_t pos) const {
  const int32_t delay = int32_t(m_windowLen) - pos;
  return index == 1 ? -delay : delay;
}

int CCorrelatorSet::Pick(bool absolute, float sign, bool withSecond, int relaxed) {
  const int32_t reliableCount = relaxed != 0 ? 1 : kReliableBlocks;
  PeakChoice choice;
  FindBestPeak(absolute, sign, withSecond, relaxed, &choice);
  const int32_t bestIndex = choice.index;
  m_hasPeak = bestIndex >= 0;
  if (bestIndex < 0) {
    // Nothing to pick yet: no delay rather than the edge of the window.
    m_result.delay = 0;
    m_result.quality = 0.0f;
    if (withSecond) {
      m_result.secondDelay = 0;
      m_result.secondQuality = 0.0f;
    }
    m_result.flags = CORR_NOT_RELIABLE;
    return 1;
  }
  m_result.delay = DelayAt(bestIndex, m_peakPos[bestIndex]);
  m_result.quality = m_peak[bestIndex] * 100.0f;
  if (m_placeInLobe) {
    const float side = absolute ? m_peak[bestIndex] : (sign >= 0.0f ? 1.0f : -1.0f);
    const int32_t top = SharpenedTop(m_result.delay, side, relaxed);
    if (top != m_result.delay && SharpenedClearOfChance(top, m_result.delay, side, relaxed)) m_result.delay = top;
  }
  if (withSecond) {
    // Signed like the first peak, so that both compare with a delay.
    m_result.secondDelay = DelayAt(bestIndex, m_secondPos[bestIndex]);
    m_result.secondQuality = m_secondPeak[bestIndex] * 100.0f;
  }
  const bool ambiguous = PeakIsAmbiguous(choice);
  m_result.flags = ambiguous ? CORR_AMBIGUOUS : 0;
  if (choice.magnitude > kStrongPeak && (!withSecond || choice.allFed) && !ambiguous)
    m_result.flags |= CORR_STRONG_PEAK;
  if (choice.count >= reliableCount && m_energy[bestIndex] >= m_energyThreshold)
    m_result.flags |= CORR_ENOUGH_DATA;
  else
    m_result.flags |= CORR_NOT_RELIABLE;
  return 1;
}

namespace {

// The sum of the squared sharpened values of entries first .. last of `v`
// (each with both neighbours). The differences of neighbouring entries are
// taken in single precision, as the entries are held, and summed in four
// lanes side by side: a walk over the whole window at every placement.
double SharpenedSquares(const float* v, int64_t first, int64_t last) {
  double lanes[4] = {};
  int64_t e = first;
  for (; e + 3 <= last; e += 4)
    for (int j = 0; j < 4; ++j) {
      const double sharp = double(2.0f * v[e + j] - v[e + j - 1] - v[e + j + 1]);
      lanes[j] += sharp * sharp;
    }
  for (; e <= last; ++e) {
    const double sharp = double(2.0f * v[e] - v[e - 1] - v[e + 1]);
    lanes[0] += sharp * sharp;
  }
  return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

}  // namespace

// The mean vectors of both correlators (the newest ones when relaxed), read
// by delay on the side a sign gives.
class CCorrelatorSet::MeanVectors {
 public:
  MeanVectors(CCorrelatorSet& set, float sign, int relaxed)
      : m_set(set),
        m_reach(int64_t(set.m_windowLen) - int64_t(set.m_blockLen)),
        m_sense(sign < 0.0f ? -1.0 : 1.0) {
    for (int32_t i = 0; i < set.m_count; ++i)
      set.m_correlators[i].MaxSigned(nullptr, nullptr, nullptr, nullptr, &m_vectors[i], &m_divisors[i], 1, relaxed);
  }
  // Delay d >= 0 is correlator 0's entry W - d, below 0 correlator 1's W + d
  // (entry W, delay 0, is held at 0 by both); false beyond the delays held.
  bool At(int32_t d, double* out) const {
    const int i = d < 0 ? 1 : 0;
    const int64_t size = d < 0 ? -int64_t(d) : int64_t(d);
    if (!Holds(i) || size > m_reach) return false;
    *out = m_sense * double(m_vectors[i][size != 0 ? int64_t(m_set.m_windowLen) - size : 0]) / double(m_divisors[i]);
    return true;
  }
  // The root mean square of the sharpened mean at the delays more than
  // `apart` from `delay` whose neighbours both lie on one correlator's
  // side; 0 where there is none.
  double SharpenedRmsApartFrom(int32_t delay, int64_t apart) const {
    double squares = 0.0;
    int64_t count = 0;
    const int64_t w = m_set.m_windowLen;
    for (int i = 0; i < 2; ++i) {
      if (!Holds(i)) continue;
      // Sizes 2 .. reach - 1 of this side, at entries W - size, away from
      // `delay` (its size on this side, which may lie on the other).
      const int64_t at = i == 0 ? int64_t(delay) : -int64_t(delay);
      double side = 0.0;
      const auto add = [&](int64_t from, int64_t to) {  // sizes [from, to]
        from = std::max<int64_t>(from, 2);
        to = std::min<int64_t>(to, m_reach - 1);
        if (from > to) return;
        side += SharpenedSquares(m_vectors[i], w - to, w - from);
        count += to - from + 1;
      };
      add(2, at - apart - 1);
      add(at + apart + 1, m_reach - 1);
      squares += side / (double(m_divisors[i]) * double(m_divisors[i]));
    }
    return count > 0 ? std::sqrt(squares / double(count)) : 0.0;
  }

 private:
  bool Holds(int i) const { return i < m_set.m_count && m_vectors[i] != nullptr && m_divisors[i] != 0; }
  const CCorrelatorSet& m_set;
  int64_t m_reach;
  double m_sense;
  const float* m_vectors[2] = {};
  int32_t m_divisors[2] = {};
};

int32_t CCorrelatorSet::SharpenedTop(int32_t delay, float sign, int relaxed, int32_t radius) {
  const MeanVectors means(*this, sign, relaxed);
  auto meanAt = [&](int32_t d, double* out) { return means.At(d, out); };
  const int32_t top = radius > 0 ? SharpestWithin(meanAt, delay, radius) : SharpestInLobe(meanAt, delay);
  // Off the plain top only where the blocks, one by one, top there
  // sharpened: a low signal under broadband noise has a flat sharpened
  // lobe whose top wanders by samples, where a close echo's shifts every
  // block's the same way. The newest vectors alone leave no blocks to ask.
  if (relaxed == 0 && top != delay && !BlocksSharpenAt(top, delay, sign, kSharpenErrors)) return delay;
  return top;
}

bool CCorrelatorSet::SharpenedClearOfChance(int32_t top, int32_t delay, float sign, int relaxed) {
  const MeanVectors means(*this, sign, relaxed);
  double left = 0.0, mid = 0.0, right = 0.0, plainLeft = 0.0, plainMid = 0.0, plainRight = 0.0;
  if (!means.At(top - 1, &left) || !means.At(top, &mid) || !means.At(top + 1, &right) ||
      !means.At(delay - 1, &plainLeft) || !means.At(delay, &plainMid) || !means.At(delay + 1, &plainRight))
    return true;
  // Beyond the lobe SharpestInLobe walks, the sharpened mean holds no path
  // of this one: what it reaches there is chance and the signal's repeats.
  const double chance = means.SharpenedRmsApartFrom(delay, 2 * kLobeReach);
  // No delays beyond the lobe to judge by: its shape is all there is.
  if (chance <= 0.0) return true;
  const double gain = Sharpened(left, mid, right) - Sharpened(plainLeft, plainMid, plainRight);
  return gain > kSharpenedOverChance * chance;
}

void CCorrelatorSet::FindBestPeak(bool absolute, float sign, bool withSecond, int relaxed, PeakChoice* choice) {
  const int32_t minCount = relaxed != 0 ? 1 : kMinBlocks;
  for (int32_t i = 0; i < m_count; ++i) {
    int32_t count = 0;
    // A pick without the second peak skips its search.
    int32_t* const secondPos = withSecond ? &m_secondPos[i] : nullptr;
    float* const secondPeak = withSecond ? &m_secondPeak[i] : nullptr;
    if (absolute)
      m_correlators[i].MaxAbs(&m_peakPos[i], &m_peak[i], secondPos, secondPeak, nullptr, &count, relaxed,
                              &choice->equalPeaks[i]);
    else
      m_correlators[i].MaxSigned(&m_peakPos[i], &m_peak[i], secondPos, secondPeak, nullptr, &count,
                                 sign >= 0.0f ? 1 : 0, relaxed, &choice->equalPeaks[i]);
    choice->allFed = choice->allFed && m_fed[i] != 0;
    choice->qualifies[i] = count >= minCount;
    if (!choice->qualifies[i]) continue;
    const float magnitude = std::fabs(m_peak[i]);
    const int32_t bestIndex = choice->index;
    const float best = choice->magnitude;
    // Peaks equal within rounding: the delay nearest 0 wins (the first correlator on a full tie).
    const bool better = bestIndex < 0 || magnitude > best + BLOCK_CORR_EQUAL_PEAK ||
                        (magnitude >= best - BLOCK_CORR_EQUAL_PEAK &&
                         std::abs(DelayAt(i, m_peakPos[i])) < std::abs(DelayAt(bestIndex, m_peakPos[bestIndex])));
    if (better) {
      choice->magnitude = magnitude;
      choice->index = i;
      choice->count = count;
    }
  }
}

bool CCorrelatorSet::PeakIsAmbiguous(const PeakChoice& choice) const {
  // Another peak at another delay as high, or closer than the errors of
  // the two means allow, leaves the delay open; the other correlator's
  // peak within the lobe of the best (a delay near 0 seen from both sides)
  // is the same peak.
  const int32_t bestIndex = choice.index;
  const float best = choice.magnitude;
  bool ambiguous = choice.equalPeaks[bestIndex] > 0;
  const double bestError = m_correlators[bestIndex].PeakError();
  for (int32_t i = 0; i < m_count; ++i) {
    const int32_t lobe = std::max(m_correlators[bestIndex].PeakLobe(), m_correlators[i].PeakLobe());
    const int64_t apart = std::abs(int64_t(DelayAt(i, m_peakPos[i])) - int64_t(m_result.delay));
    if (i == bestIndex || !choice.qualifies[i] || apart == 0) continue;
    if (apart <= lobe && double(std::fabs(m_peak[i])) < double(best) + double(BLOCK_CORR_EQUAL_PEAK)) continue;
    const double error = bestError + m_correlators[i].PeakError();
    const double margin = std::max(double(BLOCK_CORR_EQUAL_PEAK), BLOCK_CORR_SETTLING_ERRORS * error);
    if (double(std::fabs(m_peak[i])) >= double(best) - margin) ambiguous = true;
  }
  return ambiguous;
}

int CCorrelatorSet::PickBest(int* ok, CORRRESULT** result, int useAbs, int relaxed) {
  Pick(useAbs != 0, 1.0f, false, relaxed);
  if (ok != nullptr) *ok = 1;
  if (result != nullptr) *result = &m_result;
  return 1;
}

int CCorrelatorSet::PickBestSigned(int* ok, CORRRESULT** result, float sign, int relaxed) {
  Pick(false, sign, true, relaxed);
  if (ok != nullptr) *ok = 1;
  if (result != nullptr) *result = &m_result;
  return 1;
}

double CCorrelatorSet::BestApartFrom(int32_t delay, int32_t apart, int side) {
  double best = 0.0;
  for (int32_t i = 0; i < m_count; ++i) apart = std::max(apart, m_correlators[i].PeakLobe());
  // Largest magnitude over entries [lo, hi) of a correlator's sums,
  // clipped to the entries [B, W) that hold the delays whole blocks reach.
  const auto largestIn = [this](int32_t i, int64_t lo, int64_t hi) {
    return m_correlators[i].LargestMagnitude(lo, hi);
  };
  const int64_t w = m_windowLen;
  for (int32_t i = 0; i < m_count; ++i) {
    const float* vector = nullptr;
    int32_t divisor = 0;
    m_correlators[i].MaxSigned(nullptr, nullptr, nullptr, nullptr, &vector, &divisor, 1, 0);
    if (vector == nullptr || divisor == 0 || m_blockLen > m_windowLen) continue;
    // Entry pos holds the delay W - pos (correlator 0) or pos - W (1): the
    // delays more than `apart` above `delay` and those more than `apart`
    // below it are each one run of entries.
    const int64_t above = i == 1 ? w + delay + apart + 1 : 0;
    const int64_t aboveEnd = i == 1 ? w : w - delay - apart;
    const int64_t below = i == 1 ? 0 : w - delay + apart + 1;
    const int64_t belowEnd = i == 1 ? w + delay - apart : w;
    float largest = 0.0f;
    if (side >= 0) largest = std::max(largest, largestIn(i, above, aboveEnd));
    if (side <= 0) largest = std::max(largest, largestIn(i, below, belowEnd));
    best = std::max(best, double(largest) * 100.0 / double(divisor));
  }
  return best;
}

CCorrelatorSet::BlockPeaks CCorrelatorSet::PeaksOfBlocks(int32_t delay, int32_t radius, float sign) const {
  BlockPeaks peaks;
  if (m_count == 0 || m_blockLen > m_windowLen) return peaks;
  const int64_t reach = int64_t(m_windowLen) - int64_t(m_blockLen);
  const float side = sign < 0.0f ? -1.0f : 1.0f;
  int32_t each[kHistoryBlocks] = {};
  int32_t held = 0;
  for (int32_t i = 0; i < m_count; ++i) held = std::max(held, m_correlators[i].Blocks());
  for (int32_t age = 0; age < held; ++age) {
    // Correlator 0 holds the delays from 0 up, correlator 1 those below 0,
    // both at lag W - B - |delay|; each block is judged on its own vector.
    const float* ahead = m_correlators[0].BlockVector(age);
    const float* behind = m_count > 1 ? m_correlators[1].BlockVector(age) : nullptr;
    // The delays a vector holds, |d| <= reach, form one range: the first
    // of them opens the search, and the rest go by selects, without a
    // branch on the data.
    const int64_t first = std::max<int64_t>(int64_t(delay) - radius, behind != nullptr ? -reach : 0);
    const int64_t last = std::min<int64_t>(int64_t(delay) + radius, ahead != nullptr ? reach : -1);
    if (first > last) continue;
    float best = side * (first >= 0 ? ahead[reach - first] : behind[reach + first]);
    int32_t at = int32_t(first);
    for (int64_t d = first + 1; d <= std::min<int64_t>(last, -1); ++d) {
      const float value = side * behind[reach + d];
      at = value > best ? int32_t(d) : at;
      best = value > best ? value : best;
    }
    for (int64_t d = std::max<int64_t>(first + 1, 0); d <= last; ++d) {
      const float value = side * ahead[reach - d];
      at = value > best ? int32_t(d) : at;
      best = value > best ? value : best;
    }
    if (peaks.blocks < int32_t(kHistoryBlocks)) each[peaks.blocks++] = at;
  }
  if (peaks.blocks == 0) return peaks;
  // One block in eight at either end is left out: a quiet block's own
  // peak wanders over its lobe whatever the delay does.
  std::sort(each, each + peaks.blocks);
  const int32_t trimmed = peaks.blocks / 8;
  peaks.lowest = each[trimmed];
  peaks.highest = each[peaks.blocks - 1 - trimmed];
  return peaks;
}

// Each held block's own correlation at a delay, from the correlator that
// holds that side of it, on the side a sign gives.
class CCorrelatorSet::HeldBlocks {
 public:
  HeldBlocks(const CCorrelatorSet& set, float sign)
      : m_set(set), m_reach(int64_t(set.m_windowLen) - int64_t(set.m_blockLen)), m_side(sign < 0.0f ? -1.0f : 1.0f) {
    for (int32_t i = 0; i < set.m_count; ++i) m_held = std::max(m_held, set.m_correlators[i].Blocks());
    // Each block's vectors looked up once, not once per delay (the
    // correlators hold kHistoryBlocks; any beyond would be looked up as they go).
    for (int32_t age = 0; age < std::min(m_held, int32_t(kHistoryBlocks)); ++age) {
      m_ahead[age] = LookUp(age, true);
      m_behind[age] = LookUp(age, false);
    }
  }
  int32_t Held() const { return m_held; }
  bool At(int32_t age, int64_t d, float* out) const {
    const float* vector = age < int32_t(kHistoryBlocks) ? (d >= 0 ? m_ahead[age] : m_behind[age]) : LookUp(age, d >= 0);
    const int64_t lag = m_reach - (d >= 0 ? d : -d);
    if (vector == nullptr || lag < 0) return false;
    *out = m_side * vector[lag];
    return true;
  }

 private:
  const float* LookUp(int32_t age, bool delayUp) const {
    if (delayUp) return m_set.m_correlators[0].BlockVector(age);
    return m_set.m_count > 1 ? m_set.m_correlators[1].BlockVector(age) : nullptr;
  }
  const CCorrelatorSet& m_set;
  int64_t m_reach;
  float m_side;
  int32_t m_held = 0;
  const float* m_ahead[kHistoryBlocks] = {};
  const float* m_behind[kHistoryBlocks] = {};
};

namespace {

// Differences summed, and whether their mean stands above `errors`
// standard errors of it (from two on).
struct DifferenceMean {
  double sum = 0.0;
  double squares = 0.0;
  int32_t count = 0;
  void Add(double difference) {
    sum += difference;
    squares += difference * difference;
    ++count;
  }
  bool Resolved(double errors) const {
    const double mean = sum / count;
    const double variance = std::max(0.0, squares / count - mean * mean) * count / (count - 1);
    return mean > errors * std::sqrt(variance / count);
  }
};

}  // namespace

int32_t CCorrelatorSet::UnresolvedWithin(int32_t delay, float sign, int32_t radius, double errors) const {
  if (m_count == 0 || m_blockLen > m_windowLen) return 0;
  const HeldBlocks blocks(*this, sign);
  int32_t unresolved = 0;
  for (int32_t j = -radius; j <= radius; ++j) {
    if (j == 0) continue;
    DifferenceMean difference;
    for (int32_t age = 0; age < blocks.Held(); ++age) {
      float at = 0.0f, off = 0.0f;
      if (!blocks.At(age, delay, &at) || !blocks.At(age, int64_t(delay) + j, &off)) continue;
      difference.Add(double(at) - double(off));
    }
    if (difference.count < 2) return 0;
    if (!difference.Resolved(errors)) unresolved = std::max(unresolved, std::abs(j));
  }
  return unresolved;
}

bool CCorrelatorSet::BlocksSharpenAt(int32_t sharp, int32_t plain, float sign, double errors) const {
  if (m_count == 0 || m_blockLen > m_windowLen) return true;
  const HeldBlocks blocks(*this, sign);
  const auto sharpened = [&](int32_t age, int64_t d, double* out) {
    float left = 0.0f, mid = 0.0f, right = 0.0f;
    if (!blocks.At(age, d - 1, &left) || !blocks.At(age, d, &mid) || !blocks.At(age, d + 1, &right)) return false;
    *out = Sharpened(double(left), double(mid), double(right));
    return true;
  };
  DifferenceMean difference;
  for (int32_t age = 0; age < blocks.Held(); ++age) {
    double atSharp = 0.0, atPlain = 0.0;
    if (sharpened(age, sharp, &atSharp) && sharpened(age, plain, &atPlain)) difference.Add(atSharp - atPlain);
  }
  // Too few blocks to judge: the lobe's shape is all there is to go by.
  return difference.count < 2 || difference.Resolved(errors);
}

double CCorrelatorSet::SteadyMeanErrorAtLagZero(double errors) const {
  if (m_count == 0 || m_blockLen > m_windowLen) return 0.0;
  const CBlockCorrelator& correlator = m_correlators[0];
  const int32_t blocks = correlator.Blocks();
  if (blocks < 4) return 0.0;
  const uint32_t lag = m_windowLen - m_blockLen;
  // Sums over the newer half (ages below blocks / 2) and the older.
  double sum[2] = {}, squares[2] = {};
  int32_t count[2] = {};
  for (int32_t age = 0; age < blocks; ++age) {
    const double value = double(correlator.BlockVector(age)[lag]);
    const int half = age < blocks / 2 ? 0 : 1;
    sum[half] += value;
    squares[half] += value * value;
    ++count[half];
  }
  const auto variance = [](double s, double q, int32_t n) {
    return std::max(0.0, q / n - (s / n) * (s / n)) * n / std::max(n - 1, 1);
  };
  const double all = variance(sum[0] + sum[1], squares[0] + squares[1], blocks);
  const double newer = sum[0] / count[0], older = sum[1] / count[1];
  const double differenceError =
      std::sqrt(variance(sum[0], squares[0], count[0]) / count[0] + variance(sum[1], squares[1], count[1]) / count[1]);
  // The magnitude fell from the older blocks to the newer ones: a step,
  // not scatter.
  const double side = newer + older < 0.0 ? -1.0 : 1.0;
  if (side * (older - newer) > errors * differenceError) return 0.0;
  return 100.0 * std::sqrt(all / blocks);
}

double CCorrelatorSet::ValueAtLag(int32_t lag, int relaxed) {
  const int index = lag < 0 ? 1 : 0;
  if (index >= m_count) return 0.0;
  const int64_t d = lag < 0 ? -int64_t(lag) : int64_t(lag);
  if (d > int64_t(m_windowLen)) return 0.0;
  const int64_t entry = d != 0 ? int64_t(m_windowLen) - d : 0;
  const float* vector = nullptr;
  int32_t divisor = 0;
  m_correlators[index].MaxSigned(nullptr, nullptr, nullptr, nullptr, &vector, &divisor, 1, relaxed);
  if (vector == nullptr || divisor == 0 || entry >= int64_t(m_windowLen)) return 0.0;
  return double(vector[entry]) * 100.0 / double(divisor);
}
