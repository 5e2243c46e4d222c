// The delay state machine's frame: the hold, the end of the input, one step
// of the state, the tracking of a varying delay, the pauses, and the gate's
// decision; then, once the stage has fetched, the frame's second half.
#include <cstdlib>

#include "Vantrel/FrameData.h"
#include "Vantrel/frontend/DelayStateMachine.h"

FrameStep CDelayStateMachine::Step(const FrameFacts& facts) {
  const DelayAsks& asks = facts.asks;
  BeginFrame(Tracked(asks));
  FrameStep step;
  const bool held = asks.hold && m_state != DELCOMP_FILLINGBUFFERS;
  // The first search, before any delay was found (a search the re-check
  // restarted goes on from one).
  const bool searching = m_state == DELCOMP_FILLINGBUFFERS || (m_state == DELCOMP_CALCDELAY && !m_searchRestarted);
  // The block in which the input ends is partly padding: it decides
  // nothing about a delay a frame already carries.
  const bool lastBlock = facts.inputEnded && !searching && StatusWord(m_reading.status) != 0;
  if (held) {
    HoldDelay();
  } else if (facts.inputEnded && searching) {
    EndInputBeforeDelay();
  } else if (!lastBlock) {
    const bool filling = m_state == DELCOMP_FILLINGBUFFERS;
    StepDelayState(facts, &step);
    // Nothing can be fetched before the ring has filled.
    step.fetches = !filling;
  }
  step.failed = m_estimator.Failed();
  if (step.fetches && !step.failed) {
    // A held or fixed delay stays where it is; before a search has found
    // a delay, the tracker has none to follow.
    const bool delayFound = m_state != DELCOMP_CALCDELAY || m_searchRestarted;
    TrackReport track;
    if (asks.tracker && m_estimator.Result() != nullptr && facts.handsOut && !held && !facts.inputEnded &&
        m_state != DELCOMP_FIXED && delayFound)
      track = TrackVariableDelay(facts);
    if (!lastBlock) {
      NotePause(facts);
      DecideReliable(facts, track);
    }
  }
  step.reading = m_reading;
  return step;
}

void CDelayStateMachine::BeginFrame(bool tracked) {
  m_marks = m_reading.status & kStatusMarks;
  m_reading.status = StatusWord(m_reading.status);
  m_estimator.NextFrame();
  m_confirmation.NextFrame(tracked);
  m_gate.BeginFrame();
}

void CDelayStateMachine::StepDelayState(const FrameFacts& facts, FrameStep* step) {
  switch (m_state) {
    case DELCOMP_FILLINGBUFFERS: StepFillingBuffers(facts.ringFull); break;
    case DELCOMP_CALCDELAY: StepCalcDelay(facts); break;
    case DELCOMP_DELAYRELIABLE: StepDelayReliable(facts); break;
    case DELCOMP_DELAYUNCERTAIN: StepDelayUncertain(facts); break;
    case DELCOMP_SNAP: StepSnap(facts.asks, step); break;
    default: StepFixed(facts.asks.fixedDelay); break;
  }
}

TrackReport CDelayStateMachine::TrackVariableDelay(const FrameFacts& facts) {
  CDelayTracker::NameMonitorEntry(facts.monitor);
  // The tracker reads the re-check's newest block: the re-check is fed in
  // this frame, whatever it answers.
  if (!m_estimator.RecheckRan()) Recheck(facts);
  TrackingLimits limits;
  limits.maxStep = facts.asks.maxTrackingStep;
  limits.maxDelay = m_settings.maxDelay;
  limits.ringRoom = facts.ringRoom;
  limits.heldBySearchCheck = m_searchDelayHeld && m_reading.delay == m_searchDelay.delay;
  limits.heldByOwnSamples = m_searchDelayPaired && m_reading.delay == m_searchDelay.delay;
  limits.settledDelayStands = SettledDelayStands();
  limits.settledDelay = m_searchDelay.delay;
  return m_tracker.Track(facts.blocks.refEnergy, facts.blocks.testEnergy, limits, &m_reading, facts.monitor);
}

