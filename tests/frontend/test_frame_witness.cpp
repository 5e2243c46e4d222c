// The frame witness against pairs whose delay is known in closed form: sums
// of sines, delayed by any fraction of a sample exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Vantrel/frontend/FrameWitness.h"
#include "primitives/frame/alloc_failure_seam.h"

namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kFrame = 1024;

struct Partial {
  double omega = 0.0;  // radians per sample
  double phase = 0.0;
  double amplitude = 0.0;
};

// A wide-band signal: many sines of random frequency up to `topHz`.
std::vector<Partial> Band(double topHz, int count, unsigned seed, double rate = kRate) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> f(60.0, topHz);
  std::uniform_real_distribution<double> ph(0.0, 2.0 * M_PI);
  std::vector<Partial> partials;
  for (int i = 0; i < count; ++i) partials.push_back({2.0 * M_PI * f(gen) / rate, ph(gen), 3000.0 / std::sqrt(count)});
  return partials;
}

// Samples [first, first + count) of the signal delayed by `delay` samples
// (any real number), scaled by `gain`, plus `noise` RMS of white noise.
std::vector<float> Render(const std::vector<Partial>& partials, int64_t first, int count, double delay = 0.0,
                          double gain = 1.0, double noise = 0.0, unsigned seed = 7) {
  std::vector<float> out(size_t(count), 0.0f);
  std::mt19937 gen(seed + unsigned(first));
  std::normal_distribution<double> white(0.0, noise > 0.0 ? noise : 1.0);
  for (int i = 0; i < count; ++i) {
    long double v = 0.0L;
    const long double n = (long double)(first + i) - (long double)delay;
    for (const Partial& p : partials) v += p.amplitude * std::sin((long double)p.omega * n + p.phase);
    out[size_t(i)] = float(gain * double(v) + (noise > 0.0 ? white(gen) : 0.0));
  }
  return out;
}

struct Pair {
  std::vector<Partial> signal;
  double truth = 0.0;  // the test's true delay, in samples
  int carried = 0;     // the delay the frame carries
  double gain = 1.0;
  double noise = 0.0;
};

// The windows of frame `index` for the witness, and its verdict.
WitnessVerdict JudgeFrame(CFrameWitness* witness, const Pair& pair, int index, int polarity = 1) {
  const int w = int(kFrame);
  const int64_t first = int64_t(index) * kFrame + 200000;
  const std::vector<float> ref = Render(pair.signal, first, w);
  const std::vector<float> test = Render(pair.signal, first + pair.carried, w, pair.truth, pair.gain, pair.noise);
  return witness->Judge(ref.data(), test.data(), pair.carried, polarity);
}

TEST(FrameWitness, JudgesSingleFramesAgainstTheirKnownDelay) {
  const auto band = Band(8000.0, 120, 1);
  // Below 2 kHz a frame a sample off still correlates as one clear path.
  const auto narrow = Band(2000.0, 120, 4);
  struct Case {
    const char* what;
    Pair pair;
    int polarity;
    ReliableReason expected;
    int frames = 1;  // judged in a row, the last one's verdict counts
    int before = 0;  // frames at the truth judged first
  };
  const Case cases[] = {
      {"exact", {band, 500.0, 500}, 1, ReliableReason::Reliable},
      {"exact, inverted pair said inverted", {band, 500.0, 500, -0.5}, -1, ReliableReason::Reliable},
      {"exact under noise 20 dB down", {band, 500.0, 500, 1.0, 300.0}, 1, ReliableReason::Reliable},
      {"0.3 of a sample off", {band, 500.3, 500}, 1, ReliableReason::Reliable},
      // A move shows once it has stayed 200 ms: 10 frames of 1024 at 48 kHz.
      {"one sample early, after frames at the truth", {narrow, 499.0, 500}, 1, ReliableReason::NotWitnessedOff, 10, 8},
      {"0.7 of a sample early, after frames at the truth",
       {narrow, 499.3, 500},
       1,
       ReliableReason::NotWitnessedOff,
       10,
       8},
      {"one sample early, nine frames after frames at the truth",
       {narrow, 499.0, 500},
       1,
       ReliableReason::NotWitnessedUnresolved,
       9,
       8},
      {"one sample late, after frames at the truth", {narrow, 501.0, 500}, 1, ReliableReason::NotWitnessedOff, 10, 8},
      // Where a sample off leaves no one clear path, a reflection's pull
      // looks the same.
      {"one sample late on a wide band", {band, 501.0, 500}, 1, ReliableReason::NotWitnessedTwoPaths, 10, 8},
      // Off from the first frame at the delay: a lean (a close reflection's
      // pull looks the same), not a move.
      {"one sample late from the first frame", {band, 501.0, 500}, 1, ReliableReason::NotWitnessedTwoPaths, 3},
      {"5 samples off", {band, 505.0, 500}, 1, ReliableReason::NotWitnessedQuiet},
      // Unpaired for longer than a concealed packet of 60 ms and a frame
      // either end (5 frames that do not pair; a frame pairing by chance
      // neither counts nor breaks them); 4 may be a repeated packet.
      {"5 samples off, after frames at the truth", {band, 505.0, 500}, 1, ReliableReason::NotWitnessedUnpaired, 8, 8},
      {"5 samples off for 4 frames, after frames at the truth",
       {band, 505.0, 500},
       1,
       ReliableReason::NotWitnessedUnresolved,
       4,
       8},
      {"silent, after frames at the truth", {band, 500.0, 500, 1e-5}, 1, ReliableReason::NotWitnessedQuiet, 1, 8},
      {"100 ms off", {band, 5300.0, 500}, 1, ReliableReason::NotWitnessedQuiet},
      {"inverted against the pair's polarity", {band, 500.0, 500, -1.0}, 1, ReliableReason::NotWitnessedPolarity},
      {"too quiet", {band, 500.0, 500, 1e-5}, 1, ReliableReason::NotWitnessedQuiet},
      {"100 ms off, over frames", {band, 5300.0, 500}, 1, ReliableReason::NotWitnessedUnpaired, 20},
  };
  for (const Case& c : cases) {
    CFrameWitness witness;
    ASSERT_TRUE(witness.Init(kRate, kFrame));
    WitnessVerdict v;
    Pair truth = c.pair;
    truth.truth = truth.carried;
    truth.gain = std::fabs(truth.gain);
    for (int i = 0; i < c.before; ++i) JudgeFrame(&witness, truth, i, c.polarity);
    for (int i = c.before; i < c.before + c.frames; ++i) v = JudgeFrame(&witness, c.pair, i, c.polarity);
    EXPECT_EQ(ReliableReasonName(v.reason), std::string(ReliableReasonName(c.expected))) << c.what;
  }
}

