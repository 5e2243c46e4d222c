// The witness of a frame's own samples: a frame may be called reliable only
// where the samples it hands out do not show the reference off the delay
// it carries. r(tau), the frame's reference against its test at lags
// tau = -1..1, is fitted as the reference's own correlation a(tau) moved by
// a sub-sample offset delta (r = g a(tau - delta), to first order in
// delta; a finite frame's a leans at its ends, and r leans alike); delta's
// standard error comes from the frame's correlation rho and the
// reference's bandwidth B: se = sqrt((1 - rho^2) / rho^2) / (sqrt(N) B),
// B^2 = 2 (a(0) - a(1)) / a(0). A frame that holds too little evidence is
// judged with the frames behind it at the same delay, as one window, whose
// newest quarter must place the path where the whole does (a step inside
// the window fails it). A path that creeps past half a sample frame by
// frame is a drift the tracker follows, not a move. The thresholds are
// WitnessLimits; docs/reliable.md says why each holds its value.
#pragma once

#include <cstdint>

#include "Vantrel/ReliableReason.h"
#include "Vantrel/frontend/FrontEndInternal.h"

// The witness's thresholds, each on the signal's own scale.
struct WitnessLimits {
  // Standard errors of the sub-sample offset that must stay within half a
  // sample for the frame to be witnessed: off less than once in 10^4.
  double offsetSigmas = 4.0;
  // A frame shows the reference off its delay where its offset lies half
  // a sample or more out by this many standard errors (a frame at its
  // delay does so about once in 700 on the bound; a reflection's
  // structured pull more often)...
  double showsOffSigmas = 3.0;
  // ... over frames in a row spanning at least this, in ms, and never
  // fewer than showsOffFrames: a step stays, while the pull of a
  // reflection over a voiced stretch comes and goes (an echo of 0.7 at
  // 4 ms on speech at 44.1 kHz pulled 4-6 frames of 23 ms in a row, up to
  // 140 ms, a sample or more either way; one of 0.6 at 20 ms or 0.85 at
  // 2 ms up to three frames of 32 ms).
  double showsOffMs = 200.0;
  int showsOffFrames = 4;
  // ... and only where the frame is one clear path: a correlation at the
  // delay of at least this. A second path 13 dB down (or another sound as
  // strong) takes it below, and such a path pulls the top of a frame's
  // correlation either way by a sample or more (an echo of 0.5 at 1 ms on
  // voiced speech: -1 to -3 samples).
  double onePathCorrelation = 0.95;
  // The three-lag fit's own error against the bound above: measured at
  // 1.0-1.2 on wide-band noise and up to 2 on a band under 700 Hz at 96 kHz.
  double errorScale = 2.0;
  // The correlation at the delay must stand this many chance standard
  // deviations (1 / sqrt of the frame's independent samples: N for white
  // noise, N f for a band of f of the Nyquist rate) above zero.
  double chanceSigmas = 5.0;
  // ... and at least this correlation: below it the frame is more noise
  // or other sound than the reference.
  double minCorrelation = 0.2;
  // Below this level (RMS, dB of full scale 32768) either side holds too
  // little to tell anything: the DC filter's and the files' own noise.
  double quietDbfs = -80.0;
  // Frames behind the newest at the same delay that may be judged with it,
  // in ms: enough evidence for speech at 96 kHz, and short of a slow
  // drift's move of half a sample at 20 ppm (25 s).
  double integrateMs = 400.0;
  // The newest part of an integrated window, as a share of its frames,
  // that must place the path where the whole does: a step shows there
  // first.
  int recentShare = 4;
  // ... to within this many samples, whatever the errors say: a step of a
  // sample moves even a quarter of the window that far, while the path of
  // a clean frame wanders by a few hundredths with the signal.
  double stepShowsSamples = 0.25;
  // A frame whose both sides hold at least this share of the power of the
  // frames behind it (-6 dB) is no pause: if it does not pair at the delay
  // (a correlation under minCorrelation) the delay is not its own.
  double usualPowerShare = 0.25;
  // Frames behind that set the usual power.
  int usualFrames = 4;
  // ... and only over frames in a row spanning more than what a lost
  // packet's concealment replaces, in ms, plus a frame either end it
  // overlaps: a repeat of the last packet (up to 60 ms in VoIP bursts) or
  // a music bed over a word holds both sides' power and pairs at the delay
  // for a frame or two no better than a large step does.
  double concealMs = 60.0;
  // The path of the frames at a delay may creep this far, in samples,
  // between two frames that place it (each to within its errors), and
  // still be where those frames lay: a drift the tracker follows in whole
  // samples moves the path by hundredths of a sample a frame (40-50 ppm at
  // 8-16 kHz: 0.02-0.03) and past half a sample before the tracker steps,
  // while a step moves it by a sample or more within the frame that
  // crosses it.
  double creepSamples = 0.25;
};

