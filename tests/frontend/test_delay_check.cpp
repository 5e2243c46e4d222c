// The sparse check at the one delay of a run without tracking: its rule on
// looks of known shape, the check over rings of a constructed pair, and
// whole file runs whose delay drifts or stays under an echo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Vantrel/frontend/DelayCheck.h"
#include "Vantrel/frontend/SearchSettle.h"
#include "chord_background.h"
#include "measurement_run.h"
#include "ring_signals.h"
#include "speech_like.h"
#include "tracked_truth.h"

namespace {

constexpr int kLags = CDelayCheck::kLags;
constexpr int kLagCount = 2 * kLags + 1;

// One block whose correlation at lag l is 1 - curve (l - peak)^2 (a
// parabola, whose vertex the placement must find exactly), scaled by `top`.
void AddParabola(CDelayCheck::Look* look, double peak, double curve, double top = 0.9) {
  double cross[kLagCount], energies[kLagCount];
  for (int k = 0; k < kLagCount; ++k) {
    const double lag = k - kLags;
    cross[k] = top * (1.0 - curve * (lag - peak) * (lag - peak));
    energies[k] = 1.0;
  }
  look->Add(1.0, cross, energies, 1.0f);
}

CDelayCheck::Look LookOf(const std::vector<double>& peaks, double curve = 0.01, double top = 0.9) {
  CDelayCheck::Look look;
  for (double peak : peaks) AddParabola(&look, peak, curve, top);
  return look;
}

TEST(DelayCheckRule, PlacesALookAtItsBlocksPeakAndKnowsItAsWellAsTheyAgree) {
  struct Case {
    const char* what;
    std::vector<double> blocks;  // where each block's parabola peaks
    double offset;               // where the sum's vertex lies
    double precision;            // farthest block peak (integer lag) from there, at least 1
    bool off;
  } cases[] = {
      {"at the delay", {0.0, 0.0, 0.0}, 0.0, 1.0, false},
      {"a lean within the least offset", {1.4, 1.4}, 1.4, 1.0, false},
      {"blocks agreeing two lags off", {2.25, 2.25, 2.25}, 2.25, 1.0, true},
      {"the other side", {-3.0, -3.0}, -3.0, 1.0, true},
      // An echo's blocks lean either way by the local pitch: their sum's
      // peak lies no further off than they lie from it.
      {"blocks that disagree", {-1.0, 4.0, 3.0, 2.0}, 2.0, 3.0, false},
  };
  for (const Case& c : cases) {
    const CDelayCheck::Placement placement = CDelayCheck::Place(LookOf(c.blocks), 90.0f);
    EXPECT_NEAR(placement.offset, c.offset, 1e-9) << c.what;
    // The blocks' own peaks are whole lags: the nearest to each vertex.
    double precision = 1.0;
    for (double b : c.blocks) precision = std::max(precision, std::fabs(std::round(b) - c.offset));
    EXPECT_NEAR(placement.precision, precision, 1e-9) << c.what;
    EXPECT_EQ(CDelayCheck::Off(placement), c.off) << c.what;
    EXPECT_FALSE(placement.collapsed) << c.what;
  }
}

TEST(DelayCheckRule, OnlyASecondLookOffTheSameWayAndAsFarConfirms) {
  using Verdict = CDelayCheck::LookVerdict;
  const CDelayCheck::Placement first = CDelayCheck::Place(LookOf({2.0, 2.0}), 90.0f);
  struct Case {
    const char* what;
    CDelayCheck::Look second;
    bool confirms;
    Verdict then;  // what follows: a look off but not confirming is the next suspect
  } cases[] = {
      {"further the same way (a drift)", LookOf({2.5, 2.5}), true, Verdict::Moved},
      {"as far", LookOf({2.0, 2.0}), true, Verdict::Moved},
      {"back toward the delay", LookOf({1.2, 1.2}), false, Verdict::Holds},
      {"part way back, still off", LookOf({1.6, 1.6}), false, Verdict::Suspect},
      {"the other way", LookOf({-2.5, -2.5}), false, Verdict::Suspect},
      {"its blocks disagreeing", LookOf({-1.0, 5.0}), false, Verdict::Holds},
      {"collapsed", LookOf({0.0, 0.0}, 0.01, 0.1), false, Verdict::Suspect},
  };
  for (const Case& c : cases) {
    const CDelayCheck::Placement second = CDelayCheck::Place(c.second, 90.0f);
    EXPECT_EQ(CDelayCheck::Confirms(first, second), c.confirms) << c.what;
    EXPECT_EQ(CDelayCheck::Follow(&first, second), c.then) << c.what;
  }
  // Without a look found off before it, a look off is only suspected.
  EXPECT_EQ(CDelayCheck::Follow(nullptr, first), Verdict::Suspect);
  EXPECT_EQ(CDelayCheck::Follow(nullptr, CDelayCheck::Place(LookOf({0.2, -0.3}), 90.0f)), Verdict::Holds);
}

TEST(DelayCheckRule, ALookCollapsesOnlyWhereNoLagLookedAtCorrelates) {
  struct Case {
    const char* what;
    double top;
    float quality;
    bool collapsed;
  } cases[] = {
      {"below half the search's", 0.40, 90.0f, true},
      {"at half of it", 0.46, 90.0f, false},
      // An inverted test: the search's correlation is negative, and so are the looks'.
      {"inverted, well below", -0.2, -90.0f, true},
      {"inverted, strong", -0.9, -90.0f, false},
  };
  for (const Case& c : cases) {
    // The parabola peaks at the delay, so its top is the best lag's.
    const CDelayCheck::Placement placement = CDelayCheck::Place(LookOf({0.0, 0.0}, 0.001, c.top), c.quality);
    EXPECT_EQ(placement.collapsed, c.collapsed) << c.what;
    EXPECT_EQ(CDelayCheck::Off(placement), c.collapsed) << c.what;
  }
  const CDelayCheck::Placement collapsed = CDelayCheck::Place(LookOf({0.0}, 0.001, 0.1), 90.0f);
  EXPECT_TRUE(CDelayCheck::Confirms(collapsed, collapsed));
  EXPECT_FALSE(CDelayCheck::Confirms(collapsed, CDelayCheck::Place(LookOf({3.0, 3.0}), 90.0f)));
}

// A 22.05 kHz speech reference's correlation with itself over one look's
// blocks, lags 0 .. 29 (measured): its formant rings, so an echo's lobe
// can outweigh the delay's own within the lags a look sees.
constexpr double kSpeechShape[] = {1.0000,  0.9470,  0.8114,  0.6385,  0.4843,  0.3901,  0.3675,  0.3944,
                                   0.4266,  0.4174,  0.3381,  0.1897,  0.0009,  -0.1837, -0.3227, -0.3942,
                                   -0.4029, -0.3760, -0.3498, -0.3534, -0.3966, -0.4666, -0.5351, -0.5716,
                                   -0.5570, -0.4916, -0.3939, -0.2921, -0.2115, -0.1644};
constexpr int32_t kSpeechEchoReach = 22;  // 1 ms at 22.05 kHz

// One block of a test holding that reference along `paths` (lag, weight);
// with `echoReach`, the look also carries the reference's own correlation.
CDelayCheck::Look LookOfPaths(const std::vector<std::pair<int, double>>& paths, int32_t echoReach) {
  auto shape = [](int m) { return kSpeechShape[std::abs(m)]; };
  double cross[kLagCount], energies[kLagCount];
  for (int k = 0; k < kLagCount; ++k) {
    cross[k] = 0.0;
    for (const auto& [lag, weight] : paths) cross[k] += weight * shape(k - kLags - lag);
    energies[k] = 1.0;
  }
  CDelayCheck::Look look;
  look.Add(1.0, cross, energies, 1.0f);
  look.echoReach = echoReach;
  for (int m = 0; m <= kLags + echoReach; ++m) look.autocorr[m] = shape(m);
  return look;
}

TEST(DelayCheckRule, ALookThatAPathAtTheDelayStillExplainsLeansUnderAnEchoAndIsNotOff) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, double>> paths;
    bool off;
    bool explained;  // a block watched on its own is not off
  } cases[] = {
      {"the delay and an echo of 0.85 at 15 lags", {{0, 1.0}, {-15, 0.85}}, false, true},
      {"moved 8 lags", {{-8, 1.0}}, true, false},
      // Two paths fit a moved one and its echo far better than one path:
      // a lone block no more than fails to see this move ...
      {"moved 3 lags, with its echo", {{-3, 1.0}, {-18, 0.85}}, true, true},
      // ... and sees this one: the weight lies on the path off the delay.
      {"moved 4 lags, with its echo", {{-4, 1.0}, {-19, 0.85}}, true, false},
      // A look is not sure where the delay lies; a lone block cannot say it moved.
      {"an echo stronger than the path at the delay", {{0, 1.0}, {-15, 1.2}}, true, true},
  };
  for (const Case& c : cases) {
    // Each leans off the delay to a look that cannot tell an echo's lean.
    ASSERT_TRUE(CDelayCheck::Off(CDelayCheck::Place(LookOfPaths(c.paths, 0), 60.0f))) << c.what;
    const CDelayCheck::Placement placement = CDelayCheck::Place(LookOfPaths(c.paths, kSpeechEchoReach), 60.0f);
    EXPECT_EQ(CDelayCheck::Off(placement), c.off) << c.what;
    EXPECT_EQ(placement.directPathStands, !c.off) << c.what;
    EXPECT_EQ(placement.directPathExplains, c.explained) << c.what;
  }
}

