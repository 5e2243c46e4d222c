// Finds the delay and verifies it: the search over long blocks of the whole
// window, and the re-check, which correlates the newest shorter blocks of
// both signals aligned by the delay in force and judges whether that delay
// still holds. It owns both correlator sets and the search's result, and
// tells the confirmation which delays it confirmed or rejected.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "Vantrel/frontend/BackgroundWhitener.h"
#include "Vantrel/frontend/CorrelatorSet.h"
#include "Vantrel/frontend/DelayConfirmation.h"
#include "Vantrel/frontend/FrameSpread.h"
#include "Vantrel/frontend/FrontEndInternal.h"
#include "Vantrel/frontend/RecheckFeeds.h"
#include "Vantrel/frontend/RecheckFloor.h"

struct MONITORDATA;

// The estimation channel's filtered rings, where each signal's newest block
// ends, and the energies of the block before.
struct EstimationBlocks {
  float* refRing = nullptr;
  int refEnd = 0;
  float* testRing = nullptr;
  int testEnd = 0;
  int ringLength = 0;
  float refEnergy = 0.0f;
  float testEnergy = 0.0f;
  // The reference's samples read since the inputs started: where its
  // newest block ends in that count.
  int64_t streamEnd = 0;
};

// The sums of squares and of products of a stretch of both signals.
struct StretchSums {
  double aa = 0.0;
  double bb = 0.0;
  double ab = 0.0;
};

// A frame's own samples at the delay found, where nothing re-checks it:
// too quiet a reference to say (Quiet); correlating as the pair does
// (Holds); correlating far below what its level and the test's gain let
// it reach (Collapsed: one such frame may be a quiet word under a
// background, a run of them a delay that moved); or the reference's
// material against a silent test that holds nothing of it (Unpaired);
// or, without the tracker, falling short of its reach far outside the
// scatter of the frames that held (Strayed, CFrameSpread), or correlating
// clearly against the search's sign (Collapsed), or collapsed to chance
// where its level over the noise would let it pair clearly and its test
// holds what the pair's gain makes of the reference, neither a
// background's more nor a filtered band's less, or pairing inverted as
// strongly as a collapse is low (Vanished: weighs more than one Collapsed
// frame, as no quiet word under a background looks like that).
enum class FrameAtDelay { Quiet, Holds, Collapsed, Unpaired, Strayed, Vanished };

class FRONT_END_INTERNAL CDelayEstimator {
 public:
  explicit CDelayEstimator(CDelayConfirmation& confirmation) : m_confirmation(confirmation) {}
  CDelayEstimator(const CDelayEstimator&) = delete;
  CDelayEstimator& operator=(const CDelayEstimator&) = delete;

  // The correlator sets' blocks and windows (and the search's feeds' step,
  // its frame, where known); each returns 0 when its set cannot be built.
  // The search's result is gone.
  int InitSearch(uint32_t block, uint32_t window, uint32_t frame = 0);
  // The re-check's set, and the filtered copies of the rings (of
  // `ringLength` samples) it reads under a background of the test's own
  // (none for 0: the re-check then reads the rings as they are).
  int InitRecheck(uint32_t block, uint32_t window, int ringLength = 0) {
    if (m_recheckSet.Init(block, window, 2) == 0) return 0;
    if (m_whitener.Init(ringLength)) return 1;
    m_recheckSet.Free();
    return 0;
  }

  // Lets go of both sets' memory and the filtered rings: nothing is
  // searched or re-checked until the next InitSearch and InitRecheck.
  void FreeSets() {
    m_searchSet.Free();
    m_recheckSet.Free();
    m_whitener.Free();
    m_result = nullptr;
  }

