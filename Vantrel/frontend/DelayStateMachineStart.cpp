// The delay state machine at the start of a run, and the hand-overs of the
// start-up search over the start of file inputs.
#include "Vantrel/FrameData.h"
#include "Vantrel/frontend/DelayStateMachine.h"

// Clears what the last run left, but not the state, its frame count or the tracker, which
// EnterFirstState resets.
void CDelayStateMachine::NewRun() {
  m_estimator.NewRun();
  m_reading = DelayReading{};
  m_searchRestarted = false;
  m_gate.ClearPauses();
  m_confirmation.Clear();
  m_check.Clear();
  m_searchLeft = DelayMove{};
  m_settled = SearchSettled{};
  m_searchDelaySet = false;
  m_searchDelayHeld = false;
  m_searchDelayPaired = false;
  m_searchDelayMovedLast = false;
  m_lastFrameDelayKnown = false;
}

void CDelayStateMachine::EnterFirstState(bool compensationOn) {
  m_state = compensationOn ? DELCOMP_FILLINGBUFFERS : DELCOMP_FIXED;
  m_stateFrames = 0;
  m_tracker.Clear();
}

void CDelayStateMachine::RestartSearch() {
  m_state = DELCOMP_FILLINGBUFFERS;
  m_estimator.RestartSearch();
  m_confirmation.Unconfirm();
  m_searchLeft = DelayMove{};
  m_settled = SearchSettled{};
}

// The estimator must hold a result: it is read without a null check.
SearchRecord CDelayStateMachine::SaveSearch() const {
  SearchRecord record;
  const CORRRESULT& result = *m_estimator.Result();
  record.delay = result.delay;
  record.quality = result.quality;
  record.polarity = m_estimator.SearchPolarity();
  record.state = m_state;
  // Saved as confirmed only when the confirmation names this very delay, so a confirmation of some
  // other pick is not restored with it.
  record.confirmed = m_confirmation.Confirmed() && m_confirmation.Delay() == result.delay;
  record.blocks = m_confirmation.Evidence().blocks;
  record.left = m_searchLeft;
  record.settled = m_settled;
  return record;
}

void CDelayStateMachine::RestoreSearch(const SearchRecord& record) {
  m_state = record.state;
  m_estimator.RestoreResult(record.delay, record.quality, record.polarity);
  if (record.confirmed)
    m_confirmation.Confirm(record.delay, record.quality, ConfirmedBy::Search, record.blocks);
  else
    m_confirmation.Unconfirm();
  // Goes through SearchDelayLeft so that a restored move again makes the confirmation await a
  // re-check.
  SearchDelayLeft(record.left);
  m_settled = record.settled;
}

void CDelayStateMachine::SettleSearchAt(int32_t delay, int64_t stretchEnd) {
  const CORRRESULT* pick = m_estimator.Result();
  // With no pick yet, from equals to, which CheckedMove reads as no settling.
  m_settled = SearchSettled{pick != nullptr ? pick->delay : delay, delay, stretchEnd};
  m_estimator.FollowDelay(delay);
  TakeResult(true);
  // The blocks are taken before Clear drops them, and the new confirmation keeps them.
  const SampleSpan blocks = m_confirmation.Evidence().blocks;
  // The search's confirmations before share their blocks: they measured
  // no drift from which to judge the step to this delay.
  m_confirmation.Clear();
  m_confirmation.Confirm(delay, m_estimator.Result()->quality, ConfirmedBy::Search, blocks);
}

DelayMove CDelayStateMachine::CheckedMove() const {
  if (m_searchDelaySet) return DelayMove{};
  DelayMove move = m_check.Move();
  const int32_t settledBy = m_settled.to - m_settled.from;
  // Opposite signs mean the check saw the delay move back toward the search's own. For example,
  // settled 10 to 14 (+4) and checked 14 to 11 (-3) give -12.
  const bool backTowardSearch = (move.to - move.from) * int64_t(settledBy) < 0;
  if (move.moved && !move.collapsed && settledBy != 0 && move.from == m_settled.to && move.at <= m_settled.end &&
      backTowardSearch) {
    // That move is reported as the settling itself, 10 to 14 at the stretch's end.
    move.from = m_settled.from;
    move.to = m_settled.to;
    move.beyond = false;
    move.at = m_settled.end;
  }
  return move;
}

void CDelayStateMachine::EndSearchUnconfirmed() {
  TakeResult(true);
  m_reading.status = DELAY_STATUS_UNCERTAIN;
  // The state is reliable while the status says uncertain; the confirmation stays open for later
  // evidence.
  m_state = DELCOMP_DELAYRELIABLE;
  m_confirmation.LeaveOpen();
}

int CDelayStateMachine::FirstFrameDelay(int fixedDelay) const {
  if (m_state == DELCOMP_FIXED) return fixedDelay;
  const CORRRESULT* result = m_estimator.Result();
  // Before the ring fills, the reading's delay stands.
  return result != nullptr && m_state != DELCOMP_FILLINGBUFFERS ? result->delay : m_reading.delay;
}