// A pair whose test holds the reference `delayAt(m)` samples later (the
// test lagging; the check's delay is then negative), run frame by frame
// through a check as the state machine feeds it.
struct RingRun {
  uint32_t block = 4096;
  int rate = 16000;
  uint32_t frame = 512;
  int ringLength = 32768;
  int ringEnd = 100;  // where the rings' newest sample ends
  int64_t searchFirst = 0;  // where the search's blocks began (aligned)
  int64_t searchEnd = 3 * 4096;
  float quality = 95.0f;
};

struct RunResult {
  bool failed = false;
  DelayMove move;
  int64_t firstUnvouched = -1;  // aligned end of the first frame not vouched for
  std::vector<std::pair<int64_t, bool>> frames;  // each frame's aligned end, and whether it was vouched for
};

// As RingOf, with zeros before the signal's start.
Ring RingFrom(const std::vector<float>& signal, size_t newest, int ringLength, int end = 100) {
  Ring ring{std::vector<float>(size_t(ringLength), 0.0f), end};
  for (int i = 0; i < ringLength && size_t(i) < newest; ++i)
    ring.data[size_t(((ring.end - 1 - i) % ringLength + ringLength) % ringLength)] = signal[newest - 1 - size_t(i)];
  return ring;
}

template <typename DelayAt>
RunResult RunCheck(const RingRun& run, const std::vector<float>& ref, DelayAt delayAt, int checkDelay, float sign,
                   int echoLag = 0, float echoGain = 0.0f) {
  // test[n] = sign * (ref[n - delayAt(n)] + echoGain * ref[n - delayAt(n) - echoLag])
  std::vector<float> test(ref.size(), 0.0f);
  for (size_t n = 0; n < ref.size(); ++n) {
    const int64_t m = int64_t(n) - delayAt(int64_t(n));
    if (m >= 0 && m < int64_t(ref.size())) test[n] = sign * ref[size_t(m)];
    if (echoGain != 0.0f && m - echoLag >= 0 && m - echoLag < int64_t(ref.size()))
      test[n] += sign * echoGain * ref[size_t(m - echoLag)];
  }
  CDelayCheck check;
  EXPECT_TRUE(check.Configure(run.block, run.rate));
  RunResult result;
  for (size_t newest = run.frame; newest + run.frame <= ref.size(); newest += run.frame) {
    const Ring r = RingFrom(ref, newest, run.ringLength, run.ringEnd);
    const Ring t = RingFrom(test, newest, run.ringLength, run.ringEnd);
    EstimationBlocks blocks;
    blocks.refRing = const_cast<float*>(r.data.data());
    blocks.testRing = const_cast<float*>(t.data.data());
    blocks.refEnd = blocks.testEnd = run.ringEnd;
    blocks.ringLength = run.ringLength;
    blocks.streamEnd = int64_t(newest);
    check.Note(blocks, checkDelay, sign * run.quality, SampleSpan{run.searchFirst, run.searchEnd});
    const int64_t aligned = int64_t(newest) + std::min(checkDelay, 0);
    const bool holds = check.Holds(aligned);
    result.frames.emplace_back(aligned, holds);
    if (!holds && result.firstUnvouched < 0) result.firstUnvouched = aligned;
  }
  result.move = check.Move();
  result.failed = result.move.moved;
  return result;
}

// Noise through a moving sum of `width` samples: its correlation falls off
// over `width` lags.
std::vector<float> SmoothNoise(size_t samples, size_t width = 8) {
  const std::vector<float> noise = Noise(samples, 7);
  std::vector<float> smooth(noise.size(), 0.0f);
  for (size_t n = width; n < noise.size(); ++n)
    for (size_t k = 0; k < width; ++k) smooth[n] += noise[n - k] / float(width);
  return smooth;
}