  // A new run owes nothing to the last one: no blocks, no result.
  void NewRun() {
    m_searchSet.ClearHistory();
    ClearRecheckHistory();
    m_result = nullptr;
    m_sawRivalPeaks = false;
    m_sawLookAlikes = false;
    m_rivalInsideRange = false;
    m_pauseEnd = -1;
    m_toldApart = false;
    m_refFloor.Clear();
    m_testFloor.Clear();
    m_whitener.Clear();
    m_tailEnergy = -1.0;
    m_tailOnly = false;
    m_tailJudgedEnd = -1;
    m_filteredTestFloor.Clear();
    m_filteredNow = m_filteredBefore = -1.0;
    m_filteredEnd = -1;
    m_backgroundGap = false;
    m_unpairedAfterGap = false;
    m_pairedAa = 0.0;
    m_pairedAb = 0.0;
    m_spread.Clear();
    m_unjudgedSamples = 0;
    m_recheckedAny = false;
  }
  // The search starts again from nothing, the re-check's blocks kept.
  void RestartSearch() {
    m_searchSet.ClearHistory();
    m_result = nullptr;
  }
  // The search's blocks so far hold another time's delay.
  void ClearSearchHistory() { m_searchSet.ClearHistory(); }
  // A pause of the signal ended where the reference paired at the delay
  // reached `at`: the re-check's blocks from before it vouch for nothing
  // after it, and until a confirmation from blocks after it, a peak with
  // a near-tie elsewhere confirms nothing.
  void PauseEnded(int64_t at) {
    ClearRecheckHistory();
    m_toldApart = false;  // the blocks that told it were from before the pause
    m_pauseEnd = at;
  }
  // The re-check's blocks so far were aligned by a delay no longer in force.
  void ClearRecheckHistory() {
    m_recheckSet.ClearHistory();
    m_recheckFeeds.Clear();
    m_newestDisagrees = false;
    m_seesLookAlikes = false;
    m_blocksSayMoved = false;
    m_offDelayOrChance = false;
    m_rivalSeen = false;
    m_movedByRivalOnly = false;
  }
  // One more frame: the re-check has not run in it yet.
  void NextFrame() {
    m_recheckFrame.delay.reset();
    m_recheckRan = false;
    m_recheckWeak = false;
    m_tailOnly = false;
    m_unpairedAfterGap = false;
    m_meanPicked = false;
    m_strongAtDelay = CReliableGate::kStrongQuality;
    if (m_framesSinceRecheck < UINT32_MAX) ++m_framesSinceRecheck;
  }

