#include "Vantrel/frontend/FrameSums.h"

#include <algorithm>
#include <cstring>

#include "Mathlib/MathlibCorrelator.h"
#include "Mathlib/MathlibRealFft.h"
#include "Vantrel/frontend/FrontEndAlloc.h"
#include "Vantrel/frontend/PowerOfTwo.h"
#include "Vantrel/frontend/RingTail.h"

namespace {

constexpr int64_t kNone = INT64_MIN;

// The slot of number q in a ring of `slots`: chains count back from their
// first feed, so q may be negative.
uint32_t SlotOf(int64_t q, uint32_t slots) {
  const int64_t r = q % int64_t(slots);
  return uint32_t(r < 0 ? r + slots : r);
}

}  // namespace

bool CFrameSums::Shape(uint32_t block, uint32_t window, uint32_t frame, uint32_t seedBlocksPerWindow,
                       uint32_t* slots) {
  if (frame == 0 || block % frame != 0 || block / frame < kMinFramesPerBlock || window % frame != 0 || window < block)
    return false;
  if (window / block >= seedBlocksPerWindow && block / frame < kMinFramesPerSeededBlock) return false;
  m_frame = frame;
  m_blockFrames = block / frame;
  m_length = PowerOfTwoAtLeast(kMinFramesPerStretch * frame);
  m_stretchFrames = m_length / frame;
  m_order = int32_t(BitCount(m_length)) - 1;
  m_bins = size_t(m_length) + 2;
  m_lags = window - block + 1;
  const uint32_t runLags = (m_stretchFrames - 1) * frame;
  m_runs = std::max<uint32_t>(1, (window - block + runLags - 1) / runLags);
  // The stretches the feeds from now on still reach: the newest frame's
  // lags and those of the frame that leaves, m_blockFrames before it.
  *slots = m_blockFrames + (m_stretchFrames - 1) * m_runs + 2;
  return true;
}

size_t CFrameSums::Carve(void* pages, uint32_t slots) {
  ArrayCarver carver(pages);
  m_frames = carver.Take<double>(2 * size_t(m_blockFrames + 1) * m_bins);
  m_stretches = carver.Take<double>(2 * size_t(slots) * m_bins);
  m_stretchHeld = carver.Take<int64_t>(2 * size_t(slots));
  m_sums = carver.Take<double>(2 * size_t(m_runs) * m_bins);
  m_input = carver.Take<double>(2 * size_t(m_length));
  m_inverse = carver.Take<double>(m_length);
  return carver.Used();
}

uint64_t CFrameSums::BytesFor(uint32_t block, uint32_t window, uint32_t frame, uint32_t seedBlocksPerWindow) {
  CFrameSums sizing;
  uint32_t slots = 0;
  return sizing.Shape(block, window, frame, seedBlocksPerWindow, &slots) ? sizing.Carve(nullptr, slots) : 0;
}

bool CFrameSums::Init(uint32_t block, uint32_t window, uint32_t frame, uint32_t seedBlocksPerWindow) {
  Free();
  uint32_t slots = 0;
  if (!Shape(block, window, frame, seedBlocksPerWindow, &slots)) return true;
  m_seeded = window / block >= seedBlocksPerWindow;
  m_pages = AllocateCarved([&](void* pages) { return Carve(pages, slots); }, &m_pageBytes,
                           "the search's frame transforms");
  if (m_pages == nullptr) return false;
  m_slots = slots;
  Clear();
  return true;
}

void CFrameSums::Free() {
  FreePages(m_pages, m_pageBytes);
  m_pageBytes = 0;
  m_slots = 0;
  m_frames = m_stretches = m_sums = m_input = m_inverse = nullptr;
  m_stretchHeld = nullptr;
  m_streamEnd = -1;
  m_unaddedRuns = 0;
}

void CFrameSums::Clear() {
  m_unaddedRuns = 0;
  ForgetStretches();
  m_streamEnd = -1;
  m_needsSeed = false;
}

void CFrameSums::ForgetStretches() {
  for (size_t i = 0; i < 2 * size_t(m_slots); ++i) m_stretchHeld[i] = kNone;
}

double* CFrameSums::FrameSpectrum(int signal, int64_t f) const {
  const uint32_t ring = m_blockFrames + 1;
  return m_frames + (size_t(signal) * ring + SlotOf(f, ring)) * m_bins;
}

void CFrameSums::FillInput(int signal, int64_t from, uint32_t count) {
  double* const input = m_input + size_t(signal) * m_length;
  // Samples the ring no longer holds are zeros: the lags worked out never reach them.
  const int64_t oldest = m_streamEnd - m_ringLength;
  const int64_t begin = std::max(from, oldest);
  const int64_t end = std::max(from + int64_t(count), begin);
  std::fill(input, input + (begin - from), 0.0);
  std::fill(input + (end - from), input + m_length, 0.0);
  WidenRingSpan(m_rings[signal], m_ends[signal], m_ringLength, m_streamEnd, begin, end, input + (begin - from));
}