TEST(DelayCheck, HoldsAtAConstantDelayAndFailsWhereTheDelayMoves) {
  const RingRun run;
  const std::vector<float> noise = Noise(size_t(run.rate) * 12, 7);
  const std::vector<float> smooth = SmoothNoise(noise.size());
  const int64_t change = int64_t(run.rate) * 6;
  struct Case {
    const char* what;
    bool smooth;
    int before, after;  // the test's lag before and after `change`
    float sign;
    bool fails;
    int to;  // where the blocks place it (the check's sign: -lag)
    bool beyond, collapsed;
    int echoLag = 0;
    float echoGain = 0.0f;
  } cases[] = {
      {"constant", false, 300, 300, 1.0f, false, 0, false, false},
      {"constant, smooth", true, 300, 300, 1.0f, false, 0, false, false},
      {"constant, test inverted", false, 300, 300, -1.0f, false, 0, false, false},
      {"constant, test ahead", false, -300, -300, 1.0f, false, 0, false, false},
      {"a step of 3", false, 300, 303, 1.0f, true, -303, false, false},
      {"a step of -4, test ahead", false, -300, -304, 1.0f, true, 304, false, false},
      {"a step of 2, smooth", true, 300, 302, 1.0f, true, -302, false, false},
      {"a step beyond the lags, smooth", true, 300, 308, 1.0f, true, -306, true, false},
      // White noise correlates nowhere off its delay.
      {"a step beyond the lags", false, 300, 310, 1.0f, true, 0, false, true},
      {"a jump far away", true, 300, 2000, 1.0f, true, 0, false, true},
      // A path still at the delay explains a look under an echo; a step
      // leaves none there, the echo moving with it.
      {"constant under an echo", true, 300, 300, 1.0f, false, 0, false, false, 10, 0.85f},
      {"a step of 3 under an echo", true, 300, 303, 1.0f, true, -303, false, false, 10, 0.85f},
  };
  for (const Case& c : cases) {
    const RunResult r = RunCheck(run, c.smooth ? smooth : noise,
                                 [&](int64_t n) { return n - c.before < change ? c.before : c.after; }, -c.before, c.sign,
                                 c.echoLag, c.echoGain);
    EXPECT_EQ(r.failed, c.fails) << c.what;
    if (!c.fails) {
      EXPECT_LT(r.firstUnvouched, 0) << c.what;
      continue;
    }
    EXPECT_EQ(r.move.from, -c.before) << c.what;
    EXPECT_EQ(r.move.beyond, c.beyond) << c.what;
    EXPECT_EQ(r.move.collapsed, c.collapsed) << c.what;
    if (!c.collapsed) {
      EXPECT_EQ(r.move.to, c.to) << c.what;
    }
    // Found after the change, within two looks (a second second) of it.
    EXPECT_GE(r.move.at, change) << c.what;
    EXPECT_LE(r.move.at, change + 3 * int64_t(run.rate)) << c.what;
    EXPECT_GE(r.firstUnvouched, change) << c.what;
  }
}

TEST(DelayCheck, AStepUnderAnEchoIsDoubtedWithinAFewBlocksWhereverItFallsBetweenLooks) {
  // Under a close echo a step of a few samples leaves every frame
  // correlating nearly as well as before, and the looks come seconds apart
  // once the delay has held: the blocks between them, each on its own,
  // see no path left at the delay. Wherever the step falls, no frame ends
  // more than a few blocks past it vouched for at the old delay.
  const RingRun run;
  const std::vector<float> smooth = SmoothNoise(size_t(run.rate) * 16);
  const int64_t block = int64_t(run.block);
  for (const double seconds : {7.0, 8.3, 9.6, 10.9}) {
    const int64_t change = int64_t(seconds * run.rate);
    for (const int after : {303, 297}) {
      const RunResult r = RunCheck(run, smooth, [&](int64_t n) { return n - 300 < change ? 300 : after; }, -300, 1.0f,
                                   10, 0.85f);
      int64_t lastVouched = -1;
      for (const auto& [end, holds] : r.frames)
        if (holds && end > change) lastVouched = end;
      // The block across the step, a whole one past it, and the next half
      // a block on (one off on its own brings the next sooner), each taken
      // at the first frame that ends it.
      EXPECT_LE(lastVouched, change + 5 * (block + int64_t(run.frame)) / 2) << seconds << " s, to " << after;
    }
  }
}

TEST(DelayCheck, VouchesForTheLeadInBeforeTheSearchsBlocksOnlyWhereItCorrelatesAtTheirDelay) {
  // The search's blocks begin 3 s into the inputs; the frames before them
  // are output first. A delay that stepped before the search's blocks
  // leaves the frames before the step at another delay.
  RingRun run;
  run.searchFirst = int64_t(run.rate) * 3;
  run.searchEnd = run.searchFirst + 3 * int64_t(run.block);
  const std::vector<float> smooth = SmoothNoise(size_t(run.rate) * 8);
  struct Case {
    const char* what;
    int64_t step;  // where the test's lag steps to 300, in its own samples
    int before;
  } cases[] = {
      {"constant", 0, 300},
      {"a step 1 s in, from far away", int64_t(run.rate), 2000},
      {"a step 2 s in, from 40 samples off", 2 * int64_t(run.rate), 340},
  };
  for (const Case& c : cases) {
    const RunResult r = RunCheck(run, smooth, [&](int64_t n) { return n < c.step ? c.before : 300; }, -300, 1.0f);
    EXPECT_FALSE(r.failed) << c.what;
    int vouchedOff = 0, unvouchedAfterSearch = 0, vouchedLeadIn = 0;
    for (const auto& [end, holds] : r.frames) {
      // The test sample paired with the frame's last reference sample.
      // A frame ending before a frame's length holds samples from before the inputs began.
      if (holds && end + 300 <= c.step && end >= int64_t(run.frame)) ++vouchedOff;
      if (holds && end <= run.searchFirst) ++vouchedLeadIn;
      if (!holds && end > run.searchFirst) ++unvouchedAfterSearch;
    }
    EXPECT_EQ(vouchedOff, 0) << c.what;
    EXPECT_EQ(unvouchedAfterSearch, 0) << c.what;
    // Where the lead-in held the search's delay throughout, the search
    // vouches for all of it.
    if (c.step == 0) {
      EXPECT_EQ(r.firstUnvouched, -1) << c.what;
    }
  }
}

