// The correlations of a correlator set fed frame by frame whose block is
// several frames (the start-up search): the newest block shares all but
// one frame with the block before, and the whole-window way transforms all
// of it and the window again at every feed.
//
// Here each frame of each signal is transformed once, padded to a short
// stretch, and so is each such stretch of each signal at its fixed place
// in the count. A block's correlation over a run of lags is the inverse of
// the sum, over its frames, of each frame's spectrum times the stretch its
// lags reach. Those sums are kept: a feed adds the newest frame's products
// and takes out those of the frame that left, then turns each sum back with
// one short inverse. That is two short transforms per signal and one per
// run of lags, where the whole-window way takes three of the window's
// length per correlator.
//
// A window of many blocks (a long range) has too many frames' products to
// add up from their terms at a chain's start: there the sums are seeded
// from the block's correlation over the window, worked out once by longer
// transforms (CWindowSegments), each run's lags transformed back into its
// sum; the frames' products then carry them from feed to feed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Vantrel/frontend/FrontEndInternal.h"

struct MathlibHandle;

class FRONT_END_INTERNAL CFrameSums {
 public:
  // A block of fewer frames gains nothing over transforming it whole.
  static constexpr uint32_t kMinFramesPerBlock = 2;
  // A stretch is at least this many frames: each inverse gives all but one
  // frame of it as lags.
  static constexpr uint32_t kMinFramesPerStretch = 4;
  // A window that is seeded pays for the seeds' longer transforms: only a
  // block of this many frames or more, whose transform the window segments
  // would redo at every feed, gains by them (the real-time search's block
  // of two frames does not).
  static constexpr uint32_t kMinFramesPerSeededBlock = 16;
  // After this many feeds in a chain every sum is added up again from its
  // terms, so that the running sums' rounding never builds up.
  static constexpr uint32_t kFeedsBetweenRefreshes = 64;

  CFrameSums() = default;
  ~CFrameSums() { Free(); }
  CFrameSums(const CFrameSums&) = delete;
  CFrameSums& operator=(const CFrameSums&) = delete;

  // Blocks of `block` samples in windows of `window`, fed every `frame`
  // samples: usable when the block is kMinFramesPerBlock frames or more and
  // the window a whole number of frames. Windows of `seedBlocksPerWindow`
  // blocks or more are seeded (Seed) rather than added up, where the block
  // is kMinFramesPerSeededBlock frames or more. False when
  // memory ran out (noted as FrontEndAlloc.h says); other sizes are simply
  // not usable.
  bool Init(uint32_t block, uint32_t window, uint32_t frame, uint32_t seedBlocksPerWindow);
  // The bytes Init takes for these sizes (0 where the sums do not serve them).
  static uint64_t BytesFor(uint32_t block, uint32_t window, uint32_t frame, uint32_t seedBlocksPerWindow);
  void Free();
  // The sums kept so far are forgotten: the next feed starts a chain.
  void Clear();
  bool Usable() const { return m_slots != 0; }

  // Moves on to the feed whose rings (as CCorrelatorSet::Feed has them)
  // end at refEnd and testEnd, at streamEnd in the reference's count. A
  // feed one frame on from the last one, on the same rings, adds its newest
  // frame to the sums; any other starts a chain, adding up every sum. True
  // when the sums are those of this feed's blocks; false when these rings
  // cannot serve or a transform failed (the next feed starts a chain).
  bool Take(MathlibHandle* handle, const float* refRing, int refEnd, const float* testRing, int testEnd,
            int ringLength, int64_t streamEnd);
  // The last Take returned false because a transform failed.
  bool TransformFailed() const { return m_transformFailed; }
  // After a Take that returned true, the sums wait for a Seed of both
  // block signals before Correlate (windows Init said are seeded, at a
  // chain's start and at each refresh).
  bool NeedsSeed() const { return m_needsSeed; }
  // The sums of `blockSignal`'s block from its correlation with the other
  // signal's window: correlation[k] = sum_j x[j] y[j + k] for the lags k = 0
  // .. W - B of this feed. False when a transform failed (the next feed
  // then starts a chain).
  bool Seed(int blockSignal, const double* correlation);
  // After a Take that returned true (and the seeds it needs): out[k] = sum_j x[j] y[j + k] for the
  // lags k = 0 .. W - B, x the newest block of signal `blockSignal` (0:
  // reference, 1: test) and y the window of the other, as the whole-window
  // transform gives them (within rounding). out holds W values: those past
  // lag W - B are scratch. False when a transform failed.
  bool Correlate(int blockSignal, double* out);
  // The same for the block signals whose `outs` are not null, a run of
  // lags at a time from the lowest up, so that each run can be used while
  // it is in the cache: after BeginRuns (false where Correlate could not
  // start), each NextRun puts one more run in place, and the lags below
  // *ready are then final. False when a transform failed.
  bool BeginRuns(double* const outs[2]);
  bool NextRun(uint64_t* ready);

