// The one place that calls a frame's delay "reliable" on the state
// machine's evidence. The delay state machine (CDelayStateMachine) owns the
// state and the frame's reading; it, the search, the re-check and the
// tracker only report evidence, and the machine's Step hands it to Decide
// once per frame, after the frame's delay is final. Why gives the first
// condition the evidence fails, or Reliable; docs/reliable.md has one row
// per reason, with its scale and constant. The rules numbered in the source
// (1: a delay in force and a strong peak; 2: confirmed by a search; 3:
// within the range; 4: within the blocks' reach; 5, 5a, 5b: at the delay
// confirmed, placed precisely; 6: nothing says otherwise; 7, tracked: the
// sparse check at the search's delay as witness) stay as they were. A frame
// this gate passes is then judged by its own samples (FrameWitness.h), and
// FinishFrame turns a reliable word of a padded or clamped frame uncertain.
#pragma once

#include <cstdint>

#include "Vantrel/FrameData.h"
#include "Vantrel/ReliableReason.h"
#include "Vantrel/frontend/DelayState.h"
#include "Vantrel/frontend/FrontEndInternal.h"

// Samples [first, end) in the reference's count since the inputs started,
// paired with the test samples at the delay.
struct SampleSpan {
  int64_t first = 0;
  int64_t end = 0;
};

enum class ConfirmedBy { Nobody, Search, Recheck };

struct ConfirmationEvidence {
  ConfirmedBy by = ConfirmedBy::Nobody;
  int delay = 0;
  // A search confirmed this delay, or the one the re-check followed to it,
  // and no search has left it open since.
  bool rootedInSearch = false;
  SampleSpan blocks;  // what the confirming blocks correlated
  // Under a measured drift, where its line lay when the blocks ended (the
  // confirmations it leans toward place a drifting delay a few samples
  // either way); else the delay.
  double line = 0.0;
  // A search the re-check sent back to confirmed the delay, or the stretch
  // after the search found its delay gone (SearchSettle.h), and no
  // re-check has agreed since: its long blocks average a delay that may be
  // moving, or a merged lobe's middle, where no path lies.
  bool awaitsRecheck = false;
  // How far from the delay confirmed the blocks' own peaks lay (but for
  // one block in eight at either end), or their mean's sharpened top where
  // that lies further, and no less than a re-check over any of the same
  // blocks found: the delay is known only to within it. 0 for a search's
  // confirmation.
  int precision = 0;
};

// A measured drift: the confirmed delay holds where its blocks end (each
// block was aligned by the delay of its time) and moves by perSample for
// every sample from there.
struct DriftEvidence {
  // The re-check follows the drift, and it moved the confirmations further
  // than their placement error: perSample stands above perSampleError.
  bool measured = false;
  double perSample = 0.0;
  // How far perSample may be off: a measure over few confirmations
  // carries their placement error of a sample or so, which a prediction
  // far past them multiplies.
  double perSampleError = 0.0;
};

struct FrameEvidence {
  int delay = 0;
  int quality = 0;
  // The sign the search found the pair's correlation in: -1 for an
  // inverted test. A quality of a strong peak's size against it is a
  // frame that pairs with another part of the signal, not the same part
  // turned over (just past a large step in held notes).
  int polarity = 1;
  // The frame's own samples pair clearly against that polarity, both
  // sides as loud as the pair's gain makes of each other: no background
  // under the test explains it (a music bed turns a quiet word's frame
  // over at its true delay).
  bool pairsAgainst = false;
  // The quality's sign stands against the pair's polarity.
  bool QualityAgainstPolarity() const { return quality != 0 && (quality < 0) != (polarity < 0); }
  SampleSpan samples;
  // Samples of the frame read from the inputs rather than padding past an
  // input's end.
  int64_t realSamples = 0;
  // The delay was carried on through a pause by the drift measured.
  bool predicted = false;
  // The quality (percent) that stands for a strong peak in this frame
  // (rule 1): CReliableGate::kStrongQuality, or, tracked, the newest
  // re-check block's lower bar.
  double strongQuality = 60.0;
  // Tracked: the reference is silent at the delay while the test holds a
  // falling tail. Nothing in the frame tells its delay: a room's tail of
  // the word before looks the same as that word moved into the gap by a
  // step (a reverberant vowel's tail pairs with its word a pitch period
  // away as strongly as the word would).
  bool tailOnly = false;
  // Tracked: the frame follows a gap of the reference in which the test
  // held its steady background alone (a step there shows in nothing), and
  // neither it nor a frame since pairs at the delay clearly; or, in such
  // a gap, the test rises out of its background where the reference's
  // next word is read already.
  bool unpairedAfterGap = false;
};

