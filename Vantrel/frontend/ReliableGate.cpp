#include "Vantrel/frontend/ReliableGate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

static_assert(FrameEvidence{}.strongQuality == CReliableGate::kStrongQuality,
              "an untracked frame asks a strong peak's quality");

namespace {

bool BeyondRange(int64_t delay, int64_t maxDelay) { return std::llabs(delay) > maxDelay; }

// The correlation (percent) that stands for a strong peak in this frame.
double StrongBar(const FrameEvidence& frame) {
  return std::min(double(CReliableGate::kStrongQuality), frame.strongQuality);
}

// The frame correlates as strongly as a strong peak, but against the
// pair's polarity: its magnitude says nothing for the delay.
bool AgainstPolarity(const FrameEvidence& frame) {
  return frame.QualityAgainstPolarity() && frame.pairsAgainst && std::abs(frame.quality) >= StrongBar(frame);
}

// The frame's own samples cannot show its delay, or have not yet since a gap.
bool OwnSamplesUnsure(const FrameEvidence& frame) { return frame.tailOnly || frame.unpairedAfterGap; }

// Rule 4: blocks vouch for the frames they correlated and for those after
// them up to the next pause; a frame after a pause waits for blocks of its
// own side.
bool WithinReach(const ReliableEvidence& e) {
  const SampleSpan& blocks = e.confirmation.blocks;
  const SampleSpan& frame = e.frame.samples;
  if (frame.first < blocks.first) return false;
  const bool pauseBetween = e.pauseEnd >= 0 && e.pauseEnd > blocks.first && e.pauseEnd < frame.end;
  return !pauseBetween;
}

double Middle(const SampleSpan& span) { return 0.5 * (double(span.first) + double(span.end)); }

// Where the confirmed delay has drifted to by the middle of the frame.
double DriftedTo(const ReliableEvidence& e) {
  const double since = Middle(e.frame.samples) - double(e.confirmation.blocks.end);
  return e.confirmation.line + e.drift.perSample * since;
}

// Rule 5.
bool AtConfirmedDelay(const ReliableEvidence& e) {
  const int delay = e.frame.delay;
  const int confirmed = e.confirmation.delay;
  const int off = std::abs(delay - confirmed);
  if (!e.drift.measured) return off == 0;
  if (e.frame.predicted && off > CReliableGate::kWithin) return false;
  const double since = std::fabs(Middle(e.frame.samples) - double(e.confirmation.blocks.end));
  const double rateSlack = e.drift.perSampleError * since;
  // The confirmation itself lies off the truth by as much as its blocks'
  // peaks spread beyond what the drift moved them (an echo's lean): a
  // drift spreads them half its move either way of their mean.
  const double span = double(e.confirmation.blocks.end - e.confirmation.blocks.first);
  const double placed = std::max(0.0, double(e.confirmation.precision) - 0.5 * std::fabs(e.drift.perSample) * span);
  return std::fabs(double(delay) - DriftedTo(e)) + rateSlack + placed <= double(CReliableGate::kWithin);
}

// Rule 7: after a pause a step may hide in it that the sparse check looks
// at only seconds later; the check then vouches only where the re-check's
// blocks tell the delay from its look-alikes.
bool SearchDelayVouches(const ReliableEvidence& e) {
  if (!e.searchDelayHolds || BeyondRange(e.frame.delay, e.maxDelay)) return false;
  const bool pauseSeen = e.pauseEnd >= 0;
  return !pauseSeen || e.toldDelayApart;
}

// The confirmed delay is not the settled one, but within `reach` of it.
bool OffTheSettledDelayWithin(const ReliableEvidence& e, int reach) {
  const int off = std::abs(e.confirmation.delay - e.settledDelay);
  return off > 0 && off <= reach;
}

// Rule 5a's other half: with no drift measured, blocks whose placement
// reaches the delay the first search settled, but confirm another, cannot
// tell the two apart.
bool ReachesTheSettledDelay(const ReliableEvidence& e) {
  if (!e.settledDelayKnown || e.drift.measured || e.confirmation.precision == 0) return false;
  return OffTheSettledDelayWithin(e, e.confirmation.precision);
}

}  // namespace

