// Without the tracker the one delay found at the start stands for every
// frame. This sparse check says whether it still holds: now and then it
// correlates a look, a few of the search's blocks of both signals, at the
// delay and at kLags lags either side of it, in the time domain.
//
// A look places the delay where the sum of its blocks peaks, and knows it
// only as well as its blocks agree: under an echo, a block's peak leans a
// few samples toward the echo by the local pitch, while the whole signal
// peaks at the delay. A look is off the delay only where its peak lies
// further from it than every one of its blocks lies from that peak (and
// than kLeastOffset), or where its correlation at the delay and at every
// lag looked at has fallen below kCollapse of the search's (a delay moved
// far beyond them; an echo or a background in the test costs far less). The
// check fails only where the next look, right after, is off the same way
// and at least as far: a drift moves on, an echo's lean does not.
//
// The first look ends where the search's blocks ended, so that every frame
// after them is looked at; a frame beyond them before any look is judged is
// not vouched for. The search's blocks begin seconds into the inputs, and
// may begin after a step: each frame of that lead-in is vouched for only
// while a block of kLeadInSeconds ending with it has not collapsed (nor
// paired the reference's material with a silent test), and none of the
// lead-in after a collapse that lasted two such blocks. Nor while such
// blocks, watched on their own, have lain off the same way for
// kLeadInOffSeconds: a drift moved the delay between the lead-in and the
// search's blocks. A doubt (below) in the lead-in makes the rest of it
// wait, and starts no look there: the delay may have stepped before the
// search's blocks and hold from them on. Where the stretch
// read right after the search showed the delay gone (FailFromStart), the
// check has failed before its first look.
// The looks come back to back at first, then at growing intervals up to
// kMaxIntervalSeconds, and back to back again while a look leans off the
// delay. A look found off asks its newest block, with the reference's own
// correlation, whether a path is still at the delay: where that and one
// echo within kEchoSeconds explain the block (DirectPath.h), the peak is an
// echo's lean, not a move. From a look found off until the one right after
// it is judged, the frames wait: a drift moves on meanwhile. Between looks
// the frames' own samples may doubt the delay
// (NoteFrame), which then waits for a look begun after the doubt that
// holds and sees no look-alikes of the delay (LookAlikes.h).
// Every block, in a look or between looks (there its newer half only), is
// also watched on its own: a step of a few samples under a close echo
// leaves each frame correlating nearly as well as before, and may come
// just after a look. A block whose
// own peak lies off and that no path at the delay explains (a lean an echo
// cannot make) is off; two in a row, off the same way, doubt the delay at
// once. One alone is a block that cannot resolve the delay (a flat-topped
// correlation) as often as a move, and costs nothing but bringing the next
// block half a block sooner. A look with a block
// off on its own is no echo's lean, whatever a path at the delay makes of
// the look's sum (under a drift and a close echo it may fit still), and
// it lifts no doubt. A look off itself vouches for nothing, whether or not
// a look found off came before it: the next must confirm it.
#pragma once

#include <cstdint>

#include "Vantrel/frontend/DelayEstimator.h"
#include "Vantrel/frontend/FrontEndInternal.h"
#include "Vantrel/frontend/LookAlikes.h"
#include "Vantrel/frontend/PairedBlock.h"

// Where the check found the delay moved: the delay in force (positive when
// the test is ahead, as the state machine's), where the blocks placed it
// (`beyond`: at the end of the lags looked at, or further) and the end of
// the failing look in the reference's count of samples. Where the
// correlation at the delay collapsed (`collapsed`), `to` means nothing and
// `correlation` gives it there, beside the search's (percent).
struct DelayMove {
  bool moved = false;
  int from = 0;
  int to = 0;
  bool beyond = false;
  bool collapsed = false;
  int correlation = 0;
  int searchCorrelation = 0;
  int64_t at = 0;
};