  // The search over the newest blocks: true when its result is a strong
  // peak with enough data inside `maxDelay`; `anySign` lets an inverted
  // test count.
  bool Search(const EstimationBlocks& blocks, bool anySign, int64_t maxDelay);
  // Re-checks the delay in force (the result's): DELCOMP_DELAYRELIABLE or
  // DELCOMP_DELAYUNCERTAIN by VerifyDelay, `state` when the re-check has
  // not enough data yet, DELCOMP_NOCHANGE when the reference's stretch is
  // below the re-check's floor (CRecheckFloor: on the signal's own level
  // and noise) or no search has given a result. Writes the quality at
  // the delay in force and the re-check's five monitor entries. While the
  // search runs (`state` DELCOMP_CALCDELAY) a re-check only confirms.
  int Recheck(const EstimationBlocks& blocks, uint32_t frameLength, int state, int* quality, MONITORDATA* monitor);
  // Points (percent) within which a search's rival peak is a near-tie: the
  // search cannot tell two peaks that close apart.
  static constexpr double kNearTiePoints = 5.0;
  // The shortest re-check block whose correlation means something: over
  // B samples of unrelated signals a correlation scatters by about
  // 1 / sqrt(B), and a strong peak must stand kSignificance such errors
  // clear of that scatter.
  static constexpr double kSignificance = 6.0;
  static constexpr uint32_t kMinConfirmingBlock =
      uint32_t((kSignificance / CCorrelatorSet::kStrongPeak) * (kSignificance / CCorrelatorSet::kStrongPeak) + 0.999);
  // What the search's blocks at `delay` correlated, in the count of
  // EstimationBlocks::streamEnd.
  SampleSpan SearchSpan(int delay) const;
  // The search's peak has a near-tie further than its lobe away: under a
  // drift its long blocks smear the true peak below a look-alike's.
  bool SearchPeakNearTie();
  // The last re-check found the blocks too weak to correlate.
  bool RecheckWeak() const { return m_recheckWeak; }
  // Some stretch of this run held enough of the reference to re-check.
  bool RecheckedAny() const { return m_recheckedAny; }
  // The newest re-check block fed does not vouch for the delay in force
  // (a frame too weak to feed one keeps the verdict of the last): the
  // frame holds material on one side only, or the block's strong peak
  // lies clearly off it (a step the mean of the blocks does not show
  // yet), or it correlates there below a strong peak, or the frame's own
  // samples, shorter than the block, do not correlate there.
  bool NewestBlockDisagrees() const { return m_newestDisagrees; }
  // The part of that verdict that says the delay moved rather than that
  // the block is too weak to vouch: material on one side only, the newest
  // block correlating at the delay no more than chance or peaking clearly
  // higher elsewhere (but for the mean's grace to a background's rival
  // peaks), or the frame's own samples falling off there, also where
  // JudgeFrameAt judged them again. A chord or a room under the test
  // weakens a block at the right delay; none of them does these.
  bool BlocksSayMoved() const { return m_blocksSayMoved; }
  // That verdict came from the newest block's peak alone, at RivalDelay().
  bool MovedByRivalOnly() const { return m_blocksSayMoved && m_movedByRivalOnly; }
  int64_t RivalDelay() const { return m_rivalDelay; }
  // This frame's re-check found material in the test alone, a falling
  // tail (so the blocks were not told the delay moved), against a silent
  // reference at the delay.
  bool FrameHoldsATailOnly() const { return m_tailOnly; }
  // This frame comes after a gap of the reference that held the test's
  // background alone, and no frame since paired at the delay clearly; or
  // in that gap it may hold the first syllable of the reference's next
  // word, moved into it by a step down.
  bool FrameUnpairedAfterGap() const { return m_unpairedAfterGap; }
  // That verdict came only from the newest block's peak off the delay, and
  // the frame's own samples at `delay` correlate clearly above chance and
  // clearly above where that block peaked: the rival came from the block's
  // older samples or from a background, not from a step before the frame.
  bool FrameOutweighsRival(const EstimationBlocks& blocks, uint32_t frameLength, int32_t delay, float quality) const;
  // The frame's own samples (frameLength of them), both above their
  // floors, correlate at `delay` clearly above chance (6 / sqrt(n)), on
  // the side of `quality`'s sign.
  bool FramePairsAt(const EstimationBlocks& blocks, uint32_t frameLength, int32_t delay, float quality) const;
  // ... clearly against `polarity`, the test as loud as the pair's gain
  // makes of the reference (kClearReach): no background under the test
  // turns such a frame over, another part of the signal does. (Held notes
  // set the floors high: what their level lets a frame reach says
  // nothing here.)
  bool FramePairsAgainstClearly(const EstimationBlocks& blocks, uint32_t frameLength, int32_t delay,
                                int polarity) const;
  // Since the last pause ended, the mean of the re-check's blocks (all
  // from after it) has peaked within 3 samples of `delay`, the delay in
  // force then (an echo's broad lobe), with no peak further off within the
  // search's near-tie margin: the blocks told the delay from its
  // look-alikes.
  bool ToldDelayApart(int32_t delay) const { return m_toldApart && m_toldApartAt == delay; }
  // The frame leaves at `delay`, further than a drift's step from the one
  // the re-check judged it at (the tracker stepped, or a search's result
  // was taken): its own samples are judged again there. Material on one
  // side only, or samples that correlate there well below the correlation
  // confirmed (as far as their level over the noise lets them reach), and
  // the newest block does not vouch for it.
  void JudgeFrameAt(const EstimationBlocks& blocks, uint32_t frameLength, int32_t delay);
  // Without a re-check, the newest frame at the delay found, on its own
  // samples (see FrameAtDelay). The frame feeds each signal's floor.
  static constexpr uint32_t kLeastJudgedSamples = 512;
  // The correlation a frame's level over the noise must let it reach at
  // the least for a collapse to chance to say Vanished, and how near its
  // test's level must come to what the pair's gain makes of the
  // reference's (this share of it, or that much above).
  static constexpr double kClearReach = 0.8;
  // The samples one judgement of frames of `frameLength` reads.
  static uint32_t JudgedStretch(uint32_t frameLength) { return std::max(frameLength, kLeastJudgedSamples); }
  // `handedOut`: the frame is handed out, at the delay the search settled on.
  FrameAtDelay JudgeUntrackedFrame(const EstimationBlocks& blocks, uint32_t frameLength, bool handedOut);
  // The last judgement of a frame's own samples read them: a short frame
  // waits until kLeastJudgedSamples are in, and says Quiet meanwhile.
  bool OwnSamplesJudged() const { return m_ownJudged; }
  // The same for a tracked frame at the delay the search found first
  // (`searchQuality`: its correlation, percent), where the re-check's
  // blocks already keep the floors.
  FrameAtDelay JudgeFrameAtSearchDelay(const EstimationBlocks& blocks, uint32_t frameLength, int32_t delay,
                                       float searchQuality);
  // The re-check's blocks, at their last pick, peak within the search's
  // near-tie margin on both sides of it further than a drift's step away:
  // a signal repeating at a pitch period, on which they cannot tell the
  // delay from one a period off (a step of one period looks the same).
  bool SeesLookAlikes() const { return m_seesLookAlikes; }
  // The mean of the re-check's blocks, at its pick in this frame, peaks
  // `offset` samples from the delay in force.
  bool MeanPeaksAt(int32_t offset) const { return m_meanPicked && m_meanPeak == offset; }
  // 2 (reliable) or 3 (uncertain): does a re-check confirm the current delay?
  static int VerifyDelay(float rNew, float rCurrent, float rAtCurrent, int offset);
  // The correlation (percent) at the delay in force below which the
  // newest re-check block, and the frame that carries its quality, say
  // the delay does not hold: a strong peak's, but at the delay the search
  // placed, where the block peaks nowhere clearly higher than there (or,
  // where the mean of the blocks peaks there, nowhere as high as a strong
  // peak while it correlates there twice that), what stands clear of
  // chance. A strong peak's when the re-check has not
  // correlated in this frame.
  double StrongAtDelay() const { return m_strongAtDelay; }