bool CFrameSums::TakeFrame(int64_t f) {
  const int64_t first = m_chainEnd + (f - 1) * int64_t(m_frame);
  for (int s = 0; s < 2; ++s) FillInput(s, first, m_frame);
  return duvuvRealFftFwdPairF64(m_handle, m_input, FrameSpectrum(0, f), m_input + m_length, FrameSpectrum(1, f),
                                m_order) != 0;
}

const double* CFrameSums::Stretch(int signal, int64_t q) {
  const uint32_t slot = SlotOf(q, m_slots);
  int64_t& held = m_stretchHeld[size_t(signal) * m_slots + slot];
  double* const transform = m_stretches + (size_t(signal) * m_slots + slot) * m_bins;
  if (held == q) return transform;
  held = kNone;
  FillInput(signal, m_chainEnd + q * int64_t(m_frame), m_stretchFrames * m_frame);
  if (duvuvRealFftFwdF64(m_handle, m_input + size_t(signal) * m_length, transform, m_order, 1) == 0) return nullptr;
  held = q;
  return transform;
}

bool CFrameSums::AddFrame(int64_t f, bool withLeaving) {
  for (uint32_t run = 0; run < m_runs; ++run)
    if (!AddFrameToRun(f, withLeaving, run)) return false;
  return true;
}

bool CFrameSums::AddFrameToRun(int64_t f, bool withLeaving, uint32_t run) {
  // The frame that leaves as f enters: the block is m_blockFrames long.
  const int64_t leaving = f - int64_t(m_blockFrames);
  for (int b = 0; b < 2; ++b) {
    const double* const frame = FrameSpectrum(b, f);
    const double* const frameOut = withLeaving ? FrameSpectrum(b, leaving) : nullptr;
    const double* const stretch = Stretch(1 - b, StretchOf(f, run));
    const double* const stretchOut = withLeaving ? Stretch(1 - b, StretchOf(leaving, run)) : nullptr;
    if (stretch == nullptr || (withLeaving && stretchOut == nullptr)) return false;
    MathlibSlideProductSumC64(Sums(b, run), frame, stretch, frameOut, stretchOut, int64_t(m_bins / 2));
  }
  return true;
}

bool CFrameSums::TakeStretchesOf(int64_t f) {
  const int64_t leaving = f - int64_t(m_blockFrames);
  for (uint32_t run = 0; run < m_runs; ++run)
    for (int signal = 0; signal < 2; ++signal)
      if (Stretch(signal, StretchOf(f, run)) == nullptr || Stretch(signal, StretchOf(leaving, run)) == nullptr)
        return false;
  return true;
}

bool CFrameSums::AddPendingFrame() {
  const uint32_t runs = m_unaddedRuns;
  m_unaddedRuns = 0;
  for (uint32_t run = 0; run < runs; ++run)
    if (!AddFrameToRun(m_feed, true, run)) return false;
  return true;
}

bool CFrameSums::AddUpSums() {
  std::fill(m_sums, m_sums + 2 * size_t(m_runs) * m_bins, 0.0);
  for (int64_t f = m_feed - int64_t(m_blockFrames) + 1; f <= m_feed; ++f)
    if (!AddFrame(f, false)) return false;
  return true;
}

bool CFrameSums::Take(MathlibHandle* handle, const float* refRing, int refEnd, const float* testRing, int testEnd,
                      int ringLength, int64_t streamEnd) {
  if (m_slots == 0 || handle == nullptr || refRing == nullptr || testRing == nullptr || streamEnd < 0 ||
      ringLength < int(m_lags - 1 + m_blockFrames * m_frame) || refEnd < 0 || refEnd > ringLength || testEnd < 0 ||
      testEnd > ringLength) {
    m_streamEnd = -1;
    m_unaddedRuns = 0;
    m_transformFailed = false;
    return false;
  }
  const float* rings[2] = {refRing, testRing};
  const int ends[2] = {refEnd, testEnd};
  bool follows = m_streamEnd >= 0 && streamEnd == m_streamEnd + int64_t(m_frame) && ringLength == m_ringLength &&
                 handle == m_handle;
  for (int s = 0; s < 2 && follows; ++s)
    follows = rings[s] == m_rings[s] && (int64_t(m_ends[s]) + m_frame) % ringLength == ends[s];
  // The last feed's frame goes into the sums of the runs no correlation
  // turned back (a chain that starts again adds up its sums anew).
  if (!follows || !AddPendingFrame()) {
    m_unaddedRuns = 0;
    follows = false;
  }
  for (int s = 0; s < 2; ++s) {
    m_rings[s] = rings[s];
    m_ends[s] = ends[s];
  }
  m_ringLength = ringLength;
  m_handle = handle;
  m_streamEnd = streamEnd;
  bool taken = true;
  m_needsSeed = false;
  if (!follows) {
    ForgetStretches();
    m_chainEnd = streamEnd;
    m_feed = 0;
    // The frames that leave the block later.
    for (int64_t f = 1 - int64_t(m_blockFrames); f <= 0 && taken; ++f) taken = TakeFrame(f);
    taken = taken && AddUpOrSeed();
  } else {
    ++m_feed;
    taken = TakeFrame(m_feed);
    if (m_feed % kFeedsBetweenRefreshes == 0) {
      taken = taken && AddUpOrSeed();
    } else {
      // Its products go into each run's sums as the run is turned back
      // (NextRun), while the sums are in the cache; the stretches they
      // reach are made now, so that no transform is left to fail then.
      taken = taken && TakeStretchesOf(m_feed);
      m_unaddedRuns = taken ? m_runs : 0;
    }
  }
  if (!taken) m_streamEnd = -1;
  m_transformFailed = !taken;
  return taken;
}

