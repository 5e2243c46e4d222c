#include "Vantrel/frontend/DelayEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Mathlib/MathlibCorrelator.h"
#include "Mathlib/MathlibPrim.h"
#include "Vantrel/DelaySearchRange.h"
#include "Vantrel/FrameData.h"
#include "Vantrel/VantrelTrace.h"
#include "Vantrel/frontend/DelayCheck.h"
#include "Vantrel/frontend/DelayState.h"

namespace {

// The share of the confirmed correlation a delay stepped to must reach.
constexpr float kConfirmingShare = 0.9f;
// The newest block's correlation (percent) from which its peak off the
// delay in force says the delay has moved.
constexpr double kNewestStrongPeak = 80.0;
// How many times its share of its own level one side of a frame must
// hold over the other's to say the delay moved, where the other holds
// nothing to re-check: 6 dB. The two sides of a clean pair hold the same
// share of their levels; the DC filter's tail after a loud word leaves a
// silent side a few dB below its floor, not nothing.
constexpr double kOneSided = 4.0;
// How far over its quietest frame the filtered test must rise, against a
// silent reference, to hold a word's first syllable rather than its steady
// background's frame-to-frame wobble (which keeps within a fifth or so).
constexpr double kRisenOverBackground = 1.25;
// The least (1 - rho^2) a frame's correlation is taken to scatter by.
constexpr double kFrameSpreadFloor = 0.1;
// Standard errors of the blocks' mean by which the correlation at the
// delay must fall to count as fallen.
constexpr double kFallErrors = 2.0;
// Points within which peaks a period either way of the delay are its
// look-alikes: a held tone's copies of itself stay within them, while a
// voice's pitch moves within a syllable and drops them further.
constexpr double kLookAlikePoints = 2.0;
// How many times the least significant correlation the newest block must
// reach at the delay for a rival peak of its own to leave it vouching.
constexpr double kRivalClearance = 2.0;

static_assert(CDelayConfirmation::kHoldFrames == CCorrelatorSet::kHistoryBlocks,
              "a confirmation holds as long as the re-check's history");


// A held vowel correlates as well a period either way of its delay, and a
// step of one period leaves it looking the same: the blocks cannot place
// the delay. An echo or a reverberation's rival lies on one side.
bool LookAlikesEitherSideIn(CCorrelatorSet& set, const CORRRESULT& pick) {
  const double margin = std::fabs(double(pick.quality)) - kLookAlikePoints;
  const int32_t apart = int32_t(CDelayConfirmation::kDriftStep);
  return set.BestApartFrom(pick.delay, apart, 1) >= margin && set.BestApartFrom(pick.delay, apart, -1) >= margin;
}

// A pick beyond the range whose peak a delay at or inside the range's edge
// on its side matches within the near-tie margin: a signal that repeats
// (a click every 500 ms, a loop just longer than the range) peaks as high
// a period nearer 0, where its delay may lie. A voice beyond a narrow
// range has look-alikes a pitch period off too, but a pitch that moves
// leaves them tens of points below its own peak.
bool RivalInsideRangeOf(CCorrelatorSet& set, const CORRRESULT& pick, int64_t maxDelay) {
  const int64_t size = std::abs(int64_t(pick.delay));
  const int32_t apart = int32_t(std::max<int64_t>(size - maxDelay - 1, CDelayConfirmation::kDriftStep));
  const int towardRange = pick.delay > 0 ? -1 : 1;
  const double rival = set.BestApartFrom(pick.delay, apart, towardRange);
  return rival >= std::fabs(double(pick.quality)) - CDelayEstimator::kNearTiePoints;
}

}  // namespace

int CDelayEstimator::InitSearch(uint32_t block, uint32_t window, uint32_t frame) {
  const int r = m_searchSet.Init(block, window, 2, frame);
  // The search's one delay vouches for whole runs of frames without the
  // tracker: it goes where the direct path lies, also under a close echo.
  m_searchSet.PlaceDelaysInLobe(true);
  m_result = nullptr;
  m_searchPolarity = 1;
  return r;
}

void CDelayEstimator::RestoreResult(int32_t delay, float quality, int polarity) {
  m_searchPolarity = polarity;
  m_result = &m_searchSet.Result();
  m_result->delay = delay;
  m_result->quality = quality;
}

bool CDelayEstimator::Search(const EstimationBlocks& blocks, bool anySign, int64_t maxDelay) {
  m_searchSet.Feed(blocks.refRing, blocks.refEnd, blocks.refEnergy, blocks.testRing, blocks.testEnd, blocks.testEnergy,
                   blocks.ringLength, blocks.streamEnd);
  int ok = 0;
  m_searchSet.PickBest(&ok, &m_result, anySign ? 1 : 0, 0);
  if (m_result->quality != 0.0f) m_searchPolarity = m_result->quality < 0.0f ? -1 : 1;
  if ((m_result->flags & CORR_AMBIGUOUS) != 0 && std::fabs(m_result->quality) > 100.0f * CCorrelatorSet::kStrongPeak) {
    m_sawRivalPeaks = true;
    if (!m_sawLookAlikes) m_sawLookAlikes = LookAlikesEitherSideIn(m_searchSet, *m_result);
  }
  VANTREL_TRACE(TRACE_ORDINARY, "CDelayCompensationImpl::DetermineDelay(), results:\n");
  VANTREL_TRACE(TRACE_ORDINARY, "  * R found best   = %3.0f, New delay = %ld\n", double(m_result->quality),
                long(m_result->delay));
  // The search reaches past the asked range so that a delay out there is
  // seen for what it is instead of as a look-alike inside the range.
  if (std::abs(int64_t(m_result->delay)) > maxDelay) {
    // For the run: with the tracker, the frames keep the start-up search's
    // pick while later picks wander among the look-alikes.
    if (!m_rivalInsideRange) m_rivalInsideRange = RivalInsideRangeOf(m_searchSet, *m_result, maxDelay);
    m_result->flags = (m_result->flags & ~CORR_STRONG_PEAK) | CORR_BEYOND_RANGE;
    VANTREL_TRACE(TRACE_ORDINARY,
                  "CDelayCompensationImpl::DetermineDelay(), WARNING: delay %ld beyond the range of %lld\n",
                  long(m_result->delay), static_cast<long long>(maxDelay));
  }
  const int32_t wanted = CORR_ENOUGH_DATA | CORR_STRONG_PEAK;
  return (m_result->flags & wanted) == wanted;
}

namespace {

// A peak further than its lobe and a drift's step from `delay` comes
// within the near-tie margin of its quality: a look-alike (a pitch period
// away on a held vowel) that the blocks cannot tell from the delay.
bool NearTieApartFrom(CCorrelatorSet& set, int32_t delay, float quality) {
  const double rival = set.BestApartFrom(delay, int32_t(CDelayConfirmation::kDriftStep));
  return rival >= std::fabs(double(quality)) - CDelayEstimator::kNearTiePoints;
}

}  // namespace