  // The search's result once it has picked one, else null: the delay in
  // force and the quality the re-check judges by.
  const CORRRESULT* Result() const { return m_result; }
  // The delay in force moved on (the tracker's step, or the re-check going
  // on at the delay a restarted search shows): the result follows it,
  // with the quality the re-check judges by where one is given. Nothing
  // before a search has given a result.
  void FollowDelay(int32_t delay) {
    if (m_result != nullptr) m_result->delay = delay;
  }
  void FollowDelay(int32_t delay, float quality) {
    if (m_result == nullptr) return;
    m_result->delay = delay;
    m_result->quality = quality;
  }
  // Puts back the result of an earlier search run.
  void RestoreResult(int32_t delay, float quality, int polarity);
  // The sums of the newest `count` samples of both signals paired at `delay`.
  static StretchSums PairedSums(const EstimationBlocks& blocks, int delay, uint32_t count);
  // The same in single precision, in any order, at well under half the cost.
  static StretchSums QuickPairedSums(const EstimationBlocks& blocks, int delay, uint32_t count);
  bool SearchHasPeak() const { return m_searchSet.HasPeak(); }
  // The pair's polarity as the last search found it: -1 for an inverted
  // test, else 1.
  int SearchPolarity() const { return m_searchPolarity; }

  // A search pick of this run had a strong peak with a rival as strong at
  // another delay (a repeating signal): such a pick never confirms.
  bool SawRivalPeaks() const { return m_sawRivalPeaks; }
  // Such a pick had look-alikes on both sides of its delay (a held vowel):
  // its blocks could not tell the delay from a pitch period either way.
  bool SawLookAlikes() const { return m_sawLookAlikes; }
  // A search pick of this run lay beyond the range, and a peak within the
  // near-tie margin of it lay at or inside the range's edge on its side
  // (a metronome, a loop a little longer than the range): the delay may
  // lie inside the range, and the pick is one of a repeating signal's
  // look-alikes rather than a delay found beyond it.
  bool RivalInsideRange() const { return m_rivalInsideRange; }
  bool RecheckRan() const { return m_recheckRan; }
  // A correlator set's transform failed since the run began: no delay it
  // gives stands.
  bool Failed() const { return m_searchSet.Failed() || m_recheckSet.Failed(); }
  // The re-check's blocks, which the tracker reads for its steps.
  CCorrelatorSet& RecheckSet() { return m_recheckSet; }
  const CCorrelatorSet& RecheckSet() const { return m_recheckSet; }