bool CFrameSums::AddUpOrSeed() {
  if (!m_seeded) return AddUpSums();
  m_needsSeed = true;
  m_seeds[0] = m_seeds[1] = false;
  return true;
}

bool CFrameSums::Seed(int blockSignal, const double* correlation) {
  if (!m_needsSeed || blockSignal < 0 || blockSignal > 1 || correlation == nullptr) return false;
  const int64_t runLags = int64_t(m_stretchFrames - 1) * m_frame;
  const int64_t lastLag = int64_t(m_lags) - 1;
  double* const input = m_input;
  // Each run's sum transforms back to its lags where Correlate reads them;
  // what it holds elsewhere is never read.
  for (uint32_t run = 0; run < m_runs; ++run) {
    const int64_t lagOfFirst = lastLag - runLags * (int64_t(run) + 1);
    const int64_t from = std::max<int64_t>(0, -lagOfFirst);
    const int64_t to = run == 0 ? runLags : runLags - 1;
    std::fill(input, input + m_length, 0.0);
    if (to >= from) std::memcpy(input + from, correlation + lagOfFirst + from, size_t(to - from + 1) * sizeof(double));
    if (duvuvRealFftFwdF64(m_handle, input, Sums(blockSignal, run), m_order, 1) == 0) {
      m_streamEnd = -1;
      m_needsSeed = false;
      return false;
    }
  }
  m_seeds[blockSignal] = true;
  if (m_seeds[0] && m_seeds[1]) m_needsSeed = false;
  return true;
}

bool CFrameSums::Correlate(int blockSignal, double* out) {
  if (blockSignal < 0 || blockSignal > 1) return false;
  double* outs[2] = {};
  outs[blockSignal] = out;
  if (!BeginRuns(outs)) return false;
  for (uint64_t ready = 0; ready < m_lags;)
    if (!NextRun(&ready)) return false;
  return true;
}

bool CFrameSums::BeginRuns(double* const outs[2]) {
  m_runsLeft = 0;
  if (m_slots == 0 || m_streamEnd < 0 || m_needsSeed || (outs[0] == nullptr && outs[1] == nullptr)) return false;
  m_outs[0] = outs[0];
  m_outs[1] = outs[1];
  m_runsLeft = m_runs;
  return true;
}

bool CFrameSums::NextRun(uint64_t* ready) {
  if (m_runsLeft == 0) {
    *ready = m_lags;
    return true;
  }
  const int64_t runLags = int64_t(m_stretchFrames - 1) * m_frame;
  const int64_t lastLag = int64_t(m_lags) - 1;
  // Entry r of run `run` holds lag r - runLags (run + 1) + (W - B): the top
  // run ends at the last lag, each lower one just below the one above. From
  // the lowest lags up, each run's inverse goes straight into place: what
  // it writes past its own lags the run above writes over.
  const uint32_t run = --m_runsLeft;
  const int64_t lagOfFirst = lastLag - runLags * (int64_t(run) + 1);
  const int64_t to = run == 0 ? runLags : runLags - 1;
  if (run < m_unaddedRuns) {
    // The runs come from the top index down: those below this one still
    // want the products.
    m_unaddedRuns = run;
    if (!AddFrameToRun(m_feed, true, run)) {
      m_unaddedRuns = 0;
      m_streamEnd = -1;
      return false;
    }
  }
  for (int b = 0; b < 2; ++b) {
    double* const out = m_outs[b];
    if (out == nullptr) continue;
    const double* const sums = Sums(b, run);
    if (lagOfFirst >= 0) {
      if (duvuvRealFftInvF64(m_handle, sums, out + lagOfFirst, m_order, 2) == 0) return false;
      continue;
    }
    if (duvuvRealFftInvF64(m_handle, sums, m_inverse, m_order, 2) == 0) return false;
    const int64_t from = -lagOfFirst;
    if (to >= from) std::memcpy(out, m_inverse + from, size_t(to - from + 1) * sizeof(double));
  }
  *ready = uint64_t(std::max<int64_t>(0, lagOfFirst + to + 1));
  return true;
}