 private:
  // The geometry for these sizes and the stretch slots it keeps; false
  // where the sums do not serve them (Init's conditions).
  bool Shape(uint32_t block, uint32_t window, uint32_t frame, uint32_t seedBlocksPerWindow, uint32_t* slots);
  // No stretch transform is held any longer.
  void ForgetStretches();
  // Carves the arrays from `pages` (null: only counts them); their bytes.
  size_t Carve(void* pages, uint32_t slots);
  // The sums of the block of `blockSignal` against the other's stretches, one per run of lags.
  double* Sums(int blockSignal, uint32_t run) const { return m_sums + (size_t(blockSignal) * m_runs + run) * m_bins; }
  // Frame f (ending f frames after the chain's first feed) of `signal`.
  double* FrameSpectrum(int signal, int64_t f) const;
  // Stretch q (beginning q frames after the chain's first feed's end) of
  // `signal`: kept, or made and kept. Null when the transform failed.
  const double* Stretch(int signal, int64_t q);
  // The stretch frame f's lags of run `run` reach.
  int64_t StretchOf(int64_t f, uint32_t run) const {
    return f - 1 - int64_t(m_stretchFrames - 1) * (int64_t(run) + 1);
  }
  // Transforms frame f of both signals; false when a transform failed.
  bool TakeFrame(int64_t f);
  // Into each sum, the products of frame f of the block's signal with the
  // stretches its lags reach, and with withLeaving out of it those of the
  // frame that leaves the block as f enters; false when a transform failed.
  bool AddFrame(int64_t f, bool withLeaving);
  // The same for one run.
  bool AddFrameToRun(int64_t f, bool withLeaving, uint32_t run);
  // Makes the stretches frame f and the frame that leaves as it enters
  // reach (AddFrame with withLeaving); false when a transform failed.
  bool TakeStretchesOf(int64_t f);
  // The newest frame's products into the sums of every run not given them
  // yet; false when a transform failed.
  bool AddPendingFrame();
  // Every sum added up from its terms; false when a transform failed.
  bool AddUpSums();
  // Adds up every sum, or asks for seeds where the window is seeded.
  bool AddUpOrSeed();
  // The samples of `signal` in [from, from + count) of the count into
  // m_input from its start, zeros after them up to the stretch length.
  void FillInput(int signal, int64_t from, uint32_t count);

  uint32_t m_frame = 0;          // samples per frame, the feeds' step
  uint32_t m_blockFrames = 0;    // frames per block
  uint32_t m_stretchFrames = 0;  // frames a stretch reaches: the lags of a run are all but one of them
  uint32_t m_length = 0;         // points of each transform: a power of two, m_stretchFrames frames or more
  uint32_t m_lags = 0;           // W - B + 1
  uint32_t m_runs = 0;           // runs of lags per block
  int32_t m_order = 0;
  size_t m_bins = 0;             // doubles per transform
  uint32_t m_slots = 0;          // stretches kept per signal; 0 when not usable
  void* m_pages = nullptr;
  size_t m_pageBytes = 0;
  double* m_frames = nullptr;     // per signal, m_blockFrames + 1 frame transforms in a ring
  double* m_stretches = nullptr;  // per signal, m_slots stretch transforms
  int64_t* m_stretchHeld = nullptr;  // per signal and slot: the stretch it holds, or none
  double* m_sums = nullptr;       // per block signal, m_runs sums
  double* m_input = nullptr;      // m_length samples
  double* m_inverse = nullptr;    // m_length: a run whose lags begin below 0
  MathlibHandle* m_handle = nullptr;
  const float* m_rings[2] = {};
  int m_ends[2] = {};
  int m_ringLength = 0;
  int64_t m_streamEnd = -1;  // of the last feed taken; -1: no chain
  int64_t m_chainEnd = 0;    // where the chain's first feed ended
  int64_t m_feed = 0;        // feeds since the chain's first (frame m_feed is the newest)
  bool m_seeded = false;     // the sums are seeded, not added up
  bool m_needsSeed = false;  // this feed's sums wait for their seeds
  bool m_seeds[2] = {};      // which block signals' sums are seeded
  bool m_transformFailed = false;
  double* m_outs[2] = {};   // of BeginRuns
  uint32_t m_runsLeft = 0;  // runs NextRun has still to put in place
  // Runs 0 .. m_unaddedRuns - 1 still want the newest frame's products.
  uint32_t m_unaddedRuns = 0;
};