 private:
  // What one re-check saw, for the monitor.
  struct RecheckTrace {
    bool ran = false;
    float atCurrent = 0.0f;
    float pickQuality = 0.0f;
    int refEnd = 0;
    int testEnd = 0;
  };
  // The energy of the reference's last frame of samples the re-check
  // pairs with the test's newest block.
  double AlignedReferenceEnergy(const EstimationBlocks& blocks, uint32_t frameLength) const;
  // The correlation a stretch of `samples` samples at the delay can reach
  // at most, given its level over the noise each signal shows in its
  // quietest stretches.
  double LevelReach(const StretchSums& sums, uint32_t samples) const;
  // The least correlation (percent) of a re-check block that stands clear
  // of the chance correlation over its samples.
  double SignificantQuality() const;
  // The last frame of samples of both signals at the delay in force.
  StretchSums FrameSums(const EstimationBlocks& blocks, uint32_t frameLength) const;
  // One side of a frame (`frame`, paired at `delay`) holds material to
  // re-check, the other, on its own scale, far less and nothing to re-check.
  bool MaterialOnOneSide(const EstimationBlocks& blocks, int delay, const StretchSums& frame, uint32_t frameLength);
  // The test's frame paired at `delay` holds no more than the steady
  // background it was found to carry where the reference is silent, both
  // filtered (never, before one was learnt).
  bool BackgroundAlone(const EstimationBlocks& blocks, int delay, uint32_t frameLength);
  // The reference holds no material past the frame paired at `delay` up
  // to its newest sample, so that no step down of the delay can have put
  // any into the test's frame.
  bool ReferenceSilentAhead(const EstimationBlocks& blocks, int delay, uint32_t frameLength) const;
  // The filtered rings follow the rings' newest samples; false while the
  // re-check does not filter.
  bool FollowFiltered(const EstimationBlocks& blocks);
  // Notes the filtered test's energy over this frame, at the delay, and
  // its quietest.
  void NoteFilteredTest(const EstimationBlocks& blocks, uint32_t frameLength);
  // The filtered test's energy over the frame paired at `delay`.
  double FilteredTestEnergy(const EstimationBlocks& blocks, int delay, uint32_t frameLength) const;
  // Notes a gap of the reference holding the test's background alone, and
  // whether the frames after it pair at the delay.
  void NoteBackgroundGap(const EstimationBlocks& blocks, const StretchSums& frame, uint32_t frameLength);
  // The frame's own samples, filtered as the re-check's blocks are, pair at
  // the delay clearly above chance.
  bool FilteredFramePairs(const EstimationBlocks& blocks, uint32_t frameLength);
  // The frame paired at the delay, filtered as the re-check's blocks are.
  StretchSums FilteredFrameSums(const EstimationBlocks& blocks, uint32_t frameLength) const;
  // The frame's correlation at the delay (its sums `frame`), in percent,
  // lies below `barPercent` raw, and also filtered as the re-check's
  // blocks are.
  bool BelowRawAndFiltered(const EstimationBlocks& blocks, const StretchSums& frame, uint32_t frameLength,
                           double barPercent);
  // The re-check's reference is too quiet at the delay: the test's newest
  // block there holds its background alone, from which the whitener learns.
  void LearnBackground(const EstimationBlocks& blocks);
  // Where the blocks paired at the delay in force end in each ring.
  void AlignedEnds(const EstimationBlocks& blocks, int* refEnd, int* testEnd) const;
  // The frame (ending at `frameEnd` of the stream) holds material in the
  // test only, and less of it than the frame before, where both held
  // material or the test's fell already: the tail of what the reference
  // said, not another delay's pair.
  bool FallingTail(const StretchSums& frame, uint32_t frameLength, int64_t frameEnd);
  // The frame's own samples say the delay moved: the newest block does not
  // vouch for it, and no rival peak of a block's is what said so.
  void SayMoved() {
    m_newestDisagrees = true;
    m_blocksSayMoved = true;
    m_movedByRivalOnly = false;
  }
  // The normalised correlation of the frame's own samples (frameLength of
  // them) at `delay`, on the side of `quality`'s sign, where both lie
  // above their floors.
  std::optional<double> FrameCorrelationAt(const EstimationBlocks& blocks, uint32_t frameLength, int32_t delay,
                                           float quality) const;
  // The frame's sums at `delay` (the re-check's own where it summed them),
  // and their correlation as FrameCorrelationAt gives it.
  StretchSums FrameSumsAt(const EstimationBlocks& blocks, uint32_t frameLength, int32_t delay) const;
  std::optional<double> FrameCorrelationOf(const StretchSums& at, uint32_t frameLength, float quality) const;
  // The re-check's blocks fed at the delay in force: their pick judged
  // (the state it leads to), the confirmation renewed where fewer blocks
  // than a search needs still hold the delay.
  int RecheckFed(const EstimationBlocks& blocks, int state, int* quality, RecheckTrace* trace);
  void FeedRecheck(const EstimationBlocks& blocks, RecheckTrace* trace);
  int JudgeRecheckPick(const CORRRESULT& pick, float atCurrent, int state);
  bool NewestBlockOffDelay(const EstimationBlocks& blocks);
  // The normalised correlation of the re-check's newest reference block
  // with the reference `lag` samples earlier: how far the reference looks
  // like itself there (a pitch period away on voiced speech).
  double ReferenceLikeness(const EstimationBlocks& blocks, int32_t lag) const;
  // Untracked frames note the signals' floors; the handed-out ones also
  // teach and face the frames' spread. Tracked frames at the search's
  // delay leave both to the re-check.
  enum class OwnJudgement { Untracked, UntrackedBeforeOutput, AtSearchDelay };
  FrameAtDelay JudgeOwnSamples(const EstimationBlocks& blocks, uint32_t frameLength, int delay, float quality,
                               OwnJudgement judgement);
  // The judged stretch of `samples` samples at `delay` (`frame`), once
  // enough short frames are in.
  FrameAtDelay JudgeOwnStretch(const EstimationBlocks& blocks, const StretchSums& frame, uint32_t samples, int delay,
                               float quality, OwnJudgement judgement);
  // The frame's correlation has turned against the search's sign: it lost
  // the pair (Vanished) or holds a background's chance (Collapsed); nothing
  // while it keeps the sign (`collapse` and `gainReach`: what it would
  // fall below, and what the pair's gain lets it reach).
  std::optional<FrameAtDelay> InvertedFrame(const StretchSums& frame, uint32_t samples, double collapse,
                                            double gainReach) const;
  // How far from the re-check's pick its blocks place the delay (see
  // ConfirmationEvidence::precision); `atOneDelay`: they were all fed at
  // one delay.
  int PickPrecision(const CORRRESULT& pick, bool atOneDelay);
  // The frame's own samples at the delay in force, loud enough to judge,
  // correlate well below the newest block that holds them, or, where the
  // newest block went unfed in this frame, below the strong peak (see
  // StrongAtDelay) that block would have had to reach.
  // That frame is measured raw and, where the blocks are, filtered.
  bool FrameOffDelay(const EstimationBlocks& blocks, const StretchSums& frame, uint32_t frameLength);
  // Both sides of the frame hold material and it correlates at the delay
  // clearly below `reach`, or below what its level lets it reach.
  bool FrameBelow(const StretchSums& frame, uint32_t frameLength, double reach) const;
  // The same against the correlation confirmed.
  bool FrameBelowConfirmed(const StretchSums& frame, uint32_t frameLength) const;
  bool ReconfirmsDelayInForce(const CORRRESULT& pick);
  // The blocks of the pick's correlator place `found`: it is the delay
  // confirmed, or they were fed at one delay or along a drift's line. A
  // delay the tracker stepped to on a block or two is not confirmed by
  // blocks fed at the delay before.
  bool FedAt(int64_t found, const SampleSpan& span) const;
  // The confirmation in force rests on blocks from before the last pause's
  // end and the pick has a near-tie further than a drift's step from it.
  bool LookAlikeAfterPause(const CORRRESULT& pick);
  bool LookAlikesEitherSide(const CORRRESULT& pick);
  void AddRecheckMonitor(MONITORDATA* monitor, const RecheckTrace& trace) const;