bool CDelayEstimator::LookAlikesEitherSide(const CORRRESULT& pick) { return LookAlikesEitherSideIn(m_recheckSet, pick); }

bool CDelayEstimator::SearchPeakNearTie() {
  return m_result != nullptr && NearTieApartFrom(m_searchSet, m_result->delay, m_result->quality);
}

SampleSpan CDelayEstimator::SearchSpan(int delay) const {
  // Correlator 0 holds reference blocks (a test ahead), correlator 1 test
  // blocks, which pair with the reference `delay` samples earlier.
  SampleSpan span;
  const int32_t index = delay >= 0 ? 0 : 1;
  if (!m_searchSet.BlockSpan(index, &span.first, &span.end)) return span;
  const int64_t shift = delay < 0 ? int64_t(delay) : 0;
  span.first += shift;
  span.end += shift;
  return span;
}

namespace {

// Walks two rings' `count` samples that end `backA` and `backB` before
// their ends in pieces that stop where a ring wraps: sum(a, b, n) for each.
template <class PieceSums>
void RingPieces(const float* a, int aEnd, int64_t backA, const float* b, int bEnd, int64_t backB, int length,
                int64_t count, PieceSums sum) {
  if (a == nullptr || b == nullptr || length <= 0) return;
  count = std::min<int64_t>(count, length);
  const auto start = [&](int end, int64_t back) {
    const int64_t at = (int64_t(end) - back - count) % length;
    return at < 0 ? at + length : at;
  };
  int64_t i = start(aEnd, backA);
  int64_t j = start(bEnd, backB);
  for (int64_t done = 0; done < count;) {
    const int64_t piece = std::min({count - done, length - i, length - j});
    sum(a + i, b + j, piece);
    done += piece;
    i = (i + piece) % length;
    j = (j + piece) % length;
  }
}

// The sums of two rings' `count` samples that end `backA` and `backB`
// before their ends, term by term in order.
StretchSums RingStretchSums(const float* a, int aEnd, int64_t backA, const float* b, int bEnd, int64_t backB,
                            int length, int64_t count) {
  double terms[3] = {};
  RingPieces(a, aEnd, backA, b, bEnd, backB, length, count,
             [&](const float* x, const float* y, int64_t n) { MathlibStretchSumsF32(x, y, n, terms); });
  StretchSums sums;
  sums.aa = terms[0];
  sums.bb = terms[1];
  sums.ab = terms[2];
  return sums;
}

// The same sums in single precision, in any order: ample for judging a
// frame, at well under half the cost of the exact ones.
StretchSums RingDotSums(const float* a, int aEnd, int64_t backA, const float* b, int bEnd, int64_t backB, int length,
                        int64_t count) {
  StretchSums sums;
  RingPieces(a, aEnd, backA, b, bEnd, backB, length, count, [&](const float* x, const float* y, int64_t n) {
    const int32_t piece = int32_t(n);
    sums.aa += duvuvDotF32(x, x, piece);
    sums.bb += duvuvDotF32(y, y, piece);
    sums.ab += duvuvDotF32(x, y, piece);
  });
  return sums;
}

// The magnitude of the sums' normalised correlation; 0 without energy.
double MagnitudeCorrelation(const StretchSums& sums) {
  const double energy = sums.aa * sums.bb;
  return energy > 0.0 ? std::fabs(sums.ab) / std::sqrt(energy) : 0.0;
}

// The sums' normalised correlation on the side `sign` gives; 0 without energy.
double SignedCorrelation(const StretchSums& sums, float sign) {
  const double energy = sums.aa * sums.bb;
  const double side = sign < 0.0f ? -1.0 : 1.0;
  return energy > 0.0 ? side * sums.ab / std::sqrt(energy) : 0.0;
}

// The energy of the `count` samples of a ring that end `back` samples
// before `end`.
double RingEnergy(const float* ring, int end, int length, int64_t back, int64_t count) {
  return RingStretchSums(ring, end, back, ring, end, back, length, count).aa;
}

// The correlation a stretch of `samples` samples stands clearly above
// chance from.
double ChanceCorrelation(uint32_t samples) {
  return CDelayEstimator::kSignificance / std::sqrt(double(std::max<uint32_t>(samples, 1)));
}

// How far below a correlation `rho` one over `samples` samples may fall
// by chance: it scatters by about (1 - rho^2) / sqrt(samples). The floor
// allows for a clean pair's short stretches, which differ from a longer
// one a little more than noise would say.
double ShortStretchScatter(double rho, uint32_t samples) {
  const double spread = std::max(1.0 - rho * rho, kFrameSpreadFloor);
  return CDelayEstimator::kSignificance / 2.0 * spread / std::sqrt(double(std::max<uint32_t>(samples, 1)));
}

}  // namespace

StretchSums CDelayEstimator::PairedSums(const EstimationBlocks& blocks, int delay, uint32_t count) {
  const int64_t d = delay;
  return RingStretchSums(blocks.refRing, blocks.refEnd, d < 0 ? -d : 0, blocks.testRing, blocks.testEnd, d > 0 ? d : 0,
                         blocks.ringLength, count);
}

StretchSums CDelayEstimator::QuickPairedSums(const EstimationBlocks& blocks, int delay, uint32_t count) {
  const int64_t d = delay;
  return RingDotSums(blocks.refRing, blocks.refEnd, d < 0 ? -d : 0, blocks.testRing, blocks.testEnd, d > 0 ? d : 0,
                     blocks.ringLength, count);
}

StretchSums CDelayEstimator::FrameSums(const EstimationBlocks& blocks, uint32_t frameLength) const {
  return PairedSums(blocks, m_result->delay, frameLength);
}

bool CDelayEstimator::FallingTail(const StretchSums& frame, uint32_t frameLength, int64_t frameEnd) {
  // A room's or an echo's tail goes on in the test after the reference
  // falls silent, and only falls; a step in the gap brings the test a word
  // that rises. The tail runs from a frame where both signals held
  // material, each of its frames quieter than the one before. The tracker
  // may re-check a frame twice: it is judged once.
  if (frameEnd == m_tailJudgedEnd) return m_tailFalling;
  m_tailJudgedEnd = frameEnd;
  const bool refHolds = m_refFloor.Holds(frame.aa, frameLength);
  const bool testHolds = m_testFloor.Holds(frame.bb, frameLength);
  m_tailFalling = !refHolds && testHolds && m_tailEnergy > 0.0 && frame.bb < m_tailEnergy;
  m_tailEnergy = testHolds && (refHolds || m_tailFalling) ? frame.bb : -1.0;
  return m_tailFalling;
}