void CDelayStateMachine::NotePause(const FrameFacts& facts) {
  if (!Tracked(facts.asks) || !(m_estimator.RecheckRan() || m_estimator.RecheckWeak())) return;
  const int64_t frame = int64_t(m_settings.frameLength);
  const int64_t blockFirst = AlignedEnd(facts) - frame;
  if (m_gate.NoteBlocks(m_estimator.RecheckWeak(), blockFirst, PauseLength(frame)))
    m_estimator.PauseEnded(m_gate.PauseEnd());
}

void CDelayStateMachine::DecideReliable(const FrameFacts& facts, const TrackReport& track) {
  ReliableEvidence evidence;
  evidence.tracked = Tracked(facts.asks);
  evidence.confirmation = m_confirmation.Evidence();
  evidence.drift = m_confirmation.DriftNow(m_settings.frameLength);
  evidence.maxDelay = m_settings.maxDelay;
  evidence.pauseEnd = m_gate.PauseEnd();
  evidence.inPause = evidence.tracked && m_gate.InPause(AlignedEnd(facts));
  if (evidence.tracked) m_estimator.JudgeFrameAt(facts.blocks, m_settings.frameLength, m_reading.delay);
  evidence.blocksSayOtherwise = m_estimator.NewestBlockDisagrees() || m_estimator.SeesLookAlikes() || track.belowMean;
  if (evidence.tracked) {
    // A frame the tracker jumped to (back from elsewhere, onto a delay a
    // confirmation from before the excursion still names) is vouched for
    // by the blocks only once one more agrees: landing where one block
    // peaks, past a step, it may pair with a look-alike.
    const bool jumped =
        m_lastFrameDelayKnown && std::abs(m_reading.delay - m_lastFrameDelay) > CDelayConfirmation::kDriftStep;
    if (jumped) evidence.blocksSayOtherwise = true;
    m_lastFrameDelay = m_reading.delay;
    m_lastFrameDelayKnown = true;
  }
  FrameEvidence& frame = evidence.frame;
  frame.delay = m_reading.delay;
  frame.quality = m_reading.quality;
  frame.polarity = m_estimator.SearchPolarity();
  // Only a frame whose quality stands against the polarity is summed
  // again: without the tracker the quality is the search's, never against.
  frame.pairsAgainst =
      frame.QualityAgainstPolarity() && m_estimator.Result() != nullptr &&
      m_estimator.FramePairsAgainstClearly(facts.blocks, m_settings.frameLength, m_reading.delay, frame.polarity);
  const int64_t end = AlignedEnd(facts);
  frame.samples = {end - int64_t(m_settings.outputLength), end};
  frame.realSamples =
      facts.realSamples ? int64_t(facts.realSamples(m_reading.delay)) : frame.samples.end - frame.samples.first;
  if (!evidence.tracked) {
    // The sparse check's looks come seconds apart; a step shows at once in
    // the frames' own samples, which then doubt the delay. Padding before
    // an input's start or past its end is no silence of the signal.
    FrameAtDelay own = m_estimator.JudgeUntrackedFrame(facts.blocks, m_settings.frameLength, facts.handsOut);
    const bool padded = frame.realSamples < frame.samples.end - frame.samples.first;
    if (padded) own = FrameAtDelay::Quiet;
    // The one delay cannot be seen through a pause of the reference: a
    // step inside it would leave the frames there silent at either delay.
    const int64_t judged = CDelayEstimator::JudgedStretch(m_settings.frameLength);
    if (m_estimator.OwnSamplesJudged() && !padded)
      m_gate.NoteBlocks(own == FrameAtDelay::Quiet, end - judged, PauseLength(judged));
    evidence.inPause = m_gate.InPause(end);
    if (!CheckHolds(facts, end, own) || own == FrameAtDelay::Unpaired) evidence.blocksSayOtherwise = true;
  }
  frame.predicted = track.predicted;
  if (evidence.tracked) AddTrackedEvidence(facts, track, &evidence);
  m_reading.status = m_gate.Decide(evidence, m_reading.status);
}