class FRONT_END_INTERNAL CDelayCheck {
 public:
  static constexpr int32_t kLags = 6;
  static constexpr double kLookSeconds = 0.5;
  static constexpr double kMaxIntervalSeconds = 4.0;
  // A probe finds no path left at the delay only where the best two-path
  // fit gives the path there at most this share of the other's weight: a
  // path that moved leaves next to nothing there, while under an echo
  // nearly as strong as the direct sound a block's fit weighs the direct
  // path a third of the echo's or more even where it fits a moved path.
  static constexpr double kProbeGoneShare = 0.2;
  // Samples a look must place the delay off, at the least, to be off it.
  static constexpr double kLeastOffset = 1.5;
  // A look leaning this far off the delay is followed by another at once.
  static constexpr double kLean = 0.5;
  // The share of the search's correlation below which a look's correlation
  // at the delay says the delay has gone.
  static constexpr double kCollapse = 0.5;
  // A quiet word under a background may correlate next to nothing for a
  // frame or two; a delay that moved does so frame after frame.
  static constexpr double kCollapsedRunSeconds = 0.1;
  // The blocks that judge the frames before the search's blocks.
  static constexpr double kLeadInSeconds = 0.25;
  static constexpr uint32_t kLeastLeadInBlock = 256;
  // How long the lead-in's blocks must lie off the same way before its
  // frames wait: longer than an echo's lean holds, shorter than a drift.
  static constexpr double kLeadInOffSeconds = 0.1;
  // Echoes this close lean a look's peak toward them; the lags either side
  // where a look found off seeks one, at most kMaxEchoReach.
  static constexpr double kEchoSeconds = 0.001;
  // A block watched on its own seeks an echo further off: its verdict only
  // adds doubts, and an echo just beyond kEchoSeconds leans it as well.
  static constexpr double kWatchedEchoSeconds = 0.002;
  static constexpr int32_t kMaxEchoReach = 128;
  // Blocks in a row, each off the same way on its own, that doubt the delay.
  static constexpr int32_t kOffBlocksInARow = 2;

  CDelayCheck() = default;
  ~CDelayCheck();
  CDelayCheck(const CDelayCheck&) = delete;
  CDelayCheck& operator=(const CDelayCheck&) = delete;

  // Blocks of `block` samples at `sampleRate`. false when memory runs out
  // (noted; the stage's Init then fails). Until set up, it vouches for all.
  bool Configure(uint32_t block, int sampleRate);
  // A new run: nothing looked at.
  void Clear();
  // The delay is known gone before any look (the stretch after the
  // search): the check fails with `move`, once per run.
  void FailFromStart(const DelayMove& move) {
    if (!m_ready || m_failed || m_judged) return;
    m_failed = true;
    m_move = move;
  }
  // One frame at `delay`: takes a block when one is due. `searchBlocks`:
  // what the search's blocks correlated (the aligned count of
  // CDelayStateMachine); `quality`: the search's correlation (percent,
  // signed).
  void Note(const EstimationBlocks& blocks, int delay, float quality, SampleSpan searchBlocks);
  // The newest frame's own samples at the delay, `samples` long, ending
  // at `frameEnd` (aligned): an unpaired frame, a run of collapsed ones
  // kCollapsedRunSeconds long, or two vanished frames in one run (no frame
  // holding between them), doubts the delay. Doubted, the frames say
  // uncertain until a look that begins after the doubt holds; that look
  // starts at once.
  void NoteFrame(FrameAtDelay frame, uint32_t samples, int64_t frameEnd);
  // A probe of the delay: one block with the reference's own correlation,
  // taken at the next frame, finds whether a path is still at the delay
  // (a close echo's lean) or not. Asked with the newest aligned end, at
  // most once a block.
  void AskProbe(int64_t alignedEnd) {
    if (m_ready && !m_failed && alignedEnd >= m_probeEnd + int64_t(m_block)) m_probeAsked = true;
  }
  // The newest probe began at or after `first` and found no path at the
  // delay: its block's correlation collapsed there, or the block lies off
  // it and its best fit by two paths leaves next to nothing there
  // (kProbeGoneShare).
  bool ProbeFoundGone(int64_t first) const { return m_probeGone && m_probeEnd - int64_t(m_block) >= first; }
  // Whether the check vouches for a frame whose aligned samples end at `frameEnd`.
  bool Holds(int64_t frameEnd) const;
  const DelayMove& Move() const { return m_move; }
  // The check found the delay gone (it vouches for no frame since).
  bool Failed() const { return m_failed; }
  // Lags either side within which a look tells a close echo's lean from a move.
  int32_t EchoReach() const { return m_echoReach; }