TEST(DelayCheck, ALeadInThatADriftMovedOffTheSearchsDelayWaitsUntilItComesNear) {
  // The delay drifts by a sample every quarter second until the search's
  // blocks begin 3 s in, where it is 300: the first frames lie 12 off.
  // Noise through a 32-sample moving sum correlates 4-12 lags off nearly as
  // well as at the delay, so no lead-in block collapses there: only where
  // the blocks place the delay tells the frames apart.
  RingRun run;
  run.searchFirst = int64_t(run.rate) * 3;
  run.searchEnd = run.searchFirst + 3 * int64_t(run.block);
  const std::vector<float> smooth = SmoothNoise(size_t(run.rate) * 8, 32);
  const int64_t quarter = run.rate / 4;
  for (const bool drifts : {true, false}) {
    auto delayAt = [&](int64_t n) {
      return drifts && n < run.searchFirst ? 300 + int((run.searchFirst - n + quarter - 1) / quarter) : 300;
    };
    const RunResult r = RunCheck(run, smooth, delayAt, -300, 1.0f);
    // The delay holds from the search's blocks on: what the lead-in saw
    // may make its own frames wait, but fails nothing after it.
    EXPECT_FALSE(r.failed) << drifts;
    int vouchedOff = 0, leadIn = 0, vouchedLeadIn = 0, unvouchedAfter = 0;
    for (const auto& [end, holds] : r.frames) {
      if (end > run.searchFirst) {
        unvouchedAfter += !holds;
        continue;
      }
      ++leadIn;
      vouchedLeadIn += holds;
      const int off = delayAt(end) - 300;  // at the frame's last sample: the nearest its samples come
      // The blocks must lie off a tenth of a second before the frames wait.
      if (holds && off > 3 && end > quarter) ++vouchedOff;
    }
    EXPECT_EQ(vouchedOff, 0) << drifts;
    EXPECT_EQ(unvouchedAfter, 0) << drifts;
    // A delay that held throughout is vouched for from the start.
    if (!drifts) {
      EXPECT_EQ(vouchedLeadIn, leadIn);
    }
  }
}

TEST(DelayCheck, JudgesAlikeWhereverTheRingsWrapAndForAnOddBlock) {
  // A look reads its samples in place where they lie in one run of a ring
  // and splits them into even and odd ones: neither may move a verdict.
  const std::vector<float> smooth = SmoothNoise(16000 * 12);
  const int64_t change = 16000 * 6;
  struct Case {
    const char* what;
    uint32_t block;
    int ringEnd;
  } cases[] = {
      {"every tail wrapping", 4096, 100},
      {"no tail wrapping", 4096, 32768},
      {"odd block, wrapping", 4095, 100},
      {"odd block, in place", 4095, 32768},
  };
  for (const Case& c : cases) {
    RingRun run;
    run.block = c.block;
    run.ringEnd = c.ringEnd;
    const RunResult steady = RunCheck(run, smooth, [](int64_t) { return 300; }, -300, 1.0f);
    EXPECT_FALSE(steady.failed) << c.what;
    EXPECT_LT(steady.firstUnvouched, 0) << c.what;
    const RunResult step =
        RunCheck(run, smooth, [&](int64_t n) { return n - 300 < change ? 300 : 303; }, -300, 1.0f);
    EXPECT_TRUE(step.failed) << c.what;
    EXPECT_EQ(step.move.to, -303) << c.what;
    EXPECT_FALSE(step.move.collapsed) << c.what;
    EXPECT_GE(step.move.at, change) << c.what;
  }
}

TEST(DelayCheck, VouchesBeyondTheSearchOnlyOnceALookIsJudged) {
  // Silence: no look is judged, so nothing beyond the search is vouched for:
  // the first frame not vouched for is the first whose samples, paired at
  // the lag of 300, end past the search's 12288.
  const RingRun run;
  const RunResult silent = RunCheck(run, std::vector<float>(16000 * 4, 0.0f), [](int64_t) { return 300; }, -300, 1.0f);
  EXPECT_FALSE(silent.failed);
  EXPECT_EQ(silent.firstUnvouched, 12800 - 300);
}

TEST(DelayCheck, TwoVanishedFramesDoubtTheDelayOnlyWithinOneRunOfCollapsedFrames) {
  // Frames' verdicts as the state machine hands them on, well within the
  // search's blocks (no look is due there) and after their first.
  using F = FrameAtDelay;
  struct Case {
    std::vector<F> frames;
    bool doubted;
  } cases[] = {
      {{F::Vanished, F::Vanished}, true},
      {{F::Vanished, F::Collapsed, F::Quiet, F::Vanished}, true},
      // A frame that holds between them: each stands alone, as a quiet word
      // under a background might (a band-passed pair over rumble).
      {{F::Vanished, F::Holds, F::Vanished}, false},
      {{F::Vanished, F::Collapsed, F::Holds, F::Collapsed, F::Vanished}, false},
      // Collapsed frames alone need a tenth of a second (1600 samples here).
      {{F::Collapsed, F::Collapsed, F::Collapsed}, false},
      {{F::Collapsed, F::Collapsed, F::Collapsed, F::Collapsed}, true},
  };
  constexpr uint32_t kFrameSamples = 512;
  const std::vector<float> signal = SmoothNoise(40000);
  for (const Case& c : cases) {
    CDelayCheck check;
    ASSERT_TRUE(check.Configure(4096, 16000));
    const Ring ring = RingFrom(signal, 20000, 32768);
    EstimationBlocks blocks;
    blocks.refRing = blocks.testRing = const_cast<float*>(ring.data.data());
    blocks.refEnd = blocks.testEnd = ring.end;
    blocks.ringLength = 32768;
    blocks.streamEnd = 20000;
    check.Note(blocks, 0, 95.0f, SampleSpan{0, 1000000});
    int64_t end = 20000;
    for (const F frame : c.frames) check.NoteFrame(frame, kFrameSamples, end += kFrameSamples);
    EXPECT_EQ(!check.Holds(end), c.doubted) << &c - cases;
  }
}

// A file pair whose test lags the reference by lag(m) = lag0 + rate * m at
// reference sample m, by linear interpolation.
FilePair DriftingPair(const std::vector<float>& ref, double lag0, double perSample) {
  FilePair pair;
  pair.rate = 16000;
  pair.reference = ref;
  pair.test.assign(ref.size(), 0.0f);
  // Test sample n holds reference sample m with m + lag(m) = n.
  for (size_t n = 0; n < ref.size(); ++n) {
    const double m = (double(n) - lag0) / (1.0 + perSample);
    const double whole = std::floor(m);
    if (whole < 0.0 || whole + 1.0 >= double(ref.size())) continue;
    const double part = m - whole;
    pair.test[n] = float(std::round((1.0 - part) * ref[size_t(whole)] + part * ref[size_t(whole) + 1]));
  }
  return pair;
}

void DefaultMode(SYSPARA& sys) { sys.delayPara.maxDelayFileMs = 100; }

