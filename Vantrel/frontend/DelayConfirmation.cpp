#include "Vantrel/frontend/DelayConfirmation.h"

void CDelayConfirmation::Confirm(int delay, float quality, ConfirmedBy by, SampleSpan blocks, int precision,
                                 bool atOneDelay) {
  // Blocks that could not place the delay still cannot while any of them
  // stays in the re-check's mean: a pick a sample over, or one more block
  // in and one out, reads a merged lobe's flank differently, not better.
  const bool overlapsUnplaced = by == ConfirmedBy::Recheck && blocks.first < m_unplacedEnd;
  m_precision = overlapsUnplaced ? std::max(precision, m_unplacedPrecision) : precision;
  if (by != ConfirmedBy::Recheck) {
    m_unplacedEnd = 0;
  } else if (precision > 0) {
    m_unplacedPrecision = m_precision;
    m_unplacedEnd = blocks.end;
  }
  m_by = by;
  m_awaitsRecheck = false;
  m_blocks = blocks;
  m_atOneDelay = atOneDelay;
  if (by == ConfirmedBy::Search) {
    m_rooted = true;
    m_bySearch = true;
    m_searchDelay = delay;
  }
  // A re-check's peak of a drifting delay places it a sample or three
  // either way (a broad peak, a mean of blocks aligned by the delays of
  // their time): the line of the drift moves on at the rate measured and
  // leans toward each such confirmation, so that a run of confirmations
  // of a delay the tracker left behind, or ran ahead of, does not walk it.
  const double onLine = m_line + DriftPerFrame() * double(m_framesSince);
  const bool alongLine = by == ConfirmedBy::Recheck && LineHolds() &&
                         std::fabs(double(delay) - onLine) <= double(kDriftStep);
  m_line = alongLine ? onLine + kLineLean * (double(delay) - onLine) : double(delay);
  // With no drift measured, a confirmation further than a peak's wander
  // from the delay placed exactly, over blocks all fed at it, is a step;
  // and a step is not a drift: the measure starts again from it.
  const bool step = !Drifting() && std::abs(delay - m_exact) > kWithin && atOneDelay;
  if (step) m_drift.Forget();
  // Blocks all fed at one delay that still place it no closer than a
  // peak's wander measure no drift: no drift spread them, and their mean
  // tops on a merged lobe, whose top wanders with the stretch.
  if (m_precision <= kWithin || !atOneDelay) PlaceForDrift(delay, blocks);
  const bool wander = by == ConfirmedBy::Recheck && m_rooted && !DriftResolved() && !step;
  if (!wander) m_exact = delay;
  m_confirmed = true;
  m_framesSince = 0;
  m_delay = delay;
  m_quality = std::fabs(quality);
  m_rejected = false;
}

void CDelayConfirmation::PlaceForDrift(int delay, SampleSpan blocks) {
  // Blocks that end before the last placement's began (a file's frames
  // handed out from its start, after a search that read ahead) lie
  // behind it in time, not the frames counted since: they measure no
  // drift from it, and the measure starts again from them.
  const bool spans = blocks.end > blocks.first && m_placedBlocks.end > m_placedBlocks.first;
  if (spans && blocks.end <= m_placedBlocks.first) m_drift.Forget();
  m_placedBlocks = blocks;
  // Until the delay moves, each confirmation at it places the span's
  // first end: the end holds as loosely as the loosest of them.
  const bool stayed = delay == m_placedDelay;
  if (m_drift.Confirmation(double(delay) - double(m_placedDelay), double(m_framesSincePlaced), double(kDriftStep)))
    m_driftFromPrecision = m_precision;
  else if (stayed && !Drifting())
    m_driftFromPrecision = std::max(m_driftFromPrecision, m_precision);
  m_placedDelay = delay;
  m_framesSincePlaced = 0;
}

void CDelayConfirmation::Reject(int delay) {
  Unconfirm();
  m_rejected = true;
  m_rejectedDelay = delay;
}

bool CDelayConfirmation::At(int delay) const {
  if (!m_confirmed) return false;
  if (!m_rechecking) return std::abs(delay - m_delay) <= kWithin;
  return Fresh() && std::fabs(double(delay) - Drifted()) <= double(kWithin);
}

double CDelayConfirmation::LineAtConfirmation() const {
  const double perFrame = DriftPerFrame();
  const double behind = std::fabs(perFrame) >= CDriftMeasure::kNoticeable ? std::copysign(0.5, perFrame) : 0.0;
  return m_line + behind;
}

double CDelayConfirmation::Drifted() const { return LineAtConfirmation() + DriftPerFrame() * double(m_framesSince); }

bool CDelayConfirmation::StaleMean(int64_t found) const {
  const double offDrift = std::fabs(double(found) - Drifted());
  // Also the delay last confirmed, which the line has left behind.
  const bool nearLine = offDrift <= double(kDriftStep) || std::llabs(found - int64_t(m_delay)) <= kWithin;
  return LineHolds() && offDrift > double(kWithin) && nearLine;
}

bool CDelayConfirmation::PredictThroughPause(int64_t* predicted) const {
  // Only for as long as a confirmation holds: beyond it the drift may
  // have ended or turned.
  if (!Drifting() || !m_confirmed || !Fresh()) return false;
  *predicted = std::llround(Drifted());
  return true;
}

ConfirmationEvidence CDelayConfirmation::Evidence() const {
  ConfirmationEvidence evidence;
  if (!m_confirmed) return evidence;
  // The newest confirmation wandered off the delay placed exactly (or the
  // search placed it where the re-check's blocks do not): neither is
  // exact until they agree again.
  if (!DriftResolved() && m_delay != m_exact) return evidence;
  evidence.by = m_by;
  evidence.delay = m_delay;
  evidence.line = Drifting() ? LineAtConfirmation() : double(m_delay);
  evidence.rootedInSearch = m_rooted;
  evidence.awaitsRecheck = m_awaitsRecheck;
  evidence.blocks = m_blocks;
  evidence.precision = m_precision;
  return evidence;
}