void CDelayEstimator::LearnBackground(const EstimationBlocks& blocks) {
  if (m_whitener.Whitening() || m_result == nullptr) return;
  const uint32_t block = m_recheckSet.GetBlockLen();
  const StretchSums test = PairedSums(blocks, m_result->delay, block);
  // A test as quiet as the reference there holds no background to learn.
  if (!m_testFloor.Holds(test.bb, block)) return;
  int refEnd = 0;
  int testEnd = 0;
  AlignedEnds(blocks, &refEnd, &testEnd);
  m_whitener.Learn(blocks.testRing, testEnd, blocks.ringLength, int(block));
  // The blocks the re-check holds were not filtered: it starts again.
  if (m_whitener.Engage(m_testFloor.HasPauses())) ClearRecheckHistory();
}

void CDelayEstimator::NoteFilteredTest(const EstimationBlocks& blocks, uint32_t frameLength) {
  // The tracker may re-check a frame twice: the frame before stays the one before.
  if (blocks.streamEnd != m_filteredEnd) m_filteredBefore = m_filteredNow;
  m_filteredEnd = blocks.streamEnd;
  m_filteredNow = -1.0;
  if (!FollowFiltered(blocks)) return;
  m_filteredNow = FilteredTestEnergy(blocks, m_result->delay, frameLength) / double(frameLength);
  m_filteredTestFloor.Note(m_filteredNow * double(frameLength), frameLength);
}

bool CDelayEstimator::BackgroundAlone(const EstimationBlocks& blocks, int delay, uint32_t frameLength) {
  // A test that falls silent at times has no background to stand for
  // silence. Filtered, a steady background is the test's noise, flat and
  // as loud in every frame: material holds clearly more than its quietest
  // frames, as on a signal with pauses.
  if (m_testFloor.HasPauses() || !FollowFiltered(blocks)) return false;
  const double filtered = FilteredTestEnergy(blocks, delay, frameLength);
  return filtered <= CRecheckFloor::kAboveNoise * m_filteredTestFloor.Noise() * double(frameLength);
}

double CDelayEstimator::FilteredTestEnergy(const EstimationBlocks& blocks, int delay, uint32_t frameLength) const {
  const int64_t d = delay;
  return RingEnergy(m_whitener.Test(), blocks.testEnd, blocks.ringLength, d > 0 ? d : 0, frameLength);
}

bool CDelayEstimator::ReferenceSilentAhead(const EstimationBlocks& blocks, int delay, uint32_t frameLength) const {
  // Where the test lags, the reference's newest samples lie past the
  // frame's by the delay; where it leads, they are not read yet. Judged a
  // frame's length at a time, so that a word at the end of a long delay
  // is not averaged away.
  if (delay >= 0) return false;
  const int64_t ahead = -int64_t(delay);
  for (int64_t back = 0; back < ahead; back += frameLength) {
    const uint32_t count = uint32_t(std::min<int64_t>(frameLength, ahead - back));
    if (m_refFloor.Holds(RingEnergy(blocks.refRing, blocks.refEnd, blocks.ringLength, back, count), count))
      return false;
  }
  return true;
}

bool CDelayEstimator::FollowFiltered(const EstimationBlocks& blocks) {
  return m_whitener.Follow(blocks.refRing, blocks.refEnd, blocks.testRing, blocks.testEnd, blocks.ringLength);
}

void CDelayEstimator::NoteBackgroundGap(const EstimationBlocks& blocks, const StretchSums& frame,
                                        uint32_t frameLength) {
  // The test's background alone against a silent reference pairs at every
  // delay alike: a step inside such a gap shows only once the reference
  // speaks again. Until the frame's own samples pair at the delay clearly,
  // the frames past the gap are not vouched for by the blocks before it.
  // They are judged filtered as the re-check's blocks are: the background
  // left in, a quiet word's first frame correlates hardly above chance.
  const bool refHolds = m_refFloor.Holds(frame.aa, frameLength);
  if (!refHolds && BackgroundAlone(blocks, m_result->delay, frameLength)) {
    m_backgroundGap = true;
    // A word the reference holds past the frame may already be in the
    // test, drowned under its background, where the delay stepped down:
    // its first syllable rises out of the background, a room's tail falls.
    const bool rising =
        m_filteredNow > m_filteredBefore && m_filteredNow > kRisenOverBackground * m_filteredTestFloor.Noise();
    if (rising && !ReferenceSilentAhead(blocks, m_result->delay, frameLength)) m_unpairedAfterGap = true;
    return;
  }
  if (!m_backgroundGap || !refHolds) return;
  m_unpairedAfterGap = !FilteredFramePairs(blocks, frameLength);
  if (!m_unpairedAfterGap) m_backgroundGap = false;
}

bool CDelayEstimator::FilteredFramePairs(const EstimationBlocks& blocks, uint32_t frameLength) {
  if (!FollowFiltered(blocks)) return false;
  return SignedCorrelation(FilteredFrameSums(blocks, frameLength), m_result->quality) >= ChanceCorrelation(frameLength);
}

StretchSums CDelayEstimator::FilteredFrameSums(const EstimationBlocks& blocks, uint32_t frameLength) const {
  const int64_t d = m_result->delay;
  return RingStretchSums(m_whitener.Reference(), blocks.refEnd, d < 0 ? -d : 0, m_whitener.Test(), blocks.testEnd,
                         d > 0 ? d : 0, blocks.ringLength, frameLength);
}

bool CDelayEstimator::BelowRawAndFiltered(const EstimationBlocks& blocks, const StretchSums& frame,
                                          uint32_t frameLength, double barPercent) {
  // Where the re-check filters its blocks, the frame is measured both ways:
  // raw, a room's tail or a background hides its pairing; filtered, a quiet
  // frame's speech may sink to the filtered background. A frame off the
  // delay pairs in neither.
  if (!(100.0 * MagnitudeCorrelation(frame) < barPercent)) return false;
  return !FollowFiltered(blocks) || 100.0 * MagnitudeCorrelation(FilteredFrameSums(blocks, frameLength)) < barPercent;
}

bool CDelayEstimator::MaterialOnOneSide(const EstimationBlocks& blocks, int delay, const StretchSums& frame,
                                        uint32_t frameLength) {
  // At the delay a frame pairs each signal with its copy: material on one
  // side against nothing on the other (the test silent where the
  // reference speaks, or the other way round) is another delay's pair,
  // however well the blocks before it correlated. Each side is measured
  // on its own scale, so that the test's gain does not count.
  const bool refHolds = m_refFloor.Holds(frame.aa, frameLength);
  // Against a silent reference, a test's steady background is no material.
  const bool testHolds =
      m_testFloor.Holds(frame.bb, frameLength) && (refHolds || !BackgroundAlone(blocks, delay, frameLength));
  if (refHolds == testHolds) return false;
  const double ref = frame.aa / m_refFloor.PerSample();
  const double test = frame.bb / m_testFloor.PerSample();
  return refHolds ? ref > kOneSided * test : test > kOneSided * ref;
}