void CDelayStateMachine::AddTrackedEvidence(const FrameFacts& facts, const TrackReport& track,
                                            ReliableEvidence* evidence) {
  FrameEvidence& frame = evidence->frame;
  frame.tailOnly = m_estimator.FrameHoldsATailOnly();
  frame.unpairedAfterGap = m_estimator.FrameUnpairedAfterGap();
  frame.strongQuality = m_estimator.StrongAtDelay();
  SearchDelayHolds(facts, evidence, track.belowMean);
  m_searchDelayHeld = evidence->searchDelayHolds;
  evidence->settledDelayKnown = m_searchDelaySet;
  evidence->settledDelay = m_searchDelay.delay;
  evidence->settledDelayStands = SettledDelayStands();
  evidence->echoReach = m_check.EchoReach();
  evidence->settledDelayGone = m_check.ProbeFoundGone(evidence->confirmation.blocks.first);
  // A confirmation a few samples off the settled delay waits for a probe
  // of it: one block, taken at the next frame.
  if (CReliableGate::NearTheStandingDelay(*evidence)) m_check.AskProbe(frame.samples.end);
  evidence->toldDelayApart = m_estimator.ToldDelayApart(m_reading.delay);
}

bool CDelayStateMachine::CheckHolds(const FrameFacts& facts, int64_t frameEnd, FrameAtDelay own) {
  // Only a delay a search confirmed is looked at; the frames of any other
  // say uncertain anyway.
  const CORRRESULT* result = m_estimator.Result();
  if (m_state != DELCOMP_DELAYRELIABLE || result == nullptr || !m_confirmation.Confirmed() || !facts.handsOut)
    return true;
  CheckedDelay at;
  at.delay = m_reading.delay;
  at.quality = result->quality;
  at.searchBlocks = m_confirmation.Evidence().blocks;
  const bool holds = CheckAt(facts, at, frameEnd, own);
  // A search whose earlier picks met look-alikes a pitch period either way
  // and that confirmed the delay only over later blocks vouches for no
  // frame before them: the delay there may be a look-alike of the one
  // confirmed.
  return holds && !(m_estimator.SawLookAlikes() && frameEnd <= at.searchBlocks.first);
}

bool CDelayStateMachine::CheckAt(const FrameFacts& facts, const CheckedDelay& at, int64_t frameEnd, FrameAtDelay own) {
  if (m_searchLeft.moved && m_searchLeft.from == at.delay) m_check.FailFromStart(m_searchLeft);
  m_check.Note(facts.blocks, at.delay, at.quality, at.searchBlocks);
  m_check.NoteFrame(own, m_settings.frameLength, frameEnd);
  return m_check.Holds(frameEnd);
}