TEST(DelayCheckFiles, ADriftingDelayIsNeverReliableMoreThanThreeSamplesOff) {
  // The faster drift moves the delay more than a sample and a half while
  // the look that confirms a look found off is taken: the frames meanwhile
  // wait for it.
  const int rate = 16000;
  const std::vector<float> ref = SpeechLike(size_t(rate) * 20, rate, 11);
  for (const double perSample : {60e-6, 110e-6}) {  // 19 and 35 samples over the file
    const double lag0 = 400.0;
    const MeasurementOutcome outcome = MeasureFiles(DriftingPair(ref, lag0, perSample), DefaultMode, false, 512);
    ASSERT_NE(outcome.goResult, 0);
    ASSERT_GT(outcome.frames.size(), 600u);
    size_t reliable = 0, off = 0;
    for (size_t f = 0; f < outcome.frames.size(); ++f) {
      const RecordedFrame& frame = outcome.frames[f];
      if ((frame.status & 0xFFFF) != DELAY_STATUS_RELIABLE) continue;
      ++reliable;
      const double middle = (double(f) + 0.5) * 512.0;
      if (std::fabs(double(frame.delay) - (lag0 + perSample * middle)) > 3.0) ++off;
    }
    EXPECT_EQ(off, 0u) << perSample;
    // The start, where the delay found holds, stays reliable.
    EXPECT_GT(reliable, 30u) << perSample;
    ASSERT_TRUE(outcome.delayMoved) << perSample;
    EXPECT_EQ(outcome.move.fromDelay, outcome.frames[1].delay) << perSample;
    // Where it moved the blocks placed the truth of that moment within a sample or two.
    const double there = lag0 + perSample * double(outcome.move.atSample);
    EXPECT_FALSE(outcome.move.collapsed) << perSample;
    EXPECT_LE(std::fabs(double(outcome.move.toDelay) - there), 2.0) << perSample;
  }
}

TEST(DelayCheckFiles, AStepBetweenLooksIsCaughtByTheFramesThemselves) {
  // The looks come seconds apart; a step between two of them shows first
  // in the frames' own samples, which no longer correlate at the delay or
  // pair a word with the other side's silence, or, on a pair as exact as
  // this, fall short of what every frame before reached by far more than
  // those frames ever scattered (a step of a few samples, under any fixed
  // collapse). They doubt the delay at once, where the next look would
  // come seconds later: no frame past the step is reliable at the old delay.
  struct Case {
    int from, to;
  } cases[] = {{400, 700}, {400, 1200}, {700, 400}, {400, 403}, {400, 408}, {408, 400}};
  const int rate = 16000;
  const uint32_t frameLength = 512;
  const std::vector<float> x = SpeechLike(size_t(rate) * 20, rate, 3);
  const int64_t stepAt = int64_t(rate) * 10;  // in the test's count
  for (const Case& c : cases) {
    FilePair pair;
    pair.rate = rate;
    pair.reference = x;
    pair.test.assign(x.size(), 0.0f);
    auto truth = [&](int64_t n) { return n < stepAt ? c.from : c.to; };
    for (int64_t n = 0; n < int64_t(x.size()); ++n) {
      const int64_t m = n - truth(n);
      if (m >= 0 && m < int64_t(x.size())) pair.test[size_t(n)] = x[size_t(m)];
    }
    const MeasurementOutcome outcome = MeasureFiles(pair, DefaultMode, false, frameLength);
    ASSERT_NE(outcome.goResult, 0);
    size_t reliableBefore = 0, framesBefore = 0;
    int64_t lastWrongEnd = stepAt;
    for (const RecordedFrame& frame : outcome.frames) {
      const int64_t end = int64_t(frame.samplePosition), first = end - int64_t(frame.count);
      const bool reliable = (frame.status & 0xFFFF) == DELAY_STATUS_RELIABLE;
      if (end <= stepAt && first >= int64_t(rate) * 3) {
        ++framesBefore;
        if (reliable) ++reliableBefore;
      }
      // A frame across the step holds samples of both delays: either is right.
      if (reliable && truth(first) != frame.delay && truth(end - 1) != frame.delay)
        lastWrongEnd = std::max(lastWrongEnd, end);
    }
    EXPECT_EQ(lastWrongEnd, stepAt) << c.from << " -> " << c.to;
    // Before the step, where the looks hold, the frames stay reliable.
    EXPECT_GT(double(reliableBefore), 0.9 * double(framesBefore)) << c.from << " -> " << c.to;
  }
}

// A test that holds `x` late by `from` until `stepAt` (in its own count) and
// by `to` after, under hiss `belowDb` dB below the speech, measured without
// the tracker: how far past the step the last frame reliable off the truth
// ends (0: none), and the share of all frames that are reliable.
struct StepOutcome {
  int64_t wrongPast = 0;
  double reliable = 0.0;
};
StepOutcome MeasureStepUnderHiss(const std::vector<float>& x, int rate, unsigned hissSeed, double belowDb,
                                 int64_t stepAt, int from, int to, uint32_t frameLength) {
  double power = 0.0;
  for (float v : x) power += double(v) * v;
  power /= double(x.size());
  // The noise's own level is 1000.
  const float level = float(std::sqrt(power / std::pow(10.0, belowDb / 10.0))) / 1000.0f;
  const std::vector<float> hiss = Noise(x.size(), hissSeed, 1000.0f);
  const auto truth = [&](int64_t n) { return n < stepAt ? from : to; };
  FilePair pair;
  pair.rate = rate;
  pair.reference = x;
  pair.test.assign(x.size(), 0.0f);
  for (int64_t n = 0; n < int64_t(x.size()); ++n) {
    const int64_t m = n - truth(n);
    pair.test[size_t(n)] = level * hiss[size_t(n)] + (m >= 0 ? x[size_t(m)] : 0.0f);
  }
  const MeasurementOutcome outcome = MeasureFiles(pair, DefaultMode, false, frameLength);
  EXPECT_NE(outcome.goResult, 0);
  size_t reliable = 0;
  int64_t lastWrongEnd = stepAt;
  for (const RecordedFrame& frame : outcome.frames) {
    const int64_t end = int64_t(frame.samplePosition), first = end - int64_t(frame.count);
    const bool isReliable = (frame.status & 0xFFFF) == DELAY_STATUS_RELIABLE;
    if (isReliable) ++reliable;
    if (isReliable && truth(first) != frame.delay && truth(end - 1) != frame.delay)
      lastWrongEnd = std::max(lastWrongEnd, end);
  }
  return {lastWrongEnd - stepAt, outcome.frames.empty() ? 0.0 : double(reliable) / double(outcome.frames.size())};
}