int CDelayEstimator::Recheck(const EstimationBlocks& blocks, uint32_t frameLength, int state, int* quality,
                             MONITORDATA* monitor) {
  int r = state;
  // Without a search result there is nothing to re-check against.
  if (m_result == nullptr) {
    *quality = 0;
    return DELCOMP_NOCHANGE;
  }
  RecheckTrace trace;
  const double feedLevel = DELAY_SEARCH_BLOCK_ENERGY_PER_SAMPLE * double(m_recheckSet.GetBlockLen());
  const StretchSums frame = FrameSums(blocks, frameLength);
  m_recheckFrame.sums = frame;
  m_recheckFrame.delay = m_result->delay;
  m_recheckFrame.length = frameLength;
  m_judgedAt = m_result->delay;
  m_refFloor.Note(frame.aa, frameLength);
  m_testFloor.Note(frame.bb, frameLength);
  const bool tail = FallingTail(frame, frameLength, blocks.streamEnd);
  NoteFilteredTest(blocks, frameLength);
  NoteBackgroundGap(blocks, frame, frameLength);
  const bool oneSidedMaterial = MaterialOnOneSide(blocks, m_result->delay, frame, frameLength);
  // A tail says no step happened, but not that none did.
  m_tailOnly = oneSidedMaterial && tail;
  const bool oneSided = oneSidedMaterial && !tail;
  if (!m_refFloor.Holds(AlignedReferenceEnergy(blocks, frameLength), frameLength)) {
    *quality = QualityPercent(m_result->quality);
    r = DELCOMP_NOCHANGE;
    m_recheckWeak = true;
    if (oneSided) SayMoved();
    LearnBackground(blocks);
  } else {
    r = RecheckFed(blocks, state, quality, &trace);
    m_recheckWeak = double(blocks.testEnergy) <= feedLevel;
    const bool offDelay = !oneSided && NewestBlockOffDelay(blocks);
    const bool frameOff = !oneSided && FrameOffDelay(blocks, frame, frameLength);
    m_newestDisagrees = oneSided || offDelay || frameOff;
    m_blocksSayMoved = oneSided || m_offDelayOrChance || frameOff;
    m_movedByRivalOnly = m_offDelayOrChance && !oneSided && !frameOff;
  }
  AddRecheckMonitor(monitor, trace);
  return r;
}

int CDelayEstimator::RecheckFed(const EstimationBlocks& blocks, int state, int* quality, RecheckTrace* trace) {
  int r = state;
  m_recheckedAny = true;
  FeedRecheck(blocks, trace);
  int ok = 0;
  CORRRESULT* pick = nullptr;
  m_recheckSet.PickBest(&ok, &pick, 1, 0);
  if (m_recheckSet.HasPeak()) m_seesLookAlikes = LookAlikesEitherSide(*pick);
  m_meanPicked = m_recheckSet.HasPeak() && (pick->flags & CORR_ENOUGH_DATA) != 0;
  m_meanPeak = pick->delay;
  // Asked only after a pause, until the blocks from after it tell the
  // delay apart: the scan for a near-tie runs over the whole window.
  const bool toldAlready = m_toldApart && m_toldApartAt == m_result->delay;
  if (m_pauseEnd >= 0 && !toldAlready && m_meanPicked && std::abs(pick->delay) <= CDelayConfirmation::kWithin &&
      !NearTieApartFrom(m_recheckSet, pick->delay, pick->quality)) {
    m_toldApart = true;
    m_toldApartAt = m_result->delay;
  }
  trace->atCurrent = float(m_recheckSet.ValueAtLag(0, 0));
  trace->pickQuality = pick->quality;
  trace->ran = true;
  if ((pick->flags & CORR_ENOUGH_DATA) != 0) {
    r = JudgeRecheckPick(*pick, trace->atCurrent, state);
    *quality = QualityPercent(trace->atCurrent);
  } else if (ReconfirmsDelayInForce(*pick)) {
    // Fewer blocks than a search needs, at the one delay the line
    // already holds (the blocks after a pause): the confirmation is
    // renewed, nothing is rejected and the state stays.
    SampleSpan span;
    m_recheckSet.BlockSpan(0, &span.first, &span.end);
    const bool atOneDelay = m_recheckFeeds.AtOneDelay(span.first);
    m_confirmation.Confirm(m_result->delay, pick->quality, ConfirmedBy::Recheck, span, PickPrecision(*pick, atOneDelay),
                           atOneDelay);
    *quality = QualityPercent(trace->atCurrent);
  }
  return r;
}

StretchSums CDelayEstimator::FrameSumsAt(const EstimationBlocks& blocks, uint32_t frameLength, int32_t delay) const {
  // The re-check summed the frame at its delay already in this frame.
  const bool summed = m_recheckFrame.delay == delay && m_recheckFrame.length == frameLength;
  return summed ? m_recheckFrame.sums : PairedSums(blocks, delay, frameLength);
}

std::optional<double> CDelayEstimator::FrameCorrelationOf(const StretchSums& at, uint32_t frameLength,
                                                          float quality) const {
  if (!m_refFloor.Holds(at.aa, frameLength) || !m_testFloor.Holds(at.bb, frameLength)) return std::nullopt;
  return SignedCorrelation(at, quality);
}

std::optional<double> CDelayEstimator::FrameCorrelationAt(const EstimationBlocks& blocks, uint32_t frameLength,
                                                          int32_t delay, float quality) const {
  return FrameCorrelationOf(FrameSumsAt(blocks, frameLength, delay), frameLength, quality);
}

bool CDelayEstimator::FrameOutweighsRival(const EstimationBlocks& blocks, uint32_t frameLength, int32_t delay,
                                          float quality) const {
  if (!MovedByRivalOnly() || std::abs(m_rivalDelay - delay) <= CDelayConfirmation::kWithin) return false;
  // Past a step the newest samples pair at the new delay, not the old; a
  // background's or a room's rival peak leaves them paired where they were.
  // The frame's own samples only: a stretch reaching back before the frame
  // may hold samples from before a step, which still pair at the old delay.
  const StretchSums at = FrameSumsAt(blocks, frameLength, delay);
  const std::optional<double> atDelay = FrameCorrelationOf(at, frameLength, quality);
  if (!atDelay) return false;
  // A frame whose level over the signals' noise (a background under the
  // test) lets it correlate no more than chance at any delay outweighs
  // nothing: its correlations are the background's chance.
  const double chance = ChanceCorrelation(frameLength);
  if (LevelReach(at, frameLength) < chance) return false;
  const double rival = SignedCorrelation(PairedSums(blocks, int(m_rivalDelay), frameLength), quality);
  return *atDelay >= chance && *atDelay >= rival + chance;
}

bool CDelayEstimator::FramePairsAt(const EstimationBlocks& blocks, uint32_t frameLength, int32_t delay,
                                   float quality) const {
  const std::optional<double> at = FrameCorrelationAt(blocks, frameLength, delay, quality);
  return at && *at >= ChanceCorrelation(frameLength);
}