struct ReliableEvidence {
  // The delay is re-checked or tracked as the inputs go on; otherwise the
  // one delay found at the start stands for every frame.
  bool tracked = false;
  ConfirmationEvidence confirmation;
  DriftEvidence drift;
  int64_t maxDelay = 0;  // the asked range, in samples
  // Where the last pause of the signal ended (-1: none): blocks before it
  // vouch for nothing after it.
  int64_t pauseEnd = -1;
  // The frame lies in a pause: its re-check blocks (tracked), or its own
  // samples' reference (without the tracker: below the reference's floor),
  // have been too weak for a pause's length.
  bool inPause = false;
  // The newest blocks' strong peak lies clearly off the frame's delay, or
  // they see look-alikes a period either way of it, or the frame holds
  // material on one side only.
  bool blocksSayOtherwise = false;
  // Tracked: the sparse check at the first delay a search confirmed holds
  // for this frame, which carries that delay with no drift measured, and
  // nothing in the newest blocks says the delay moved (rule 7).
  bool searchDelayHolds = false;
  // ... and undisputed: the newest blocks put no peak elsewhere at all (no
  // rival the frame's own samples overrule) and the frame's own samples
  // hold at the delay. Only such a witness speaks for a frame whose state
  // doubts the delay.
  bool searchDelayUndisputed = false;
  // Since the last pause, the mean of the re-check's blocks has peaked
  // within 3 samples of the frame's delay with no near-tie further off.
  bool toldDelayApart = false;
  // Tracked: the delay the first search confirmed, where its long blocks,
  // reading ahead, settled it (settledDelayKnown once one has).
  bool settledDelayKnown = false;
  int settledDelay = 0;
  // The sparse check at the settled delay has not failed; the lags either
  // side within which its looks tell a close echo's lean from a move; and
  // whether a probe of it begun within the confirmation's blocks found no
  // path left at the settled delay.
  bool settledDelayStands = false;
  int32_t echoReach = 0;
  bool settledDelayGone = false;
  FrameEvidence frame;
};

class FRONT_END_INTERNAL CReliableGate {
 public:
  // Samples a delay may lie off where a drift has taken it.
  static constexpr int kWithin = 3;
  // The correlation (percent) below which no delay is reliable.
  static constexpr int kStrongQuality = 60;

  // The rule: whether a frame with this evidence is reliable.
  static bool Reliable(const ReliableEvidence& evidence);
  // Reliable, or the first condition the evidence fails.
  static ReliableReason Why(const ReliableEvidence& evidence);
  // Rule 7 alone: the frame is whole input, in no pause, and the sparse
  // check's witness vouches for it.
  static bool Witnessed(const ReliableEvidence& evidence);
  // Tracked, no drift measured: the confirmation lies within the check's
  // echo reach of the settled delay, but not at it, while the check there
  // stands. It vouches only once a probe finds the settled delay gone.
  static bool NearTheStandingDelay(const ReliableEvidence& evidence);
  // The status a frame is handed out with: one holding padding is never
  // reliable, also at an input's end, where no evidence is decided.
  static int32_t WithoutPadding(int32_t status, int64_t realSamples, int64_t count);

  // A frame begins: nothing vouched for yet.
  void BeginFrame() {
    m_vouched = false;
    m_witnessOnly = false;
    m_reason = ReliableReason::NoDelayInForce;
  }
  // The state holds a delay in force: the frame's status is uncertain
  // unless Decide finds it reliable.
  int32_t Vouch(int32_t status) {
    m_vouched = true;
    return WithStatusWord(status, DELAY_STATUS_UNCERTAIN);
  }
  // Tracked, the state holds no delay in force (a re-check doubts it, or a
  // search it sent back to runs): the frame is reliable only where the
  // witness vouches for it undisputed, whatever the state's word.
  void WitnessOnly() { m_witnessOnly = true; }
  // The frame's status: a vouched, uncertain word becomes reliable where
  // the rule holds, and under WitnessOnly any word where rule 7 holds
  // undisputed; a reliable word no one vouched for becomes uncertain.
  // Reason() says why.
  int32_t Decide(const ReliableEvidence& evidence, int32_t status);
  // Why the last frame decided is reliable or not.
  ReliableReason Reason() const { return m_reason; }

  // Tracks the pauses of the signal: one call per frame in which the
  // re-check ran or found the blocks too weak (tracked), or the frame's own
  // samples were judged (without the tracker). A run of weak frames of at
  // least `pauseSamples` is a pause; true on the frame that ends one.
  bool NoteBlocks(bool weak, int64_t blockFirst, int64_t pauseSamples);
  int64_t PauseEnd() const { return m_pauseEnd; }
  // The weak run noted last, up to `blockEnd`, is a pause's length already.
  bool InPause(int64_t blockEnd) const { return m_weakFrom >= 0 && blockEnd - m_weakFrom >= m_pauseSamples; }
  // A new run: no pause seen.
  void ClearPauses() {
    m_pauseEnd = -1;
    m_weakFrom = -1;
  }

 private:
  bool m_vouched = false;
  bool m_witnessOnly = false;
  ReliableReason m_reason = ReliableReason::NoDelayInForce;
  int64_t m_pauseEnd = -1;
  int64_t m_weakFrom = -1;
  int64_t m_pauseSamples = 0;
};