// What one frame's samples show, and why it passed or failed.
struct WitnessVerdict {
  ReliableReason reason = ReliableReason::NotWitnessedQuiet;
  double correlation = 0.0;  // rho at the delay
  double offset = 0.0;       // sub-sample offset of the path from the delay
  double offsetError = 0.0;  // its standard error
  int frames = 0;            // frames judged together
  bool Passed() const { return reason == ReliableReason::Reliable; }
  // The frame's samples show the reference moved off the delay, elsewhere
  // or inverted: a reliable word does not stand against that.
  bool ShowsOtherwise() const {
    return reason == ReliableReason::NotWitnessedOff || reason == ReliableReason::NotWitnessedPolarity ||
           reason == ReliableReason::NotWitnessedUnpaired;
  }
};

class FRONT_END_INTERNAL CFrameWitness {
 public:
  CFrameWitness() = default;
  ~CFrameWitness() { Free(); }
  CFrameWitness(const CFrameWitness&) = delete;
  CFrameWitness& operator=(const CFrameWitness&) = delete;

  // For frames of `frameLength` samples at `sampleRate`; false when memory
  // ran out (noted as FrontEndAlloc.h says). A frame of under 8 samples is
  // too short to judge: Judge then witnesses none.
  bool Init(double sampleRate, uint32_t frameLength, const WitnessLimits& limits = WitnessLimits{});
  void Free();
  // The frames behind are forgotten: nothing is judged with them, and no
  // move they showed stands.
  void Forget();

  // The frame whose samples are `ref` and `test` (frameLength each, the
  // test at the frame's delay: `delay` samples later than the reference),
  // expected in `polarity` (+1, or -1 for an inverted pair). A frame at
  // another delay than the one before starts anew, but at a delay the
  // path was just shown to move away from. A path off the delay shows it
  // off (NotWitnessedOff) only where it moved by `tolerance` samples or
  // more (half a sample where the delay must be exact, 3 under a measured
  // drift) from where the frames at this delay lay, the same way for
  // showsOffMs; else it is a lean (NotWitnessedTwoPaths) or unresolved.
  WitnessVerdict Judge(const float* ref, const float* test, int32_t delay, int polarity, double tolerance = 0.5);

 private:
  // One frame's sums, or several frames' added up: the energies, r(tau)
  // for |tau| <= 1 and a(tau) for |tau| <= 2.
  struct Sums {
    double ex = 0.0;
    double ey = 0.0;
    double r[3] = {};
    double a[5] = {};
    void Add(const Sums& other);
  };
  static constexpr int32_t kEdge = 2;  // samples either end the lags reach into

  // The frames behind are forgotten at a new delay.
  void StartDelay();

  Sums Measure(const float* ref, const float* test) const;
  WitnessVerdict JudgeSums(const Sums& sums, int frames, int polarity) const;
  Sums Newest(int frames) const;
  // The frames kept, judged as one window, with a step inside it failing it.
  WitnessVerdict JudgeWindow(int polarity) const;
  // The newest frame, at chance, holds the usual material on both sides.
  bool Unpaired(const WitnessVerdict& own) const;

  WitnessLimits m_limits;
  uint32_t m_frame = 0;
  int32_t m_history = 0;  // frames kept
  int32_t m_kept = 0;     // frames held now
  int32_t m_newest = -1;  // slot of the newest
  int32_t m_delay = 0;
  int32_t m_offFrames = 0;       // frames in a row that show a move
  int32_t m_unpairedFrames = 0;  // ... that show the frame unpaired
  // Where the frames at this delay were last placed, followed as it
  // creeps.
  bool m_steadyKnown = false;
  double m_steadyOffset = 0.0;
  // Frames in a row, up to this one, that showed the path moved off, the
  // way the newest moved, and frames in a row unpaired.
  int m_offRun = 0;
  double m_offSign = 0.0;
  int m_unpairedRun = 0;
  // The delay the frames last showed the path move away from, where to
  // (as the test's lag), and frames since.
  int32_t m_movedFrom = 0;
  double m_movedTo = 0.0;
  int32_t m_movedAge = 1 << 30;
  Sums* m_store = nullptr;
};