bool CDelayEstimator::FramePairsAgainstClearly(const EstimationBlocks& blocks, uint32_t frameLength, int32_t delay,
                                               int polarity) const {
  const StretchSums at = FrameSumsAt(blocks, frameLength, delay);
  const std::optional<double> along = FrameCorrelationOf(at, frameLength, float(polarity));
  if (!along || -*along < ChanceCorrelation(frameLength)) return false;
  if (!(m_pairedAa > 0.0) || !(at.bb > 0.0)) return false;
  const double gainRatio = std::fabs(m_pairedAb) / m_pairedAa * std::sqrt(at.aa / at.bb);
  return gainRatio >= kClearReach && gainRatio <= 1.0 / kClearReach;
}

bool CDelayEstimator::FrameBelow(const StretchSums& sums, uint32_t frameLength, double reach) const {
  // Two quiet stretches say nothing either way.
  if (!m_refFloor.Holds(sums.aa, frameLength) || !m_testFloor.Holds(sums.bb, frameLength)) return false;
  const double rho = MagnitudeCorrelation(sums);
  // A quiet syllable's tail correlates less than the loud block around it.
  const double bound = std::min(reach, LevelReach(sums, frameLength));
  return rho < bound - ShortStretchScatter(bound, frameLength);
}

void CDelayEstimator::JudgeFrameAt(const EstimationBlocks& blocks, uint32_t frameLength, int32_t delay) {
  if (m_result == nullptr || std::abs(int64_t(delay) - m_judgedAt) <= CDelayConfirmation::kWithin) return;
  m_judgedAt = delay;
  // Just past a step the newest block's peaks wander, and a step back to
  // the delay confirmed before may pair a loud word with a quiet stretch
  // or with samples it does not correlate with.
  const StretchSums frame = PairedSums(blocks, delay, frameLength);
  if (MaterialOnOneSide(blocks, delay, frame, frameLength) || FrameBelowConfirmed(frame, frameLength)) SayMoved();
}

FrameAtDelay CDelayEstimator::JudgeUntrackedFrame(const EstimationBlocks& blocks, uint32_t frameLength,
                                                  bool handedOut) {
  m_ownJudged = false;
  if (m_result == nullptr) return FrameAtDelay::Quiet;
  return JudgeOwnSamples(blocks, frameLength, m_result->delay, m_confirmation.Quality(),
                         handedOut ? OwnJudgement::Untracked : OwnJudgement::UntrackedBeforeOutput);
}

FrameAtDelay CDelayEstimator::JudgeFrameAtSearchDelay(const EstimationBlocks& blocks, uint32_t frameLength,
                                                      int32_t delay, float searchQuality) {
  return JudgeOwnSamples(blocks, frameLength, delay, searchQuality, OwnJudgement::AtSearchDelay);
}

FrameAtDelay CDelayEstimator::JudgeOwnSamples(const EstimationBlocks& blocks, uint32_t frameLength, int delay,
                                              float quality, OwnJudgement judgement) {
  const bool noteFloors = judgement != OwnJudgement::AtSearchDelay;
  // A very short frame says little by itself: short frames are judged
  // together, once they hold kLeastJudgedSamples.
  m_unjudgedSamples += frameLength;
  m_ownJudged = false;
  if (m_unjudgedSamples < kLeastJudgedSamples) return FrameAtDelay::Quiet;
  m_unjudgedSamples = 0;
  m_ownJudged = true;
  const uint32_t samples = JudgedStretch(frameLength);
  const StretchSums frame = QuickPairedSums(blocks, delay, samples);
  if (noteFloors) {
    m_refFloor.Note(frame.aa, samples);
    m_testFloor.Note(frame.bb, samples);
  }
  return JudgeOwnStretch(blocks, frame, samples, delay, quality, judgement);
}

FrameAtDelay CDelayEstimator::JudgeOwnStretch(const EstimationBlocks& blocks, const StretchSums& frame,
                                              uint32_t samples, int delay, float quality, OwnJudgement judgement) {
  if (!m_refFloor.Holds(frame.aa, samples)) return FrameAtDelay::Quiet;
  const bool testHolds = m_testFloor.Holds(frame.bb, samples);
  // An echo, a room or a background adds to the test; none of them
  // silences it where the reference speaks. A test silent there, holding
  // nothing of the reference, is paired at another delay than its own.
  if (!testHolds && MaterialOnOneSide(blocks, delay, frame, samples)) {
    if (!(MagnitudeCorrelation(frame) >= ChanceCorrelation(samples))) return FrameAtDelay::Unpaired;
  }
  // The test holds the reference at the gain its frames so far showed, and
  // correlates with it as far as that share of its energy lets it (a
  // quiet word under a loud background reaches little); a delay that moved
  // leaves it far below that, and below half the search's correlation.
  // Without the tracker, the frames' own scatter about what they may
  // reach is the first scale a frame is judged on. Their level over the
  // noise bounds it (the test's gain, as summed from the frames so far, is
  // itself learned, and leans far off while few frames are in).
  const double levelReach = LevelReach(frame, samples);
  // Frames read before the output, some at a pick the search left, teach nothing.
  const bool learns = judgement == OwnJudgement::Untracked && testHolds && levelReach > 0.0;
  const double shortfall = MagnitudeCorrelation(frame) - levelReach;
  const double scatter = ShortStretchScatter(levelReach, samples);
  if (learns && m_spread.Strayed(shortfall, scatter)) return FrameAtDelay::Strayed;
  const double collapse = CDelayCheck::kCollapse * std::fabs(double(quality)) / 100.0;
  // The test's level over what the pair's gain makes of the reference's:
  // below 1 the test holds more (a background), above it less (a band of
  // the reference's that a filter left out of the test).
  double gainRatio = 1.0;
  if (m_pairedAa > 0.0 && frame.bb > 0.0)
    gainRatio = std::fabs(m_pairedAb) / m_pairedAa * std::sqrt(frame.aa / frame.bb);
  const double gainReach = std::min(1.0, gainRatio);
  if (FrameBelow(frame, samples, std::min(collapse, gainReach))) {
    // Loud on both sides, each at the level the pair's gain makes of the
    // other's, and yet nothing of a pair: a background or a room lowers
    // what such a frame reaches, they do not take it to chance.
    const bool couldPairClearly =
        levelReach >= kClearReach && gainRatio >= kClearReach && gainRatio <= 1.0 / kClearReach;
    if (judgement != OwnJudgement::AtSearchDelay && couldPairClearly &&
        MagnitudeCorrelation(frame) < ChanceCorrelation(samples))
      return FrameAtDelay::Vanished;
    return FrameAtDelay::Collapsed;
  }
  // Without the tracker the frames between the sparse check's looks speak
  // for the delay themselves.
  if (judgement != OwnJudgement::AtSearchDelay && testHolds) {
    if (const std::optional<FrameAtDelay> inverted = InvertedFrame(frame, samples, collapse, gainReach))
      return *inverted;
  }
  if (!testHolds) return FrameAtDelay::Holds;
  if (learns) {
    const bool runBelow = m_spread.EndsRunBelow(shortfall, scatter);
    m_spread.Learn(shortfall);
    if (runBelow) return FrameAtDelay::Strayed;
  }
  m_pairedAa += frame.aa;
  m_pairedAb += frame.ab;
  return FrameAtDelay::Holds;
}