void CDelayStateMachine::SearchDelayHolds(const FrameFacts& facts, ReliableEvidence* evidence, bool belowMean) {
  evidence->searchDelayHolds = evidence->searchDelayUndisputed = false;
  m_searchDelayPaired = false;
  if (!m_searchDelaySet) {
    // The first delay a search confirmed, as the search placed it.
    const ConfirmationEvidence& confirmation = evidence->confirmation;
    if (m_state != DELCOMP_DELAYRELIABLE || !m_confirmation.Confirmed() || confirmation.by != ConfirmedBy::Search ||
        m_estimator.Result() == nullptr || !facts.handsOut)
      return;
    m_searchDelay.delay = confirmation.delay;
    m_searchDelay.quality = m_estimator.Result()->quality;
    m_searchDelay.searchBlocks = confirmation.blocks;
    m_searchDelaySet = true;
  }
  if (!facts.handsOut) return;
  const FrameAtDelay own = m_estimator.JudgeFrameAtSearchDelay(facts.blocks, m_settings.frameLength,
                                                               m_searchDelay.delay, m_searchDelay.quality);
  const bool holds = CheckAt(facts, m_searchDelay, evidence->frame.samples.end, own);
  const bool steady = !evidence->drift.measured;
  const bool pairsClearly =
      m_estimator.FramePairsAt(facts.blocks, m_settings.frameLength, m_searchDelay.delay, m_searchDelay.quality);
  m_searchDelayPaired = holds && steady && pairsClearly;
  // Frames before the search's blocks may hold another delay's pair.
  const bool afterSearchStart = evidence->frame.samples.first >= m_searchDelay.searchBlocks.first;
  const bool away = evidence->frame.delay != m_searchDelay.delay;
  if (!holds || !steady || !afterSearchStart || away) {
    // The tracker took the delay elsewhere while the check here holds: as
    // after the blocks said it moved, coming back takes two frames in a
    // row. A jump back from a look-alike lands here as one from a chance
    // peak does.
    m_searchDelayMovedLast = holds && steady && afterSearchStart && away;
    return;
  }
  const bool rivalOutweighed =
      m_estimator.FrameOutweighsRival(facts.blocks, m_settings.frameLength, m_searchDelay.delay, m_searchDelay.quality);
  const bool moved = (m_estimator.BlocksSayMoved() && !rivalOutweighed) || m_estimator.SeesLookAlikes() || belowMean;
  // Where the newest block disagrees at all, the frame's own samples must
  // pair at the delay clearly: just past a step the block may peak by
  // chance near the delay (under a chord) without saying it moved.
  const bool doubtedBlock = m_estimator.NewestBlockDisagrees() && !pairsClearly;
  const bool paired = (own == FrameAtDelay::Holds || own == FrameAtDelay::Quiet) && !doubtedBlock;
  // After the blocks said the delay moved, one frame's agreement does not
  // restore the witness, two in a row do: just past a step on a held vowel
  // the blocks alternate between the new delay and a look-alike at the old.
  // A block's peak within the check's echo reach is an echo's lean (its
  // lobe wanders frame by frame), which the next frame may overrule.
  const bool movedBefore = m_searchDelayMovedLast;
  const bool echoLean = !m_estimator.SeesLookAlikes() && !belowMean && m_estimator.MovedByRivalOnly() &&
                        std::llabs(m_estimator.RivalDelay() - m_searchDelay.delay) <= m_check.EchoReach();
  m_searchDelayMovedLast = (moved && !echoLean) || (doubtedBlock && own != FrameAtDelay::Quiet);
  evidence->searchDelayHolds = !moved && paired && !movedBefore;
  evidence->searchDelayUndisputed = evidence->searchDelayHolds && !m_estimator.BlocksSayMoved() &&
                                    !m_estimator.NewestBlockDisagrees() && own == FrameAtDelay::Holds;
}

int32_t CDelayStateMachine::FinishFrame(bool clamped, int64_t realSamples) {
  if (clamped && m_reading.status != DELAY_STATUS_CALCULATING) m_reading.status = DELAY_STATUS_CLAMPED;
  m_reading.status |= m_marks;
  const int32_t status = CReliableGate::WithoutPadding(m_reading.status, realSamples, m_settings.outputLength);
  if (StatusWord(status) == DELAY_STATUS_RELIABLE)
    m_reason = ReliableReason::Reliable;
  else if (StatusWord(m_reading.status) == DELAY_STATUS_RELIABLE)
    m_reason = ReliableReason::Padding;
  else if (m_gate.Reason() != ReliableReason::Reliable)
    m_reason = m_gate.Reason();
  else
    m_reason = ReliableReason::NoDelayInForce;  // clamped to the ring
  return status;
}
