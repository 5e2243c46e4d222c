// The one place that calls a frame's delay "reliable". The delay state
// machine (CDelayStateMachine, DelayStateMachine.h) owns the state and the
// frame's reading; it, the search, the re-check and the tracker only report
// evidence, and the machine's Step hands it to Decide once per frame, after
// the frame's delay is final. A frame is reliable when all of 1-6 hold, or 7:
//  1. its state holds a delay in force (Vouch), every sample of the frame
//     is input of both signals (none is padding before an input's start or
//     past its end), it lies in no pause (in either mode: a step inside
//     one leaves its frames as silent at the new delay as at the old), and
//     its quality is that of a strong peak (tracked, at
//     the delay the search's long blocks placed, where the newest re-check
//     block peaks nowhere clearly higher than there, or the mean of the
//     re-check's blocks peaks exactly there and the block's rival peak
//     stays below a strong one while it correlates at the delay twice what
//     stands clear of chance, one that stands clear of chance,
//     CDelayEstimator::StrongAtDelay: under a chord or a room's tail a
//     short block of quiet speech stays far below a strong peak at the
//     right delay, and the chord lends it rival peaks; where the test
//     carries a steady background of its own, the re-check's blocks are
//     those of both signals filtered by the background's prediction-error
//     filter, BackgroundWhitener.h, which keeps the delay and flattens
//     the chord's lines);
//  2. a search confirmed the delay, or a re-check confirmed it on the line
//     of a delay a search confirmed (a delay other than the one confirmed
//     only over blocks all fed at one delay, or fed along a drift's line
//     within 1.5 samples of each that moves 2 or more across them and
//     steps more than once, CRecheckFeeds: each block peaks at its lag from
//     the delay it was fed at, so blocks from before a tracker's step and
//     one or two after it place no delay), and no search has left it open
//     since
//     (a near-tie, beyond the asked range, not confirmed); a search the
//     re-check sent back to confirms the delay the first search settled
//     where its pick lies 1-3 samples off it and the sparse check there has
//     not failed (it cannot read ahead to settle a close echo's lean, and
//     CDelayStateMachine::BackToTheSettledDelay moves the pick); it
//     vouches once a re-check agrees with it (one
//     over blocks enough for a pick where the search's pick had a
//     near-tie: a block or two at a look-alike agree); after
//     a pause, a re-check renews a confirmation over blocks from before
//     its end (also one the frame that ended it made) only where
//     no peak a pitch period away comes within the search's near-tie
//     margin (a step of one period in the pause looks the same on a held
//     vowel), else the delay waits for blocks that tell them apart;
//  3. neither the confirmed delay nor the frame's lies beyond the asked range;
//  4. re-checked or tracked: the frame's samples lie within the blocks the
//     confirmation correlated, or after them with no pause between (and
//     not in one);
//  5. the frame carries exactly the delay confirmed (with no drift
//     measured, a re-check's peak 1-3 samples off the delay placed, or
//     reached over blocks fed along the tracker's steps, is a peak
//     wandering over a broad lobe: no delay is exact until the peak comes
//     back; a step is a peak further off over blocks all fed at it, and
//     it restarts the drift's measure; until a drift is measured, a peak
//     a sample or two off is such a wander, and blocks all fed at one
//     delay that placed it no closer than 3 samples measure no drift: no
//     drift spread them, their mean tops on a merged lobe); under a
//     measured drift (one whose confirmations, in the stream's order,
//     moved further than their own placement at either end of their span,
//     each end's precision, the loosest at the first, and no less than a
//     sample: DriftEvidence::measured)
//     within 3 samples of where the drift's line has taken it by the frame
//     (from the end of the confirming blocks), allowing for the error of
//     the rate measured and for the confirming blocks' own spread beyond
//     half the drift's move over them (a close echo's lean; a drift
//     spreads them half its move either way of their mean), and a delay
//     predicted through a pause no more
//     than 3 samples from the one confirmed;
//  5a. re-checked or tracked, the confirmation's blocks placed the delay
//     within 3 samples: each block's own peak, but for one in eight at
//     either end, lies within 3 of the delay confirmed, and blocks that
//     left the delay open leave it open while any of them stays in the
//     re-check's mean (CDelayConfirmation::Confirm). Blocks that cannot
//     resolve the delay so closely (a drift that the delay in force did
//     not follow spreads their peaks apart while their mean still peaks
//     high on a broad peak) vouch for nothing, so a held delay that a
//     drift has left is not renewed by them. At the delay the search
//     placed, noise scatters short blocks' own peaks while their mean
//     still resolves it: there it suffices that their mean falls off at
//     every delay from 4 to 8 samples either side by two standard errors
//     of the blocks' differences. With no drift measured, blocks that
//     placed the delay only to within a sample or more, where that reach
//     takes in the delay the first search settled and it is not that one,
//     vouch for neither: a broad top (a low-pass signal at a high rate
//     under a close echo) leaves each block as near the delay it was fed
//     at as the other;
//  5b. tracked, no drift measured, while the sparse check at the settled
//     delay has not failed: a confirmation within the check's echo reach
//     of it, but not at it, vouches only once a probe of the settled delay
//     (CDelayCheck::AskProbe: one block with the reference's own
//     correlation) begun within the confirmation's blocks finds no path
//     left there: next to no weight there in the block's best fit by two
//     paths (DirectPath.h, CDelayCheck::kProbeGoneShare).
//     Under a strong close echo the tracker can walk into the echo's lobe,
//     where every short block peaks for a while, exactly;
//  6. the newest blocks do not put a strong peak clearly off the delay (at
//     the delay the search placed, beyond the search's near-tie margin: a
//     pitch period or a reflection away a short block peaks by chance;
//     but by any margin at a lag the block before peaked at too, within 3
//     samples: a step's lead stays, a look-alike's comes and goes; and
//     where the mean of the blocks peaks within 3 of the delay, not at a
//     lag where the reference looks like itself, plus that margin, as
//     closely as the rival correlates: a block of a pitch period or two
//     cannot tell the two apart, and the mean has the say), nor
//     peak within 2 points a pitch period either way of it (a held vowel:
//     a step of one period looks the same), nor (tracked) is the frame the
//     first at a delay the tracker jumped to, further than a drift's step
//     from the last frame's (back from an excursion past a step, a
//     confirmation from before it would vouch for a frame pairing there
//     with a look-alike), and
//     neither side of the frame at the delay holds material against
//     silence on the other (each side against its own level: the re-check
//     floor of RecheckFloor.h, on the signal's level and noise; a test's
//     tail falling frame by frame since both held material is a room's,
//     CDelayEstimator::FallingTail, and says no step happened, but its
//     frames are never reliable, FrameEvidence::tailOnly: the word before
//     the gap, moved into it by a step, falls alike; a steady background
//     of the test's own that the re-check filters, BackgroundWhitener.h,
//     is no material against a silent reference up to 6 dB over its
//     quietest frames, filtered: such a frame, as silence against
//     silence, hands over the same samples at either delay, and carries
//     the verdict before it, unless the reference's next word is read
//     already and the filtered test rises out of its background (a step
//     down's first syllable); the frames after such a gap wait for one
//     whose own samples, filtered alike, pair at the delay clearly above
//     chance, FrameEvidence::unpairedAfterGap: a step in the gap shows
//     there), judged
//     again at the delay the frame leaves at where the tracker or a search
//     moved it further than a drift's step after the re-check, there also
//     against the correlation confirmed; where the
//     re-check's block is longer than the frame (no tracker, or very short
//     frames), the frame's own samples correlate at the delay within their
//     scatter of the newest block and of what their level over the noise
//     allows, and that block within its scatter of the correlation
//     confirmed; where the newest block went unfed in the frame (its feed
//     goes by the reference's newest samples, not those paired at the
//     delay), the frame's own samples stand for it and correlate at the
//     delay as strongly as it must, raw or, where the re-check filters its
//     blocks, filtered alike. Without the tracker the one delay found at the start
//     stands for every frame while the sparse check at it holds
//     (CDelayCheck, DelayCheck.h): once its looks place the delay
//     elsewhere (not where a path at the delay and one close echo explain
//     a look's newest block, DirectPath.h), or while a look found off
//     awaits the next, or a frame lies past the search's blocks before any
//     look was judged, or the stretch right after the search no longer
//     correlates near it (SearchSettle.h: a fast drift, from the first
//     frame on), the blocks say otherwise; so they do from a frame whose
//     own samples doubt the delay (the reference's material against a
//     silent test that holds nothing of it, a tenth of a second of
//     frames correlating far below what their level and the test's gain
//     let them reach or clearly against the search's sign, two frames
//     at chance that their level would let correlate at
//     CDelayEstimator::kClearReach and whose test holds about what that
//     gain makes of the reference, or pairing the word inverted as
//     strongly as half the search's correlation (within what that gain
//     lets them), no frame holding between them, or one frame
//     falling short of its level's reach far
//     outside the spread the frames before it learned, or three in a row
//     well outside it, CFrameSpread)
//     until a look begun after it holds and sees no look-alikes a pitch
//     period either way (CLookAlikes); and the frames before the
//     search's blocks only while the stretch ending with each correlates
//     at the delay and the stretches have not placed it off for a tenth
//     of a second (CDelayCheck::JudgeLeadIn), and not at all where the
//     search's earlier picks met look-alikes either way of their delay
//     (CDelayEstimator::SawLookAlikes).
//  7. tracked, rules 1-6 (but for every sample being input) give way to
//     the sparse check's witness: the same
//     check (CDelayCheck), run at the first delay a search confirmed,
//     vouches for a frame that carries exactly that delay with no drift
//     measured, where the re-check's short blocks cannot resolve the delay
//     themselves (an echo's wandering peak, a chord's weak blocks), while
//     the check holds there and the newest blocks do not say the delay
//     moved (CDelayEstimator::BlocksSayMoved, unless the frame's own
//     samples outweigh the newest block's rival peak, which a frame whose
//     level over the noise reaches no more than chance never does:
//     CDelayEstimator::FrameOutweighsRival; look-alikes, the tracker's
//     below-mean sign), the frame's own samples pair there (and, where the
//     newest block disagrees at all, correlate there clearly above chance,
//     CDelayEstimator::FramePairsAt: just past a step a block under a
//     chord may peak by chance near the delay), the frame before it said
//     no such thing (after the blocks said the delay moved, or the tracker
//     took the delay elsewhere, two frames in a row must agree: just past
//     a step on a held vowel the blocks alternate between the new delay
//     and a look-alike at the old), and it
//     lies at or after the search's blocks; never in a pause, never beyond
//     the range, and once a pause was seen only after the re-check's mean
//     over blocks all from after it peaked within 3 samples of the delay
//     with no near-tie further off. While it vouches, the tracker takes no
//     step of 3 samples or less off that delay, whatever the re-check
//     confirmed or doubted since (TrackingLimits::heldBySearchCheck), and
//     while the check there stands, a jump that would land a sample or three
//     off it lands on it; while the check holds there and
//     the frame's own samples pair there clearly, no jump further than that
//     (TrackingLimits::heldByOwnSamples: a chord or a room lends a short
//     block chance peaks hundreds of samples off, and a step that far
//     leaves the frame's samples at chance at the delay left).
//     Where the state holds no delay in force because a re-check doubts
//     it, or a search it sent back to runs (WitnessOnly), the witness
//     alone speaks, and only undisputed: no block peaking elsewhere at
//     all, the frame's own samples holding at the delay. Under a chord at
//     a high rate one-frame blocks peak by chance elsewhere often enough to
//     doubt a delay the check still holds.
// Other status words (held, snapped, fixed, calculating) are set by the
// machine's states and pass through unchanged. The status is final when
// Step returns but for the machine's one second half, FinishFrame, after
// the fetch: there a fetch that clamped the delay turns the word into
// "clamped", and WithoutPadding turns a reliable word of a frame holding
// padding into "uncertain".
#pragma once

#include <cstdint>

#include "Vantrel/FrameData.h"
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
  int32_t Decide(const ReliableEvidence& evidence, int32_t status) const;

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
  int64_t m_pauseEnd = -1;
  int64_t m_weakFrom = -1;
  int64_t m_pauseSamples = 0;
};