std::optional<FrameAtDelay> CDelayEstimator::InvertedFrame(const StretchSums& frame, uint32_t samples, double collapse,
                                                           double gainReach) const {
  // A frame correlating clearly against the sign the search found (the
  // confirmation keeps only its size) has lost the pair: past a jump on
  // voiced speech the old delay pairs a word with itself half a period
  // off. Inverted as strongly as a collapse is low, it has vanished, where
  // its inversion is one the word's own pair could make: no more than the
  // pair's gain lets it reach (twice that, for a frame's own gain). Beyond
  // it, it is a narrow-band background's chance, which scatters far wider
  // than 6 / sqrt(n) (rumble on both sides).
  if (m_result == nullptr || m_result->quality == 0.0f) return std::nullopt;
  const double inverted = -SignedCorrelation(frame, m_result->quality);
  const bool ownWord = inverted <= 2.0 * gainReach;
  if (ownWord && inverted >= std::max(collapse, ChanceCorrelation(samples))) return FrameAtDelay::Vanished;
  if (inverted >= ChanceCorrelation(samples)) return FrameAtDelay::Collapsed;
  return std::nullopt;
}

bool CDelayEstimator::FrameBelowConfirmed(const StretchSums& sums, uint32_t frameLength) const {
  return FrameBelow(sums, frameLength, std::fabs(double(m_confirmation.Quality())) / 100.0);
}

bool CDelayEstimator::FrameOffDelay(const EstimationBlocks& blocks, const StretchSums& sums, uint32_t frameLength) {
  // The newest block holds the frame's samples only where it was fed in
  // this frame. Its feed goes by the energy of the reference's block read
  // before, not of the one paired at the delay: in a word's tail past a
  // step the newest block is an older one, still at home at the delay
  // left. The frame's own samples then stand for the block it would have
  // been: they keep a strong peak's share of the correlation confirmed
  // (under an echo or a room's tail that is itself lower, and a frame's
  // scatters below it), and stand clear of chance.
  if (!m_recheckSet.Fed(0) && m_refFloor.Holds(sums.aa, frameLength) && m_testFloor.Holds(sums.bb, frameLength)) {
    const double share = double(CCorrelatorSet::kStrongPeak) * std::fabs(double(m_confirmation.Quality()));
    const double bar = std::max(SignificantQuality(), std::min(m_strongAtDelay, share));
    if (BelowRawAndFiltered(blocks, sums, frameLength, bar)) return true;
  }
  // A re-check block longer than the frame holds a step only in part and
  // still correlates at the delay left, while the frame's own samples,
  // all past the step, do not.
  if (frameLength >= m_recheckSet.GetBlockLen()) return false;
  if (!m_refFloor.Holds(sums.aa, frameLength) || !m_testFloor.Holds(sums.bb, frameLength)) return false;
  // The frame falls short only well below the block that holds it, or
  // below what its own level over the signals' noise lets it reach.
  const double block = std::fabs(m_recheckSet.ValueAtLag(0, 1)) / 100.0;
  const double level = LevelReach(sums, frameLength);
  if (FrameBelow(sums, frameLength, block)) return true;
  // The same holds for the block against the correlation confirmed: a
  // block mostly past a step may still pass for a strong peak.
  // Its newest samples, the frame's, bound what it may reach.
  const double confirmed = std::min(std::fabs(double(m_confirmation.Quality())) / 100.0, level);
  return block < confirmed - ShortStretchScatter(confirmed, m_recheckSet.GetBlockLen());
}

double CDelayEstimator::LevelReach(const StretchSums& sums, uint32_t samples) const {
  if (!(sums.aa > 0.0) || !(sums.bb > 0.0)) return 0.0;
  const double n = double(samples);
  return std::sqrt(std::max(0.0, 1.0 - m_refFloor.Noise() * n / sums.aa) *
                   std::max(0.0, 1.0 - m_testFloor.Noise() * n / sums.bb));
}

double CDelayEstimator::SignificantQuality() const {
  return 100.0 * kSignificance / std::sqrt(double(std::max<uint32_t>(m_recheckSet.GetBlockLen(), 1)));
}

double CDelayEstimator::AlignedReferenceEnergy(const EstimationBlocks& blocks, uint32_t frameLength) const {
  // A test that lags pairs its newest block with reference samples from
  // the delay before: a quiet stretch of the newest reference says nothing
  // of them (the test there may hold a step).
  const int d = m_result->delay;
  if (d >= 0) return double(blocks.refEnergy);
  return RingEnergy(blocks.refRing, blocks.refEnd, blocks.ringLength, -int64_t(d), frameLength);
}

void CDelayEstimator::AlignedEnds(const EstimationBlocks& blocks, int* refEnd, int* testEnd) const {
  const int length = blocks.ringLength;
  auto moveBack = [&](int end, int by) {
    int64_t moved = int64_t(end) - by;
    while (moved < 0) moved += length;
    return int(moved);
  };
  const int d = m_result->delay;
  *refEnd = d < 0 ? moveBack(blocks.refEnd, -d) : blocks.refEnd;
  *testEnd = d > 0 ? moveBack(blocks.testEnd, d) : blocks.testEnd;
}

void CDelayEstimator::FeedRecheck(const EstimationBlocks& blocks, RecheckTrace* trace) {
  const int length = blocks.ringLength;
  const int d = m_result->delay;
  int refEnd = 0;
  int testEnd = 0;
  AlignedEnds(blocks, &refEnd, &testEnd);
  trace->refEnd = refEnd;
  trace->testEnd = testEnd;
  // Blocks from before a pause long enough for the drift measured to
  // have moved the delay on would vouch for where it was.
  if (std::fabs(m_confirmation.DriftPerFrame()) * double(m_framesSinceRecheck) > double(CDelayConfirmation::kWithin))
    m_recheckSet.ClearHistory();
  m_framesSinceRecheck = 0;
  // Aligned by the delay, both correlators' blocks pair with the
  // reference's samples ending where the reference is fetched from.
  const int64_t alignedEnd = blocks.streamEnd + (d < 0 ? int64_t(d) : 0);
  const float* refRing = blocks.refRing;
  const float* testRing = blocks.testRing;
  if (m_whitener.Follow(blocks.refRing, blocks.refEnd, blocks.testRing, blocks.testEnd, length)) {
    refRing = m_whitener.Reference();
    testRing = m_whitener.Test();
  }
  m_recheckSet.Feed(refRing, refEnd, blocks.refEnergy, testRing, testEnd, blocks.testEnergy, length, alignedEnd);
  m_recheckFeeds.Note(alignedEnd, d);
  m_recheckRan = true;
}