  // One look's sums and its blocks' own peaks; exposed for tests.
  struct Look {
    static constexpr int kMaxBlocks = 16;
    double aa = 0.0;
    double ab[2 * kLags + 1] = {};
    double bb[2 * kLags + 1] = {};
    int32_t peaks[kMaxBlocks] = {};
    int32_t blocks = 0;  // blocks loud enough to count
    int32_t taken = 0;   // blocks taken, loud or not
    int32_t referenceOnly = 0;  // blocks whose reference was loud over a silent test
    // Lags either side where a second path is sought (0: none), and the
    // reference blocks' own correlation at lags 0 .. kLags + echoReach.
    int32_t echoReach = 0;
    double autocorr[kMaxEchoReach + kLags + 1] = {};
    // Adds one block's correlation sums at lags -kLags .. kLags (index
    // lag + kLags); `sign` picks the side of the correlation.
    void Add(double blockEnergy, const double (&cross)[2 * kLags + 1], const double (&energies)[2 * kLags + 1],
             float sign);
    // Adds the sums and peaks of a look of one block (not its reference's
    // own correlation).
    void AddBlock(const Look& one);
  };
  // Where a look places the delay, as an offset from the delay looked at
  // (a fraction between lags), and how far its blocks' own peaks lie from
  // there (at least 1).
  struct Placement {
    double offset = 0.0;
    double precision = 1.0;
    bool atEdge = false;
    double atDelay = 0.0;  // the correlation at the delay, on the search's side
    bool collapsed = false;  // at every lag looked at
    bool directPathStands = false;  // an echo's lean: a path at the delay explains the look
    bool directPathExplains = false;  // DirectPathFit::explains, where the look is off
    // Where the look is off and echoes are sought: the weight of the path
    // at the delay over the other's in the best two-path fit (DirectPath.h);
    // 0 without such a fit.
    double shareAtDelay = 0.0;
  };
  // `quality`: the search's correlation (percent, signed).
  static Placement Place(const Look& look, float quality);
  // The look places the delay off the one looked at.
  static bool Off(const Placement& placement);
  // A second look off the same way as the first, as far or further.
  static bool Confirms(const Placement& first, const Placement& second);
  // What a look says, after one found off (`suspected`) or not (nullptr):
  // the delay holds, the next look must confirm this one, or it moved.
  enum class LookVerdict { Holds, Suspect, Moved };
  static LookVerdict Follow(const Placement* suspected, const Placement& look);