// The sub-sample offset against the delay it was made with, where a frame
// holds the evidence to place it: close to it near 0, and never understated
// further out (a wider guess only makes the witness stricter).
TEST(FrameWitness, PlacesTheSubSampleOffsetOfACleanFrame) {
  const auto band = Band(12000.0, 150, 2);
  for (double off : {-0.4, -0.2, 0.0, 0.15, 0.35}) {
    CFrameWitness witness;
    ASSERT_TRUE(witness.Init(kRate, kFrame));
    const WitnessVerdict v = JudgeFrame(&witness, Pair{band, 700.0 + off, 700}, 0);
    if (std::fabs(off) <= 0.2)
      EXPECT_NEAR(v.offset, off, 0.06) << off;
    else
      EXPECT_GE(v.offset * (off > 0 ? 1 : -1), std::fabs(off) - 0.05) << off;
    EXPECT_LT(v.offsetError, 0.05) << off;
  }
}

// A low-pass frame at a high rate holds too little evidence on its own;
// with the frames behind it at the same delay it is witnessed, and a step
// of one sample inside that window is not.
TEST(FrameWitness, IntegratesFramesBehindAndFailsAStepInsideThem) {
  constexpr double rate = 96000.0;
  const auto low = Band(700.0, 40, 3, rate);
  CFrameWitness witness;
  ASSERT_TRUE(witness.Init(rate, 512));
  Pair pair{low, 900.0, 900, 1.0, 150.0};
  const auto judge = [&](int index) {
    const int w = 512;
    const int64_t first = int64_t(index) * 512 + 200000;
    const std::vector<float> ref = Render(pair.signal, first, w);
    const std::vector<float> test =
        Render(pair.signal, first + pair.carried, w, pair.truth, pair.gain, pair.noise, unsigned(index));
    return witness.Judge(ref.data(), test.data(), pair.carried, 1);
  };
  EXPECT_FALSE(judge(0).Passed());
  int passed = 0;
  for (int i = 1; i < 40; ++i) passed += judge(i).Passed() ? 1 : 0;
  EXPECT_GE(passed, 15);
  // The truth moves a sample earlier; the frames go on at the old delay.
  pair.truth = 899.0;
  int passedAfter = 0;
  int lastPassed = -1;
  int shownOff = 0;
  for (int i = 40; i < 160; ++i) {
    const WitnessVerdict v = judge(i);
    if (v.Passed()) {
      ++passedAfter;
      lastPassed = i;
    }
    shownOff += v.ShowsOtherwise() ? 1 : 0;
  }
  // ... and the frames after it show the delay off, which vetoes them,
  // once the move has stayed 200 ms (38 frames of 512 at 96 kHz).
  EXPECT_GE(shownOff, 70);
  EXPECT_LE(passedAfter, 4);
  EXPECT_LT(lastPassed, 48);
}

// A path that creeps a fortieth of a sample a frame (a slow drift the
// tracker follows in whole samples) past half a sample is followed, never
// shown off; the same path that jumps by the sample at once is.
TEST(FrameWitness, FollowsAPathThatCreepsButNotOneThatJumps) {
  const auto narrow = Band(2000.0, 120, 5);
  for (const bool jumps : {false, true}) {
    CFrameWitness witness;
    ASSERT_TRUE(witness.Init(kRate, kFrame));
    int shownOff = 0;
    for (int i = 0; i < 50; ++i) {
      const double creep = jumps ? (i < 20 ? 0.0 : 1.0) : 0.025 * i;
      shownOff += JudgeFrame(&witness, Pair{narrow, 500.0 + creep, 500}, i).ShowsOtherwise() ? 1 : 0;
    }
    if (jumps)
      EXPECT_GE(shownOff, 15);
    else
      EXPECT_EQ(shownOff, 0);
  }
}

TEST(FrameWitness, RefusesToStartWhenMemoryRunsOut) {
  CFrameWitness witness;
  spFailNthAllocation(1);
  EXPECT_FALSE(witness.Init(kRate, kFrame));
  spFailNthAllocation(0);
  const std::vector<float> silence(4096, 0.0f);
  EXPECT_FALSE(witness.Judge(silence.data(), silence.data(), 0, 1).Passed());
}

}  // namespace