int CDelayEstimator::JudgeRecheckPick(const CORRRESULT& pick, float atCurrent, int state) {
  // A peak a sample or three off the delay in force is the same peak,
  // moved on by a drift (the blocks of the mean were aligned by the
  // delays of their time): it is judged where it lies.
  const bool samePeak = std::abs(pick.delay) <= CDelayConfirmation::kWithin;
  // At the delay the search placed, the mean at the delay has fallen only
  // beyond the scatter of its blocks: under noise of the signals' own the
  // mean of short blocks wanders with the loudness of the material by
  // more than the confirmation's tenth. Blocks whose newer half falls
  // clearly below the older get no such allowance: that is a step.
  const float credit =
      m_confirmation.SearchPlaced(m_result->delay)
          ? float(std::copysign(kFallErrors * m_recheckSet.SteadyMeanErrorAtLagZero(kFallErrors), atCurrent))
          : 0.0f;
  const float atDelay = (samePeak ? pick.quality : atCurrent) + credit;
  const int r = samePeak ? VerifyDelay(pick.quality, m_result->quality, atDelay, 0)
                         : VerifyDelay(pick.quality, m_result->quality, atDelay, pick.delay);
  // The re-check confirms the delay in force when its own peak lies
  // there, where it now lies. A peak further than a drift's step from
  // the last one confirmed it confirms only where it correlates about
  // as well and no peak at another delay comes within the error of the
  // means (not a look-alike a pitch period away), and never where it is
  // the stale mean of blocks from before a pause. A rejection ends the
  // last confirmation; while the search runs, a re-check only confirms.
  const int64_t found = int64_t(m_result->delay) + pick.delay;
  const bool asStrong = std::fabs(atCurrent) >= kConfirmingShare * m_confirmation.Quality() &&
                        (pick.flags & CORR_AMBIGUOUS) == 0;
  // Blocks too short for a meaningful correlation confirm nothing.
  const bool meaningful = m_recheckSet.GetBlockLen() >= kMinConfirmingBlock;
  if (r == DELCOMP_DELAYRELIABLE) {
    SampleSpan span;
    m_recheckSet.BlockSpan(pick.delay >= 0 ? 0 : 1, &span.first, &span.end);
    if (meaningful && samePeak && (m_confirmation.Near(found) || asStrong) && !m_confirmation.StaleMean(found) &&
        !LookAlikeAfterPause(pick) && FedAt(found, span)) {
      const bool atOneDelay = m_recheckFeeds.AtOneDelay(span.first);
      m_confirmation.Confirm(m_result->delay + pick.delay, pick.quality, ConfirmedBy::Recheck, span,
                             PickPrecision(pick, atOneDelay), atOneDelay);
      // The next re-check judges its mean against the mean confirmed,
      // not against a search over longer blocks or a single block's
      // peak: a drift smears the mean's peak by a few points.
      m_result->quality = pick.quality;
    }
  } else if (state != DELCOMP_CALCDELAY) {
    m_confirmation.Reject(m_result->delay);
  }
  return r;
}

bool CDelayEstimator::FedAt(int64_t found, const SampleSpan& span) const {
  // Renewing the delay confirmed needs no such proof: the frames carry
  // exactly it only where the tracker has not moved off it.
  if (m_confirmation.Confirmed() && found == m_confirmation.Delay()) return true;
  return m_recheckFeeds.Place(int32_t(found), span.first);
}

bool CDelayEstimator::ReconfirmsDelayInForce(const CORRRESULT& pick) {
  // The blocks since a pause: a strong, open-free peak exactly at the
  // delay the confirmation holds, over the fewest blocks a pick takes.
  return m_recheckSet.HasPeak() && pick.delay == 0 && m_confirmation.Rooted() && !m_confirmation.AwaitsWholeRecheck() &&
         m_confirmation.Delay() == m_result->delay && !m_confirmation.StaleMean(m_result->delay) &&
         (pick.flags & (CORR_STRONG_PEAK | CORR_AMBIGUOUS)) == CORR_STRONG_PEAK &&
         m_recheckSet.GetBlockLen() >= kMinConfirmingBlock && !LookAlikeAfterPause(pick);
}

bool CDelayEstimator::LookAlikeAfterPause(const CORRRESULT& pick) {
  // A delay that stepped by a pitch period in a pause peaks a period off
  // on a held vowel, nearly as high as where it was: the first blocks
  // after a pause renew no confirmation from before it where the search
  // would see a near-tie. A confirmation whose blocks began before the
  // pause ended rests on them, also one made in the frame that ended it
  // (the pause is noted after that frame's re-check). Blocks past a
  // confirmation after the pause judge as before: speech's pitch moves,
  // and its look-alikes fall away.
  return m_confirmation.Evidence().blocks.first < m_pauseEnd && NearTieApartFrom(m_recheckSet, pick.delay, pick.quality);
}

int CDelayEstimator::PickPrecision(const CORRRESULT& pick, bool atOneDelay) {
  // Each block's own peak near the pick: a drift the delay in force did
  // not follow spreads them apart, while their mean still peaks high.
  CBlockCorrelator& holder = m_recheckSet.Correlator(pick.delay >= 0 || m_recheckSet.Correlators() < 2 ? 0 : 1);
  const int32_t radius = std::max<int32_t>(holder.PeakLobe(), int32_t(2 * CDelayConfirmation::kDriftStep));
  const CCorrelatorSet::BlockPeaks peaks = m_recheckSet.PeaksOfBlocks(pick.delay, radius, pick.quality);
  int32_t precision = 0;
  if (peaks.blocks > 0) precision = std::max(pick.delay - peaks.lowest, peaks.highest - pick.delay);
  // At the delay the search placed, noise scatters the short blocks' own
  // peaks while their mean still falls off clearly beside the delay: the
  // blocks place it as closely as their mean resolves it. (Where the
  // tracker moved the delay, only the blocks' own peaks may say so.)
  if (m_confirmation.SearchPlaced(m_result->delay + pick.delay))
    precision = std::min(
        precision,
        m_recheckSet.UnresolvedWithin(pick.delay, pick.quality, int32_t(CDelayConfirmation::kDriftStep), kFallErrors));
  // A lobe whose sharpened top lies off the pick is two paths' lobes
  // merged (a close echo on low voiced speech tops between them, or leans
  // toward the echo): the blocks place the delay no closer than that,
  // however close their own peaks lie. Where they were all aligned by one
  // delay, no drift smears the lobe, and two samples already leave the
  // delay open; one is a flat top's rounding.
  // The sharpened top is also sought past the lobe's ends, twice as far
  // as the blocks' own peaks are: a short block of nearly periodic sound
  // parts the direct path's lobe from a higher one a few samples over.
  // A sharpened top the blocks, one by one, do not put above the pick's
  // is a flat sharpened lobe's (noise in the band the signal lacks), and
  // SharpenedTop leaves the pick there.
  constexpr int32_t kLobeLeftOpen = 2;
  const int32_t inLobe = m_recheckSet.SharpenedTop(pick.delay, pick.quality, 0);
  const int32_t nearby = m_recheckSet.SharpenedTop(pick.delay, pick.quality, 0, 2 * radius);
  const int32_t lobe = std::max(std::abs(inLobe - pick.delay), std::abs(nearby - pick.delay));
  if (lobe >= kLobeLeftOpen && atOneDelay)
    return std::max<int32_t>(precision, int32_t(CDelayConfirmation::kWithin) + lobe);
  return std::max(precision, lobe);
}