 private:
  void Plan(int64_t alignedEnd, int64_t searchEnd);
  // A frame of the lead-in, its aligned samples ending at `alignedEnd`.
  void JudgeLeadIn(const EstimationBlocks& blocks, int delay, float quality, int64_t alignedEnd);
  // A lead-in block that correlates at the delay itself above the
  // collapse (both signals loud): no lag about it can make it collapse.
  static bool HoldsAtTheDelay(const PairedBlock& paired, uint32_t length, float quality);
  // Sums the newest `length` samples paired at `delay` into `own`; false
  // when the rings do not hold them yet.
  bool TakeBlock(const EstimationBlocks& blocks, int delay, float sign, uint32_t length, Look* own);
  // Watches a block on its own (`own`, ending at `alignedEnd`); true where
  // it doubted the delay, which starts the look again.
  bool Watch(const Look& own, const EstimationBlocks& blocks, int delay, float quality, int64_t alignedEnd);
  // Adds a block of the reference and the test over it and kLags either
  // side to `look`, where both hold energy (and the reference's own
  // correlation where the look seeks an echo).
  void AddBlockSums(const float* ref, const float* test, float sign, uint32_t length, Look* look);
  void Judge(const EstimationBlocks& blocks, int delay, int64_t alignedEnd, float quality);
  // A look placed the delay elsewhere: the check fails, and says where.
  void NoteMove(const Placement& placement, int delay, float quality, int64_t alignedEnd);
  // Whether the newest block at `delay`, with the reference's own
  // correlation, holds a path at the delay (its peak there, or a close
  // echo's lean of it), none, or is too quiet to say.
  enum class PathVerdict { Unknown, There, Gone };
  // `echoReach`: lags either side where an echo is sought.
  PathVerdict PathAtDelay(const EstimationBlocks& blocks, int delay, float quality, int32_t echoReach,
                          uint32_t length, Placement* placed = nullptr);
  // Which way a block of `length` samples, summed on its own into `own`,
  // lies off the delay (0: it does not): its own peak lies off, it has not
  // collapsed, and no path at the delay stands with an echo (as a look's
  // probe asks) or, more leniently, explains it (DirectPathFit).
  enum class OffBy { NoPathStands, NoPathExplains };
  int32_t OffSide(const Look& own, const EstimationBlocks& blocks, int delay, float quality, uint32_t length,
                  OffBy rule);
  // Watches a lead-in block that held at the delay, half a block after
  // the one before: blocks off the same way for kLeadInOffSeconds make the
  // frames wait until one is not.
  void WatchLeadIn(const PairedBlock& paired, const EstimationBlocks& blocks, int delay, float quality,
                   uint32_t length, int64_t alignedEnd);
  void Probe(const EstimationBlocks& blocks, int delay, float quality, int64_t alignedEnd);
  void StartLook(int32_t blocks);
  // Doubts the delay from a frame ending at `frameEnd`; true where a look
  // begun after it must now hold (in the lead-in, the rest of it waits).
  bool Doubt(int64_t frameEnd);

  uint32_t m_block = 0;
  int32_t m_lookBlocks = 2;
  int64_t m_maxInterval = 0;
  int32_t m_echoReach = 0;
  int32_t m_watchReach = 0;   // the same for a block watched on its own
  float* m_ref = nullptr;   // a block of the reference
  float* m_test = nullptr;  // the test over the block and kLags either side
  float* m_halves = nullptr;  // the block's even samples, the stretch's even and odd ones
  bool m_ready = false;
  bool m_planned = false;
  int64_t m_nextDue = 0;  // the aligned end from which the next block is taken
  int64_t m_interval = 0;
  int32_t m_target = 0;  // blocks the look in hand takes
  Look m_look;
  int64_t m_nextWatched = 0;  // the aligned end from which the next block is watched
  int32_t m_offRun = 0;       // loud blocks watched in a row off the same way, signed by it
  bool m_lookSawOff = false;  // a block of the look in hand lay off on its own
  bool m_judged = false;  // a look was judged this run
  bool m_suspect = false;
  Placement m_suspectPlacement;
  bool m_failed = false;
  bool m_doubted = false;
  CLookAlikes m_lookAlikes;  // of the looks begun after a doubt
  int64_t m_collapsedRun = 0;  // samples of frames collapsed in a row
  int64_t m_collapsedRunLimit = 0;
  bool m_vanishedInRun = false;  // a vanished frame since a frame last held
  DelayMove m_move;
  int64_t m_searchEnd = 0;
  int64_t m_searchFirst = 0;
  uint32_t m_leadInBlock = 0;
  int64_t m_leadInCollapsedFrom = -1;  // where the lead-in's blocks began to collapse
  int64_t m_leadInCollapsedEnd = 0;    // where the last collapsed one ended
  bool m_leadInGone = false;
  int32_t m_leadInOffRun = 0;     // as m_offRun, for the lead-in's blocks
  int64_t m_leadInOffFrom = 0;    // where the first block of that run began
  int64_t m_leadInOffSpan = 0;    // kLeadInOffSeconds in samples
  bool m_leadInOff = false;       // the run lasted that long: the frames wait
  int64_t m_nextLeadInWatch = 0;  // the aligned end from which the next one is watched
  bool m_probeAsked = false;
  int64_t m_probeEnd = INT64_MIN / 2;  // the newest probe's aligned end
  bool m_probeGone = false;
};