  CDelayConfirmation& m_confirmation;
  CCorrelatorSet m_searchSet;
  CCorrelatorSet m_recheckSet;
  CBackgroundWhitener m_whitener;
  CORRRESULT* m_result = nullptr;
  // The sign of the last search's pick: a re-check's quality, which the
  // result takes on, may pair a held note with another against it.
  int m_searchPolarity = 1;
  bool m_recheckRan = false;
  bool m_sawRivalPeaks = false;
  bool m_sawLookAlikes = false;
  bool m_rivalInsideRange = false;
  bool m_recheckWeak = false;
  bool m_newestDisagrees = false;
  double m_tailEnergy = -1.0;  // the test's energy in the last frame of a tail, or of both (-1: none)
  int64_t m_tailJudgedEnd = -1;  // the stream end of the frame judged last, and its verdict
  bool m_tailFalling = false;
  bool m_tailOnly = false;
  // The filtered test's quietest frames: its background alone.
  CRecheckFloor m_filteredTestFloor;
  double m_filteredNow = -1.0;  // per sample, this frame's and the one before
  double m_filteredBefore = -1.0;
  int64_t m_filteredEnd = -1;
  bool m_backgroundGap = false;  // since the gap no frame paired at the delay
  bool m_unpairedAfterGap = false;
  // The delay the frame's own samples were judged at last.
  int32_t m_judgedAt = 0;
  // The frames judged paired so far at the delay found, summed: the
  // test's gain against the reference.
  double m_pairedAa = 0.0;
  double m_pairedAb = 0.0;
  CFrameSpread m_spread;  // of the untracked frames that held
  int64_t m_unjudgedSamples = 0;  // frames' samples since the last judged
  bool m_ownJudged = false;
  bool m_seesLookAlikes = false;
  bool m_blocksSayMoved = false;
  // The newest block, at its last feed, peaks strongly clearly off the
  // delay, or correlates there no more than chance.
  bool m_offDelayOrChance = false;
  // The newest block fed last peaked above the delay at m_rivalLag, more
  // than a drift's step from it.
  bool m_rivalSeen = false;
  int32_t m_rivalLag = 0;
  // m_blocksSayMoved came from the newest block's peak alone (not from
  // material on one side or the frame's own samples), at m_rivalDelay.
  bool m_movedByRivalOnly = false;
  int64_t m_rivalDelay = 0;
  // The frame's own sums at the delay the re-check ran at in this frame,
  // for FrameCorrelationAt at the same delay.
  struct {
    StretchSums sums;
    std::optional<int64_t> delay;
    uint32_t length = 0;
  } m_recheckFrame;
  bool m_toldApart = false;
  int32_t m_toldApartAt = 0;
  // The re-check's pick over its blocks in this frame: where it peaked.
  bool m_meanPicked = false;
  int32_t m_meanPeak = 0;
  bool m_recheckedAny = false;
  CRecheckFeeds m_recheckFeeds;
  CRecheckFloor m_refFloor;
  CRecheckFloor m_testFloor;
  uint32_t m_framesSinceRecheck = 0;
  double m_strongAtDelay = CReliableGate::kStrongQuality;
  int64_t m_pauseEnd = -1;  // where the last pause ended (-1: none this run)
};