double CDelayEstimator::ReferenceLikeness(const EstimationBlocks& blocks, int32_t lag) const {
  const int64_t block = m_recheckSet.GetBlockLen();
  const int64_t back = m_result->delay < 0 ? -int64_t(m_result->delay) : 0;
  const int64_t apart = std::abs(int64_t(lag));
  if (back + apart + block > blocks.ringLength) return 0.0;
  const StretchSums sums = RingDotSums(blocks.refRing, blocks.refEnd, back, blocks.refRing, blocks.refEnd, back + apart,
                                       blocks.ringLength, block);
  const double energy = sums.aa * sums.bb;
  return energy > 0.0 ? sums.ab / std::sqrt(energy) : 0.0;
}

bool CDelayEstimator::NewestBlockOffDelay(const EstimationBlocks& blocks) {
  // The newest block alone: a step shows there first, while the mean of
  // the blocks still peaks at the delay left. A block that no longer
  // correlates strongly at the delay (half of it past a step) does not
  // vouch for it either.
  if (!m_recheckSet.Fed(0)) return m_newestDisagrees;
  int ok = 0;
  CORRRESULT* newest = nullptr;
  m_recheckSet.PickBest(&ok, &newest, 1, 1);
  if ((newest->flags & CORR_ENOUGH_DATA) == 0) {
    m_offDelayOrChance = false;
    return false;
  }
  const double atDelay = std::fabs(m_recheckSet.ValueAtLag(0, 1));
  const double peak = std::fabs(double(newest->quality));
  // At the delay the search placed, a block that peaks nowhere clearly
  // higher than there (beyond the search's near-tie margin) is a weak
  // block of that delay (a reverberant tail, noise over quiet speech),
  // not one past a step, which correlates there hardly at all or peaks
  // clearly elsewhere: it need only stand clear of chance.
  const bool searchPlaced = m_confirmation.SearchPlaced(m_result->delay);
  // The same holds where the mean of the blocks still peaks exactly there
  // and the newest block peaks elsewhere below a strong peak's height but
  // correlates at the delay well clear of chance: a background of its own
  // (a chord under the test) lends a short block of quiet speech a rival
  // peak, a step takes the correlation at the delay down to chance.
  const bool meanThere = MeanPeaksAt(0) && peak < kNewestStrongPeak && atDelay >= kRivalClearance * SignificantQuality();
  if (searchPlaced && (peak <= atDelay + kNearTiePoints || meanThere))
    m_strongAtDelay = std::min(m_strongAtDelay, SignificantQuality());
  // At the delay the search placed, a peak elsewhere within the search's
  // near-tie margin is a look-alike (a pitch period away on a voiced
  // stretch, a room's reflection), not a step.
  const double margin = searchPlaced ? kNearTiePoints : 1.0;
  // A rival that the block before peaked at too is where the delay went:
  // a look-alike's lead comes and goes with the noise, a step's stays.
  const bool off = std::abs(newest->delay) > CDelayConfirmation::kWithin;
  const bool persists =
      off && peak > atDelay && m_rivalSeen && std::abs(newest->delay - m_rivalLag) <= CDelayConfirmation::kWithin;
  m_rivalSeen = off && peak > atDelay;
  m_rivalLag = newest->delay;
  m_rivalDelay = int64_t(m_result->delay) + newest->delay;
  bool elsewhere = off && peak > atDelay + (persists ? 0.0 : margin);
  // A block as long as a pitch period or two cannot tell the delay from one
  // a period away: where the reference looks like itself at the rival's lag
  // as closely as the rival correlates, the noise picked the rival, and the
  // mean of the blocks, peaking at the delay, has the say.
  if (elsewhere && !persists && m_meanPicked && std::abs(m_meanPeak) <= CDelayConfirmation::kWithin)
    elsewhere = 100.0 * ReferenceLikeness(blocks, newest->delay) + kNearTiePoints < peak;
  // The newest block says the delay moved, rather than that it is weak at
  // it, where it correlates there no more than chance, or peaks clearly
  // higher elsewhere without the mean's grace for a background's rival
  // peaks, or higher again where the block before peaked.
  m_offDelayOrChance =
      atDelay < SignificantQuality() || (elsewhere && (peak >= kNewestStrongPeak || !meanThere || persists));
  return atDelay < m_strongAtDelay || (elsewhere && (peak >= kNewestStrongPeak || persists));
}

void CDelayEstimator::AddRecheckMonitor(MONITORDATA* monitor, const RecheckTrace& trace) const {
  if (monitor == nullptr) return;
  const bool ran = trace.ran;
  monitor->Add(m_result->quality, -100.0f, 100.0f, "R(default)");
  monitor->Add(ran ? trace.atCurrent : 0.0f, -100.0f, 100.0f, "R(at default)");
  monitor->Add(ran ? trace.pickQuality : 0.0f, -100.0f, 100.0f, "R(Frame)");
  monitor->Add(ran ? float(trace.refEnd / 128) : 0.0f, 0.0f, 32767.0f, "WPosR");
  monitor->Add(ran ? float(trace.testEnd / 128) : 0.0f, 0.0f, 32767.0f, "WPosT");
}

int CDelayEstimator::VerifyDelay(float rNew, float rCurrent, float rAtCurrent, int offset) {
  // No comparison holds for a value that is not a number: it confirms nothing.
  if (std::isnan(rNew) || std::isnan(rCurrent) || std::isnan(rAtCurrent)) return DELCOMP_DELAYUNCERTAIN;
  int criterion = 0;
  if (rNew > 0.95f * rCurrent && offset != 0)
    criterion = 1;
  else if (rCurrent >= 0.0f && 1.1 * double(rAtCurrent) < double(rCurrent))
    criterion = 2;
  else if (rCurrent < 0.0f && -1.3 * double(rAtCurrent) < -double(rCurrent))
    criterion = 3;
  else if (rNew > 0.0f && rCurrent < 0.0f && -rCurrent < rNew)
    criterion = 4;
  else if (rNew < 0.0f && rCurrent > 0.0f && -rNew < rCurrent)
    criterion = 5;
  if (criterion == 0) return DELCOMP_DELAYRELIABLE;
  VANTREL_TRACE(TRACE_ORDINARY, "CDelayCompensationImpl::VerifyDelay(), criterion %d\n", criterion);
  return DELCOMP_DELAYUNCERTAIN;
}