TEST(DelayCheckFiles, UnderNoiseAStepOfAFewSamplesIsCaughtWithinAFewFrames) {
  // Noise in the test, 20 dB under the speech, lowers every frame's
  // correlation and scatters it; a step of 3 samples lowers each frame less
  // than that scatter's tail, but every frame from the step on. The looks
  // come up to 4 s apart.
  const int rate = 16000;
  const std::vector<float> x = SpeechLike(size_t(rate) * 20, rate, 3);
  for (const int to : {400, 403}) {
    const StepOutcome outcome = MeasureStepUnderHiss(x, rate, 5, 20.0, int64_t(rate) * 10, 400, to, 512);
    EXPECT_LE(outcome.wrongPast, int64_t(rate) / 8) << "400 -> " << to;
    // The constant twin stays reliable.
    if (to == 400) {
      EXPECT_GT(outcome.reliable, 0.9);
    }
  }
}

TEST(DelayCheckFiles, UnderHissTwoLoudFramesAtChanceInARunDoubtAFarStep) {
  // Hiss 10 dB under the speech in the test: a quiet word's frames fall
  // toward chance at the right delay, so collapsed frames doubt the delay
  // only as a run of a tenth of a second. Past a step far beyond the
  // speech's lobe, frames whose level would let them correlate at 0.8,
  // their test at the pair's gain, correlate at chance: two of them in one
  // run doubt it (without that, frames stayed reliable at the old delay
  // 0.1-0.3 s past these steps). The constant twins stay reliable.
  struct Case {
    int rate, from, to;
    unsigned seed;
  } cases[] = {{44100, 1470, 1000, 11}, {44100, 1470, 700, 12}, {48000, 960, 480, 15}, {96000, 1920, 3000, 22}};
  for (const Case& c : cases) {
    const std::vector<float> x = SpeechLike(size_t(c.rate) * 16, c.rate, c.seed);
    const int64_t stepAt = int64_t(c.rate) * 8;
    EXPECT_LE(MeasureStepUnderHiss(x, c.rate, c.seed + 1, 10.0, stepAt, c.from, c.to, 1024).wrongPast,
              int64_t(c.rate) / 16)
        << c.rate << ": " << c.from << " -> " << c.to;
    EXPECT_GT(MeasureStepUnderHiss(x, c.rate, c.seed + 1, 10.0, stepAt, c.from, c.from, 1024).reliable, 0.9)
        << c.rate << ": " << c.from;
  }
}

TEST(DelayCheckFiles, AStepBeforeTheSearchsBlocksLeavesTheDelayFromThemOnReliable) {
  // With a range of a second the search's blocks are long and begin a
  // second or two in; the delay stepped before them, far or by a few
  // samples. The frames before the step wait; the delay found holds from
  // the search on, and so says the summary.
  const int rate = 32000;
  const uint32_t frameLength = 1024;
  const std::vector<float> x = SpeechLike(size_t(rate) * 20, rate, 9);
  struct Case {
    int before, after;
    double stepSeconds;  // in the test's count
  } cases[] = {{1000, 1400, 0.8}, {1000, 1003, 1.5}, {1200, 1195, 0.5}};
  for (const Case& c : cases) {
    const int64_t step = int64_t(c.stepSeconds * rate);
    FilePair pair;
    pair.rate = rate;
    pair.reference = x;
    pair.test.assign(x.size(), 0.0f);
    for (int64_t n = 0; n < int64_t(x.size()); ++n) {
      const int64_t m = n - (n < step ? c.before : c.after);
      if (m >= 0) pair.test[size_t(n)] = x[size_t(m)];
    }
    const MeasurementOutcome outcome =
        MeasureFiles(pair, [](SYSPARA& sys) { sys.delayPara.maxDelayFileMs = 1000; }, false, frameLength);
    ASSERT_NE(outcome.goResult, 0);
    EXPECT_FALSE(outcome.delayMoved) << c.before;
    size_t framesAfter = 0, reliableAfter = 0, wrong = 0;
    for (const RecordedFrame& frame : outcome.frames) {
      const int64_t end = int64_t(frame.samplePosition);
      const bool reliable = (frame.status & 0xFFFF) == DELAY_STATUS_RELIABLE;
      // The test samples the frame pairs at its delay, none before the
      // step; but the lead-in's first tenth of a second (and the half block
      // to its next watch) is vouched for before its blocks can lie off
      // for that long.
      const bool judged = end > int64_t((CDelayCheck::kLeadInOffSeconds + CDelayCheck::kLeadInSeconds / 2) * rate);
      if (reliable && judged && (frame.delay != c.after || end - int64_t(frame.count) < step)) ++wrong;
      if (end > 4 * int64_t(rate) && end <= int64_t(x.size()) - rate) {
        ++framesAfter;
        reliableAfter += reliable;
      }
    }
    EXPECT_EQ(wrong, 0u) << c.before;
    EXPECT_GT(double(reliableAfter), 0.9 * double(framesAfter)) << c.before;
  }
}

TEST(DelayCheckFiles, AStepInTheStretchAfterTheSearchIsAMoveFromTheSearchsDelayToTheSettledOne) {
  // Noise, the test 300 samples late, then 303 from 3.5 s (test count):
  // the search's blocks end before the step and find 300; the stretch
  // read after them, most of it past the step, settles the pick on 303;
  // the first look, over the search's own blocks, finds 300 again. The
  // delay moved from 300 to 303 within that stretch, not back.
  const int rate = 16000;
  const int64_t step = int64_t(3.5 * rate);
  const std::vector<float> x = IntegerNoise(size_t(rate) * 12, 5, 3000.0);
  FilePair pair;
  pair.rate = rate;
  pair.reference = x;
  pair.test.assign(x.size(), 0.0f);
  for (int64_t n = 0; n < int64_t(x.size()); ++n) {
    const int64_t m = n - (n < step ? 300 : 303);
    if (m >= 0) pair.test[size_t(n)] = x[size_t(m)];
  }
  const MeasurementOutcome outcome = MeasureFiles(
      pair, [](SYSPARA& sys) { sys.delayPara.maxDelayFileMs = 1000; }, false, 512);
  ASSERT_NE(outcome.goResult, 0);
  ASSERT_TRUE(outcome.delayMoved);
  EXPECT_FALSE(outcome.move.collapsed);
  EXPECT_EQ(outcome.move.fromDelay, 300);
  EXPECT_EQ(outcome.move.toDelay, 303);
  EXPECT_FALSE(outcome.move.beyond);
  // By the end of the stretch: after the step, and within the settle's span of it.
  EXPECT_GE(outcome.move.atSample, step - 300);
  EXPECT_LE(outcome.move.atSample, step + int64_t(kSettleSeconds * rate));
}