bool CReliableGate::NearTheStandingDelay(const ReliableEvidence& e) {
  if (!e.settledDelayStands || e.drift.measured || e.confirmation.by == ConfirmedBy::Nobody) return false;
  return OffTheSettledDelayWithin(e, e.echoReach);
}

bool CReliableGate::Witnessed(const ReliableEvidence& e) {
  const int64_t frameLength = e.frame.samples.end - e.frame.samples.first;
  return e.tracked && e.frame.realSamples >= frameLength && !e.inPause && !OwnSamplesUnsure(e.frame) &&
         !AgainstPolarity(e.frame) && SearchDelayVouches(e);
}

ReliableReason CReliableGate::Why(const ReliableEvidence& e) {
  using R = ReliableReason;
  const ConfirmationEvidence& confirmation = e.confirmation;
  const int64_t frameLength = e.frame.samples.end - e.frame.samples.first;
  if (e.frame.realSamples < frameLength) return R::Padding;
  if (e.inPause) return R::InPause;
  if (OwnSamplesUnsure(e.frame)) return R::OwnSamplesUnsure;
  if (AgainstPolarity(e.frame)) return R::AgainstPolarity;
  if (Witnessed(e)) return R::Reliable;
  if (std::abs(e.frame.quality) < StrongBar(e.frame)) return R::WeakPeak;
  if (confirmation.by == ConfirmedBy::Nobody || !confirmation.rootedInSearch) return R::NoDelayConfirmed;
  if (e.tracked && confirmation.awaitsRecheck) return R::AwaitsRecheck;
  if (BeyondRange(confirmation.delay, e.maxDelay) || BeyondRange(e.frame.delay, e.maxDelay)) return R::BeyondRange;
  if (e.tracked && !WithinReach(e)) return R::OutOfReach;
  if (!AtConfirmedDelay(e)) return R::OffConfirmedDelay;
  // Rule 5a.
  if (e.tracked && (confirmation.precision > kWithin || ReachesTheSettledDelay(e))) return R::Imprecise;
  // Rule 5b: a close echo's lean off the settled delay.
  if (e.tracked && NearTheStandingDelay(e) && !e.settledDelayGone) return R::NearSettledDelay;
  return e.blocksSayOtherwise ? R::BlocksDisagree : R::Reliable;
}

bool CReliableGate::Reliable(const ReliableEvidence& e) { return Why(e) == ReliableReason::Reliable; }

int32_t CReliableGate::WithoutPadding(int32_t status, int64_t realSamples, int64_t count) {
  if (realSamples >= count || StatusWord(status) != DELAY_STATUS_RELIABLE) return status;
  return WithStatusWord(status, DELAY_STATUS_UNCERTAIN);
}

int32_t CReliableGate::Decide(const ReliableEvidence& evidence, int32_t status) {
  if (m_witnessOnly) {
    const bool vouched = evidence.searchDelayUndisputed && Witnessed(evidence);
    m_reason = vouched ? ReliableReason::Reliable : ReliableReason::BlocksDisagree;
    return vouched ? WithStatusWord(status, DELAY_STATUS_RELIABLE) : status;
  }
  const int32_t word = StatusWord(status);
  m_reason = ReliableReason::NoDelayInForce;
  if (word == DELAY_STATUS_RELIABLE && !m_vouched) return WithStatusWord(status, DELAY_STATUS_UNCERTAIN);
  if (word != DELAY_STATUS_UNCERTAIN || !m_vouched) return status;
  m_reason = Why(evidence);
  return m_reason == ReliableReason::Reliable ? WithStatusWord(status, DELAY_STATUS_RELIABLE) : status;
}

bool CReliableGate::NoteBlocks(bool weak, int64_t blockFirst, int64_t pauseSamples) {
  m_pauseSamples = pauseSamples;
  if (weak) {
    if (m_weakFrom < 0) m_weakFrom = blockFirst;
    return false;
  }
  const bool endsPause = m_weakFrom >= 0 && blockFirst - m_weakFrom >= pauseSamples;
  if (endsPause) m_pauseEnd = blockFirst;
  m_weakFrom = -1;
  return endsPause;
}