TEST(DelayCheckFiles, ATestDropoutIsUncertainAndTheDelayHoldsAgainOnceALookAfterItDoes) {
  // Packet loss silences the test for 0.3 s at an unchanged delay: the
  // frames there pair words with silence; a look after it finds the delay.
  const int rate = 16000, lag = 400;
  const uint32_t frameLength = 512;
  const std::vector<float> x = SpeechLike(size_t(rate) * 20, rate, 3);
  const int64_t lostFrom = int64_t(rate) * 10, lostTo = lostFrom + int64_t(rate) * 3 / 10;  // test's count
  FilePair pair;
  pair.rate = rate;
  pair.reference = x;
  pair.test.assign(x.size(), 0.0f);
  for (int64_t n = lag; n < int64_t(x.size()); ++n)
    if (n < lostFrom || n >= lostTo) pair.test[size_t(n)] = x[size_t(n - lag)];
  const MeasurementOutcome outcome = MeasureFiles(pair, DefaultMode, false, frameLength);
  ASSERT_NE(outcome.goResult, 0);
  EXPECT_FALSE(outcome.delayMoved);
  size_t reliableInLoss = 0, framesAfter = 0, reliableAfter = 0;
  for (const RecordedFrame& frame : outcome.frames) {
    const int64_t end = int64_t(frame.samplePosition), first = end - int64_t(frame.count);
    const bool reliable = (frame.status & 0xFFFF) == DELAY_STATUS_RELIABLE;
    EXPECT_TRUE(!reliable || frame.delay == lag);
    if (first >= lostFrom && end <= lostTo && reliable) ++reliableInLoss;
    if (first >= lostTo + 2 * rate && end <= int64_t(x.size()) - rate) {
      ++framesAfter;
      if (reliable) ++reliableAfter;
    }
  }
  EXPECT_EQ(reliableInLoss, 0u);
  EXPECT_GT(double(reliableAfter), 0.9 * double(framesAfter));
}


TEST(DelayCheckFiles, AFastDriftLeavesNoFrameReliableWhileItsConstantTwinStaysReliable) {
  // At 1000 ppm the delay moves 16 samples a second (200 ppm: 3.2): the
  // search's blocks span more than 3 samples of it, or the frames from the
  // start up to them are off by more than that. Their twin,
  // the same speech at a constant delay under a strong echo, must keep
  // every frame that both files hold reliable.
  const int rate = 16000;
  const uint32_t frameLength = 512;
  const std::vector<float> ref = SpeechLike(size_t(rate) * 8, rate, 11);
  struct Case {
    const char* what;
    double lag0, perSample;
    float echoGain;
    bool drifts;
  } cases[] = {
      {"drifting, test behind", 400.0, 1000e-6, 0.0f, true},
      {"drifting, test ahead", -400.0, -1000e-6, 0.0f, true},
      // Slower: the seconds right after the search still correlate near
      // the delay found, leaning toward where it goes, before they too lose it.
      {"drifting slower", 400.0, 200e-6, 0.0f, true},
      {"constant under an echo", 400.0, 0.0, 0.9f, false},
  };
  for (const Case& c : cases) {
    FilePair pair = DriftingPair(ref, c.lag0, c.perSample);
    if (c.echoGain != 0.0f) {
      // An echo 1 ms late, scaled back into range.
      std::vector<float> echoed(pair.test.size(), 0.0f);
      for (size_t n = 0; n < echoed.size(); ++n)
        echoed[n] = std::round((pair.test[n] + (n >= 16 ? c.echoGain * pair.test[n - 16] : 0.0f)) / (1.0f + c.echoGain));
      pair.test = echoed;
    }
    const MeasurementOutcome outcome = MeasureFiles(pair, DefaultMode, false, frameLength);
    ASSERT_NE(outcome.goResult, 0) << c.what;
    ASSERT_GT(outcome.frames.size(), 200u) << c.what;
    size_t reliable = 0, off = 0, bothHold = 0;
    for (size_t f = 0; f < outcome.frames.size(); ++f) {
      const RecordedFrame& frame = outcome.frames[f];
      const int lag = int(std::lround(c.lag0));
      if (ReliableWhereBothFilesHold(f, frameLength, lag, pair) == DELAY_STATUS_RELIABLE) ++bothHold;
      if ((frame.status & 0xFFFF) != DELAY_STATUS_RELIABLE) continue;
      ++reliable;
      const double middle = (double(f) + 0.5) * double(frameLength);
      if (std::fabs(double(frame.delay) - (c.lag0 + c.perSample * middle)) > (c.drifts ? 3.0 : 0.0)) ++off;
    }
    EXPECT_EQ(off, 0u) << c.what;
    EXPECT_EQ(outcome.delayMoved, c.drifts) << c.what;
    if (!c.drifts) {
      EXPECT_EQ(reliable, bothHold) << c.what;
      continue;
    }
    // Said of the seconds right after the search (which ends within the
    // file's first second): by the end of the half of them where the
    // correlation at the delay found had gone.
    EXPECT_EQ(outcome.move.fromDelay, outcome.frames[1].delay) << c.what;
    EXPECT_GT(outcome.move.atSample, int64_t(kSettleSeconds / 2.0 * rate)) << c.what;
    EXPECT_LE(outcome.move.atSample, int64_t((1.0 + kSettleSeconds) * rate)) << c.what;
    EXPECT_TRUE(outcome.move.collapsed) << c.what;
    EXPECT_LT(std::abs(outcome.move.correlation), 30) << c.what;
  }
}

TEST(DelayCheckFiles, AConstantDelayUnderAnEchoStaysReliableOnEveryFrameBothFilesHold) {
  // Under an echo a look's blocks lean toward it by the local pitch, some
  // of them a few samples, while the whole signal peaks at the delay.
  struct Case {
    int rate, lag, echo;
    float gain;
    uint32_t frame;
  } cases[] = {{16000, 400, 16, 0.9f, 512}, {48000, 1600, 48, 0.9f, 1024}, {48000, -900, 12, 0.8f, 1024},
               {44100, 1470, 44, 0.7f, 1024}};
  for (const Case& c : cases) {
    const std::vector<float> x = SpeechLike(size_t(c.rate) * 20, c.rate, 5);
    FilePair pair;
    pair.rate = c.rate;
    pair.reference = x;
    pair.test.assign(x.size(), 0.0f);
    for (size_t n = 0; n < x.size(); ++n) {
      const int64_t direct = int64_t(n) - c.lag, late = direct - c.echo;
      double v = 0.0;
      if (direct >= 0 && direct < int64_t(x.size())) v += x[size_t(direct)];
      if (late >= 0 && late < int64_t(x.size())) v += c.gain * x[size_t(late)];
      pair.test[n] = float(std::round(v / (1.0 + c.gain)));
    }
    const MeasurementOutcome outcome = MeasureFiles(pair, DefaultMode, false, c.frame);
    ASSERT_NE(outcome.goResult, 0);
    EXPECT_FALSE(outcome.delayMoved) << c.rate << " " << c.lag << " " << c.echo;
    size_t wrong = 0;
    for (size_t f = 0; f < outcome.frames.size(); ++f) {
      const int32_t expected = ReliableWhereBothFilesHold(f, c.frame, c.lag, int64_t(x.size()), int64_t(x.size()));
      if ((outcome.frames[f].status & 0xFFFF) != expected || outcome.frames[f].delay != c.lag) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << c.rate << " " << c.lag << " " << c.echo;
  }
}

}  // namespace

namespace {

// Voiced speech at 96 kHz, 3200 late, under a chord 5 dB below it in the
// test; 4 s in, the delay jumps by `jump`. How far past the jump the last
// frame reliable off the truth ends (0: none), and the share of the frames
// from the first second to the jump that are reliable.
struct JumpOutcome {
  int64_t wrongPast = 0;
  double reliableBefore = 0.0;
};
constexpr int kJumpRate = 96000;
JumpOutcome MeasureJumpUnderAChord(int jump, unsigned seed) {
  const int64_t jumpAt = 4 * int64_t(kJumpRate);
  const Truth truth = [&](int64_t n) { return n < jumpAt ? 3200 : 3200 + jump; };
  const std::vector<RecordedFrame> frames =
      MeasureTracked(SpeechUnderAChord(truth, kJumpRate, seed, 5.0), kDefaultMode, 1024, kMeasureMaxDelayMs);
  int64_t lastWrong = jumpAt;
  int before = 0, reliableBefore = 0;
  for (const RecordedFrame& frame : frames) {
    const int64_t first = FirstTestSample(frame), last = first + int64_t(frame.count) - 1;
    if (first >= kJumpRate && last < jumpAt) {
      ++before;
      reliableBefore += IsReliable(frame) ? 1 : 0;
    }
    if (IsReliable(frame) && truth(first) != frame.delay && truth(last) != frame.delay)
      lastWrong = std::max(lastWrong, last);
  }
  return {lastWrong - jumpAt, before > 0 ? double(reliableBefore) / before : 0.0};
}

}  // namespace

TEST(DelayCheckFiles, AJumpToALookAlikeUnderAChordIsDoubtedByTheFramesThemselves) {
  // The jump is a period or two of the voice, where a word still pairs
  // with itself at the delay left. Among the frames that collapse come
  // frames that pair it inverted, half a period off: they count toward
  // the run that doubts the delay (without that, frames stay reliable at
  // 3200 0.6-2.2 s past the jump). Before the jump the frames stay reliable.
  struct Case {
    int jump;
    unsigned seed;
  };
  for (const Case& c : {Case{640, 18}, Case{1300, 24}, Case{1100, 37}, Case{960, 27}}) {
    const JumpOutcome outcome = MeasureJumpUnderAChord(c.jump, c.seed);
    // What the run of a tenth of a second and the quiet frames it goes on
    // through take.
    EXPECT_LE(outcome.wrongPast, kJumpRate / 4) << "jump " << c.jump << ", seed " << c.seed;
    EXPECT_GE(outcome.reliableBefore, 0.95) << "jump " << c.jump << ", seed " << c.seed;
  }
}

TEST(DelayCheckFiles, UnderRumbleOnBothSidesAConstantDelayStaysReliable) {
  // Rumble (integrated noise) in both signals, independent: where speech
  // is quiet, a frame pairs the two rumbles, whose correlation over a frame
  // scatters far wider than 6 / sqrt(n), inverted as often as not, and far
  // beyond what the pair's gain lets a frame reach. Such frames have only
  // collapsed: as vanished ones, two of them doubted this constant delay
  // again and again (reliable on 235 and 353 of 515 frames on two of these).
  const int rate = 44100;
  for (const unsigned seed : {2u, 4u, 6u}) {
    const std::vector<float> x = SpeechLike(size_t(rate) * 12, rate, seed);
    double power = 0.0;
    for (float v : x) power += double(v) * v;
    power /= double(x.size());
    const auto rumble = [&](unsigned noiseSeed, double belowDb) {
      const std::vector<float> white = Noise(x.size(), noiseSeed, 1000.0f);
      std::vector<double> out(x.size(), 0.0);
      double outPower = 0.0;
      for (size_t n = 1; n < x.size(); ++n) {
        out[n] = 0.999 * out[n - 1] + white[n];
        outPower += out[n] * out[n];
      }
      const double gain = std::sqrt(power / (outPower / double(x.size()))) * std::pow(10.0, -belowDb / 20.0);
      for (double& v : out) v *= gain;
      return out;
    };
    const std::vector<double> testRumble = rumble(seed + 50, 0.0), refRumble = rumble(seed + 90, 20.0);
    const int delay = rate / 20;
    FilePair pair;
    pair.rate = rate;
    pair.reference.resize(x.size());
    pair.test.assign(x.size(), 0.0f);
    for (size_t n = 0; n < x.size(); ++n) {
      pair.reference[n] = float(std::round(x[n] + refRumble[n]));
      const double speech = n >= size_t(delay) ? -double(x[n - delay]) : 0.0;
      pair.test[n] = float(std::clamp(std::round(speech + testRumble[n]), -32768.0, 32767.0));
    }
    const MeasurementOutcome outcome = MeasureFiles(
        pair,
        [](SYSPARA& sys) {
          DefaultMode(sys);
          sys.levelPara.invertOnNegative = 1;
        },
        false, 1024);
    ASSERT_NE(outcome.goResult, 0);
    size_t reliable = 0, wrong = 0;
    for (const RecordedFrame& frame : outcome.frames) {
      if ((frame.status & 0xFFFF) != DELAY_STATUS_RELIABLE) continue;
      ++reliable;
      if (frame.delay != delay) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << seed;
    EXPECT_GT(double(reliable), 0.85 * double(outcome.frames.size())) << seed;
  }
}

TEST(DelayCheckFiles, FramesPairingAWordInvertedAfterAJumpHaveVanished) {
  // The same kind of pairs: where frames pair the word half a period off as
  // strongly inverted as a collapse is low, two of them in one run doubt
  // the delay. On these pairs frames stayed reliable at 3200 for 15-24
  // frames past the jump without that.
  struct Case {
    int jump;
    unsigned seed;
  };
  for (const Case& c : {Case{1300, 22}, Case{1100, 35}, Case{800, 23}, Case{640, 17}})
    EXPECT_LE(MeasureJumpUnderAChord(c.jump, c.seed).wrongPast, kJumpRate / 16)
        << "jump " << c.jump << ", seed " << c.seed;
}
