// Whole tracked measurements on file pairs whose truth is known: whatever
// path confirms a delay (the search, the re-check, the tracker), no frame is
// called reliable where the search would not call it so: beyond the asked
// range, on a signal that repeats within it, before the blocks that
// confirmed the delay, or after a pause in which the delay stepped. Each
// promise is also asked of a clear twin (the same signal without its hard
// part, or the stretches of it where the truth is plain): there most frames
// must be reliable, so that a rule which never says reliable keeps none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "frontend/chord_background.h"
#include "frontend/measurement_run.h"
#include "frontend/speech_like.h"
#include "frontend/tracked_truth.h"

namespace {

FilePair PairOf(const std::vector<float>& reference, const Truth& truth, double gain = 1.0) {
  return PairOfTruth(reference, truth, kMeasureRate, gain);
}

std::string WrongReliable(const std::vector<RecordedFrame>& frames, const Truth& truth, int tolerance = 0) {
  return ReliableOffTruth(frames, truth, 0, tolerance);
}

int ReliableCount(const std::vector<RecordedFrame>& frames) {
  int count = 0;
  for (const RecordedFrame& frame : frames) count += IsReliable(frame) ? 1 : 0;
  return count;
}

// Test samples [from, to) where the truth is plain, and the share of the
// frames wholly inside them that each mode must call reliable there: what
// it reached when the floor was set, less about 0.1 (half, where that is
// small). The tracker alone never searches again, so past a step beyond
// its reach its floor is 0; the re-check alone does not follow a drift of
// a sample a frame.
struct Twin {
  const char* what;
  int64_t from = 0;
  int64_t to = std::numeric_limits<int64_t>::max();
  double floors[3] = {};  // by mode, as in kTrackedModes
};

double ReliableShare(const std::vector<RecordedFrame>& frames, const Twin& twin) {
  int inside = 0, reliable = 0;
  for (const RecordedFrame& frame : frames) {
    const int64_t first = FirstTestSample(frame);
    if (first < twin.from || first + int64_t(frame.count) > twin.to) continue;
    ++inside;
    reliable += IsReliable(frame) ? 1 : 0;
  }
  return inside == 0 ? 0.0 : double(reliable) / double(inside);
}

void ExpectShare(const std::vector<RecordedFrame>& frames, size_t mode, const Twin& twin, const std::string& where) {
  EXPECT_GE(ReliableShare(frames, twin), twin.floors[mode]) << kTrackedModes[mode].name << ", " << twin.what << where;
}

std::vector<RecordedFrame> Measure(const FilePair& pair, const TrackingMode& mode, int maxDelayMs = kMeasureMaxDelayMs,
                                   uint32_t frameLength = kMeasureFrame) {
  std::vector<RecordedFrame> frames = MeasureTracked(pair, mode, frameLength, maxDelayMs);
  EXPECT_GT(frames.size(), 100u) << mode.name;
  // The truth is judged at the samples a frame says it holds: it must hold them.
  for (size_t f = 0; f < frames.size(); ++f) {
    const ::testing::AssertionResult holds = HoldsTheFilesAtItsPlace(frames[f], pair);
    if (!holds) {
      ADD_FAILURE() << mode.name << ", frame " << f << ": " << holds.message();
      break;
    }
  }
  return frames;
}

constexpr size_t kModes = std::size(kTrackedModes);
constexpr int64_t kToEnd = std::numeric_limits<int64_t>::max();

TEST(TrackedPromises, NoPathConfirmsADelayBeyondTheAskedRange) {
  // 1000 samples late with a range of 20 ms (960 samples at 48 kHz); the
  // twin lies 900 late, within it.
  const std::vector<float> speech = SpeechLike(6 * kMeasureRate, kMeasureRate, 3);
  const FilePair pair = PairOf(speech, [](int64_t) { return 1000; });
  const FilePair twin = PairOf(speech, [](int64_t) { return 900; });
  const Twin within{"900 late", 0, kToEnd, {0.9, 0.9, 0.9}};
  for (size_t m = 0; m < kModes; ++m) {
    EXPECT_EQ(ReliableCount(Measure(pair, kTrackedModes[m], 20)), 0) << kTrackedModes[m].name;
    ExpectShare(Measure(twin, kTrackedModes[m], 20), m, within, "");
  }
}

TEST(TrackedPromises, ASignalThatRepeatsWithinTheRangeStaysOpen) {
  // A 0.2 s stretch of speech looped, independent noise 40 and 30 dB down,
  // the test 7000 late at 0.7 gain: 7000 and 7000 - 9600 correlate alike.
  // The twin is 5 s of speech that never repeats, under the same noise.
  const std::vector<float> stretch = SpeechLike(kMeasureRate / 5, kMeasureRate, 11);
  std::vector<float> loop;
  for (int k = 0; k < 25; ++k) loop.insert(loop.end(), stretch.begin(), stretch.end());
  const unsigned draw = 21;
  const auto noisyPair = [&](const std::vector<float>& reference) {
    FilePair pair = PairOf(
        reference, [](int64_t) { return 7000; }, 0.7);
    const std::vector<float> refNoise = IntegerNoise(reference.size(), draw, 40.0);
    const std::vector<float> testNoise = IntegerNoise(reference.size(), draw + 1, 130.0);
    for (size_t n = 0; n < reference.size(); ++n) {
      pair.reference[n] += refNoise[n];
      pair.test[n] += testNoise[n];
    }
    return pair;
  };
  const FilePair pair = noisyPair(loop);
  const FilePair twin = noisyPair(SpeechLike(loop.size(), kMeasureRate, 11));
  const Twin unrepeated{"speech that does not repeat", 0, kToEnd, {0.65, 0.65, 0.65}};
  for (size_t m = 0; m < kModes; ++m) {
    EXPECT_EQ(ReliableCount(Measure(pair, kTrackedModes[m])), 0) << kTrackedModes[m].name << ", noise draw " << draw;
    ExpectShare(Measure(twin, kTrackedModes[m]), m, unrepeated, "");
  }
}

TEST(TrackedPromises, AConfirmationVouchesOnlyForFramesFromItsBlocksOn) {
  // 200 late for the first 0.5 s, then 1200: the search over the start
  // confirms 1200 from blocks after the step, and the re-check or the
  // tracker confirms it again from blocks of its own.
  const Truth truth = [](int64_t n) { return n < kMeasureRate / 2 ? 200 : 1200; };
  const FilePair pair = PairOf(SpeechLike(6 * kMeasureRate, kMeasureRate, 5), truth);
  const Twin afterTheStep{"a second past the step", 3 * kMeasureRate / 2, kToEnd, {0.9, 0.9, 0.9}};
  for (size_t m = 0; m < kModes; ++m) {
    const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
    EXPECT_EQ(WrongReliable(frames, truth), "") << kTrackedModes[m].name;
    ExpectShare(frames, m, afterTheStep, "");
  }
}

TEST(TrackedPromises, AStepInsideAPauseWaitsForBlocksAfterIt) {
  // 4 s of speech, 1.5 s of digital silence or hiss 80 dB down, 4 s of
  // speech; the delay steps from 320 to 1920 in the middle of the pause.
  const int64_t pauseFrom = 4 * kMeasureRate;
  const int64_t pauseLength = 3 * kMeasureRate / 2;
  const Truth truth = [=](int64_t n) { return n < pauseFrom + pauseLength / 2 ? 320 : 1920; };
  const Twin plain[] = {
      {"the speech before the pause", kMeasureRate, pauseFrom, {0.9, 0.9, 0.9}},
      {"the speech from a second after it", pauseFrom + pauseLength + kMeasureRate, kToEnd, {0.9, 0.9, 0.0}}};
  for (const double hiss : {0.0, 1.0}) {
    std::vector<float> reference = SpeechLike(8 * kMeasureRate, kMeasureRate, 9);
    const std::vector<float> quiet = IntegerNoise(size_t(pauseLength), 31, hiss);
    reference.insert(reference.begin() + pauseFrom, quiet.begin(), quiet.end());
    const FilePair pair = PairOf(reference, truth);
    for (size_t m = 0; m < kModes; ++m) {
      const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
      const std::string where = ", hiss " + std::to_string(int(hiss));
      EXPECT_EQ(WrongReliable(frames, truth), "") << kTrackedModes[m].name << where;
      for (const Twin& twin : plain) ExpectShare(frames, m, twin, where);
    }
  }
}

TEST(TrackedPromises, ASmallStepIsNeitherHiddenByTheBroadPeakNorReadAsADrift) {
  // 1440 late, then 1448 from 3 s: the newest block's peak moves 8 samples
  // while the old delay still correlates well; the constant delays either
  // side are exact.
  const int64_t step = 3 * kMeasureRate;
  const Truth truth = [=](int64_t n) { return n < step ? 1440 : 1448; };
  const FilePair pair = PairOf(SpeechLike(7 * kMeasureRate, kMeasureRate, 13), truth);
  const Twin plain[] = {{"the second before the step", 2 * kMeasureRate, step, {0.9, 0.9, 0.9}},
                        {"from a second after the step", step + kMeasureRate, kToEnd, {0.9, 0.9, 0.9}}};
  for (size_t m = 0; m < kModes; ++m) {
    const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
    EXPECT_EQ(WrongReliable(frames, truth), "") << kTrackedModes[m].name;
    for (const Twin& twin : plain) ExpectShare(frames, m, twin, "");
  }
}

// Speech-like material at 48 kHz, the test 1600 samples late with an
// echo of `gain` `echo` samples after the direct path, scaled back to its
// level and rounded.
constexpr int64_t kEchoedDelay = 1600;
FilePair SpeechUnderAnEcho(unsigned seed, double gain, int64_t echo) {
  FilePair pair;
  pair.reference = SpeechLike(10 * kMeasureRate, kMeasureRate, seed);
  pair.test.assign(pair.reference.size(), 0.0f);
  for (size_t n = size_t(kEchoedDelay); n < pair.test.size(); ++n) {
    const double late = n >= size_t(kEchoedDelay + echo) ? pair.reference[n - size_t(kEchoedDelay + echo)] : 0.0;
    pair.test[n] = float(std::round((pair.reference[n - size_t(kEchoedDelay)] + gain * late) / (1.0 + gain)));
  }
  return pair;
}

TEST(TrackedPromises, UnderAnEchoTheReliableFramesCarryExactlyTheDelay) {
  // 1600 late with an echo of gain g 1 ms (48 samples) after the direct
  // path: the peak's lobe is broad and lopsided, and on a stretch of the
  // signal the re-check's peak lies a sample or three off, the tracker
  // stepping after it. The delay placed stays where the blocks put it,
  // and where the re-check cannot resolve it, the sparse check at the
  // delay the search placed still vouches for it. Seed 36, gain 0.5: a
  // re-check's blocks leaning 3 samples off the search's placement, spread
  // 2 samples themselves, measured no drift (2 frames reliable at 1598 when
  // a move of more than 2 samples counted as one, whatever the spread).
  // Seed 76, gain 0.9: the frames are handed out from the start after the
  // search read ahead, and a re-check over blocks before the search's
  // placed 1597; counted over the frames since the search, that was a
  // drift (5 frames reliable at 1597 with the tracker).
  // Seeds 42 and 67, an echo of 0.9 a third of a millisecond on (16
  // samples): a confirmation 7 samples off the search's placement, within
  // a close echo's lean, waits for a probe of the settled delay, and one
  // block's fit weighed the echo a little above the direct path: the probe
  // said no path was left there, and 3-6 frames were reliable at 1607. On
  // seed 41 one probe's fit gave the direct path a third of the weight of
  // a path 13 samples on, and 3 frames were reliable at 1608. A probe now
  // finds the delay gone only where the fit leaves next to nothing there,
  // as a path that moved does.
  // The floors: what each mode reached when they were set, less about 0.1
  // (half, where that is small).
  struct Case {
    unsigned seed;
    double gain;
    int64_t echo;
    double floors[kModes];
  };
  for (const Case c : {Case{31, 0.9, 48, {0.32, 0.12, 0.12}}, Case{32, 0.5, 48, {0.86, 0.66, 0.66}},
                       Case{32, 0.9, 48, {0.18, 0.03, 0.0}}, Case{33, 0.9, 48, {0.32, 0.15, 0.15}},
                       Case{34, 0.5, 48, {0.86, 0.56, 0.6}}, Case{36, 0.5, 48, {0.85, 0.7, 0.7}},
                       Case{76, 0.9, 48, {0.52, 0.34, 0.22}}, Case{42, 0.9, 16, {0.3, 0.36, 0.43}},
                       Case{67, 0.9, 16, {0.24, 0.3, 0.37}}, Case{41, 0.9, 16, {0.18, 0.26, 0.22}}}) {
    const FilePair pair = SpeechUnderAnEcho(c.seed, c.gain, c.echo);
    const Truth truth = [](int64_t) { return int(kEchoedDelay); };
    const Twin whole{"the echo", 0, kToEnd, {c.floors[0], c.floors[1], c.floors[2]}};
    const std::string where = ", seed " + std::to_string(c.seed) + ", gain " + std::to_string(c.gain) + ", echo " +
                              std::to_string(c.echo);
    for (size_t m = 0; m < kModes; ++m) {
      const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
      EXPECT_EQ(WrongReliable(frames, truth), "") << kTrackedModes[m].name << where;
      ExpectShare(frames, m, whole, where);
    }
  }
}

TEST(TrackedPromises, ASearchDelayTheStretchAfterItFoundGoneWaitsForAReCheck) {
  // 1600 late with an echo of 0.9 at 48 samples, seed 68: the search's
  // blocks top midway between the paths, at 1624, and the 5 s after them
  // correlate there below a collapse. The search's confirmation vouched
  // for frames 30-38 at 1624 with the tracker all the same. It now waits
  // for a re-check to agree, as one the re-check sent back to does. (A
  // re-check's short blocks do agree at 1624 from frame 39 on: frames
  // 39-40 are still reliable there, a case the README names among the
  // close echoes.)
  const FilePair pair = SpeechUnderAnEcho(68, 0.9, 48);
  const Truth truth = [](int64_t) { return int(kEchoedDelay); };
  for (size_t m = 1; m < kModes; ++m) {
    const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
    ASSERT_GT(frames.size(), 39u);
    const std::vector<RecordedFrame> beforeTheReCheck(frames.begin(), frames.begin() + 39);
    EXPECT_EQ(WrongReliable(beforeTheReCheck, truth), "") << kTrackedModes[m].name;
  }
}

// The test falls behind the reference by `ppm` from 300 samples late.
FilePair DriftingPair(int rate, double ppm, unsigned seed, Truth* truth) {
  const double perSample = ppm * 1e-6;
  return PairAlong(
      SpeechLike(size_t(8 * rate), rate, seed), rate, [=](int64_t n) { return 300.0 + perSample * double(n); }, truth);
}

TEST(TrackedPromises, UnderADriftEveryReliableFrameIsWithinThreeSamples) {
  // At 1000 ppm the delay moves a sample a frame: the re-check's peak of
  // the mean of its blocks places it only a few samples either way (at
  // 96 kHz the peak of this low-pass signal is broad), and a run of its
  // confirmations must not carry the delay off the drift's line. The
  // tracker keeps up with a drift of a sample or so a frame by steps the
  // newest block's broad peak only just favours. Seed 20 without the
  // tracker: a search the re-check sent back to averages the drifting delay
  // into a look-alike a pitch period off, which the re-check's first block
  // or two at that delay agree with. At 1000 ppm and 48 kHz the two frames
  // once reliable rested on blocks whose own peaks lay 4 from the delay
  // confirmed: right by chance, not resolved to the 3 asked.
  struct Case {
    int rate;
    double ppm;
    unsigned seed;
    double floors[kModes];  // the reliable share, at least
  };
  // The tracker's floor at 500 ppm and both modes' at 96 kHz, seed 28,
  // leave out frames a re-check would vouch for over blocks fed at delays
  // on no drift's line: the mean of such blocks places no delay.
  for (const Case c : {Case{48000, 500.0, 17, {0.0, 0.28, 0.2}}, Case{48000, 1000.0, 17, {0.0, 0.015, 0.015}},
                       Case{96000, 1000.0, 18, {0.0, 0.28, 0.44}}, Case{96000, 1000.0, 20, {0.0, 0.18, 0.5}},
                       Case{96000, 1000.0, 28, {0.0, 0.23, 0.6}}}) {
    Truth truth;
    const FilePair pair = DriftingPair(c.rate, c.ppm, c.seed, &truth);
    const Twin whole{"the drift", 0, kToEnd, {c.floors[0], c.floors[1], c.floors[2]}};
    for (size_t m = 0; m < kModes; ++m) {
      const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
      const std::string where =
          ", " + std::to_string(int(c.ppm)) + " ppm at " + std::to_string(c.rate) + ", seed " + std::to_string(c.seed);
      EXPECT_EQ(WrongReliable(frames, truth, 3), "") << kTrackedModes[m].name << where;
      ExpectShare(frames, m, whole, where);
    }
  }
}

TEST(TrackedPromises, ADriftThatStopsOrTurnsInAPauseIsNotPredictedOn) {
  // 1000 ppm for 4 s of speech, then 1.5 s of silence; at its start the
  // drift stops, or turns the other way. Frames carried through the pause
  // by the drift measured, and those after it, hold within 3 of the truth.
  // The floors: what the modes reach after the pause, less about 0.1 (before
  // it, the confirmations of the drift move no further than their own
  // spread for most of the 3 s; 0.007 of those frames are reliable).
  const int64_t pauseFrom = 4 * kMeasureRate;
  std::vector<float> reference = SpeechLike(8 * kMeasureRate, kMeasureRate, 19);
  reference.insert(reference.begin() + pauseFrom, size_t(3 * kMeasureRate / 2), 0.0f);
  const int64_t resumes = pauseFrom + 3 * kMeasureRate / 2;
  for (const double after : {0.0, -1e-3}) {
    const Twin past = after == 0.0 ? Twin{"after the pause", resumes, kToEnd, {0.67, 0.77, 0.77}}
                                   : Twin{"after the pause", resumes, kToEnd, {0.0, 0.44, 0.42}};
    Truth truth;
    const FilePair pair = PairAlong(
        reference, kMeasureRate,
        [=](int64_t n) {
          const double until = 300.0 + 1e-3 * double(std::min(n, pauseFrom));
          return until + after * double(std::max<int64_t>(n - pauseFrom, 0));
        },
        &truth);
    const std::string where = ", then " + std::to_string(int(after * 1e6)) + " ppm";
    for (size_t m = 0; m < kModes; ++m) {
      const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
      EXPECT_EQ(WrongReliable(frames, truth, 3), "") << kTrackedModes[m].name << where;
      ExpectShare(frames, m, past, where);
    }
  }
}

TEST(TrackedPromises, AfterAStepDownNoFrameIsReliableAtTheDelayLeft) {
  // 120 ms late, then 50 ms from 3 s (5760 -> 2400 at 48 kHz).
  const int64_t step = 3 * kMeasureRate;
  const Truth truth = [=](int64_t n) { return n < step ? 5760 : 2400; };
  const FilePair pair = PairOf(SpeechLike(8 * kMeasureRate, kMeasureRate, 23), truth);
  const Twin plain[] = {{"before the step", kMeasureRate, step, {0.9, 0.9, 0.9}},
                        {"from a second after the step", step + kMeasureRate, kToEnd, {0.9, 0.9, 0.0}}};
  for (size_t m = 0; m < kModes; ++m) {
    const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
    EXPECT_EQ(WrongReliable(frames, truth), "") << kTrackedModes[m].name;
    for (const Twin& twin : plain) ExpectShare(frames, m, twin, "");
  }
}

TEST(TrackedPromises, AStepInAGapBetweenWordsIsNotHiddenByTheQuietReference) {
  // 150 ms of silence in the reference (shorter than a pause); the delay
  // steps from 5760 to 600 while the delay left pairs the test with the
  // gap. Once the test holds speech again, the gap it is paired with at
  // the old delay is too quiet to re-check, but the loud test says the
  // delay moved.
  const int64_t gapFrom = 3 * kMeasureRate;
  const int64_t gapLength = 7200;
  std::vector<float> reference = SpeechLike(7 * kMeasureRate, kMeasureRate, 37);
  std::fill(reference.begin() + gapFrom, reference.begin() + gapFrom + gapLength, 0.0f);
  const int64_t step = gapFrom + 1000 + 5760;
  const Truth truth = [=](int64_t n) { return n < step ? 5760 : 600; };
  const FilePair pair = PairOf(reference, truth);
  const Twin plain[] = {{"before the gap", kMeasureRate, gapFrom, {0.9, 0.9, 0.9}},
                        {"from a second after the step", step + kMeasureRate, kToEnd, {0.9, 0.9, 0.0}}};
  for (size_t m = 0; m < kModes; ++m) {
    const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
    EXPECT_EQ(WrongReliable(frames, truth), "") << kTrackedModes[m].name;
    for (const Twin& twin : plain) ExpectShare(frames, m, twin, "");
  }
}

// Speech-like pairs with white noise in the test and one step of up to 600
// samples 3-6 s in, drawn from `seed` in this order: 16 kHz at 20 and 6 dB
// SNR, then 48 kHz at 20 and 6 dB. The pair `at` of these (0-3) and its truth.
FilePair NoisyStepPair(unsigned seed, int at, Truth* truth) {
  std::mt19937 draw(seed * 7u + 1u);
  FilePair pair;
  int k = 0;
  for (int rate : {16000, 48000})
    for (double snr : {20.0, 6.0}) {
      const int d1 = int(draw() % 2000) + 100;
      const int jump = int(draw() % 1200) - 600;
      const int d2 = std::max(50, d1 + (std::abs(jump) < 8 ? 40 : jump));
      const int64_t stepAt = int64_t(rate) * (3 + int64_t(draw() % 4));
      *truth = [=](int64_t n) { return n < stepAt ? d1 : d2; };
      const std::vector<float> speech = SpeechLike(10 * size_t(rate), rate, seed);
      pair = PairOfTruth(speech, *truth, rate);
      std::normal_distribution<double> noise(0.0, Rms(speech) * std::pow(10.0, -snr / 20.0));
      for (float& v : pair.test) v = float(std::clamp(std::round(v + noise(draw)), -32768.0, 32767.0));
      if (k++ == at) return pair;
    }
  return pair;
}

TEST(TrackedPromises, AJumpBackToTheDelayLeftWaitsForTheBlocksToAgreeAgain) {
  // 48 kHz, 2003 -> 1656 at 3 s, noise 20 dB under. Past the step the
  // tracker wanders (2146, 1982 ... 1963, 2014) and jumps back to 2003,
  // where a re-check confirmed the delay 0.6 s before: that confirmation
  // vouched for the frame it landed on, whose own samples pair there with
  // a look-alike (frame 261 reliable at 2003). A frame the tracker jumped
  // to waits for one more agreeing frame. The floors: what the modes
  // reach, less about 0.1.
  Truth truth;
  const FilePair pair = NoisyStepPair(131, 2, &truth);
  const Twin whole{"the pair", 0, kToEnd, {0.69, 0.63, 0.65}};
  for (size_t m = 0; m < kModes; ++m) {
    const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
    EXPECT_EQ(WrongReliable(frames, truth), "") << kTrackedModes[m].name;
    ExpectShare(frames, m, whole, "");
  }
}

TEST(TrackedPromises, ReCheckedWithoutTheTrackerNoFrameAfterAStepIsReliableAtTheDelayLeft) {
  // 16 kHz, the delay stepping every 2 s by 400-1200 samples, at frame
  // lengths from the shortest the library takes: the re-check's newest
  // block, longer than a short frame, holds a step only in part for a
  // few frames while the frames' own samples lie past it.
  constexpr int kRate = 16000;
  static constexpr int kSteps[] = {800, 1600, 400, 1200, 2000, 600, 1400, 1000};
  const Truth truth = [](int64_t n) { return kSteps[std::min<int64_t>(n / (2 * kRate), 7)]; };
  FilePair pair = PairOf(SpeechLike(16 * kRate, kRate, 41), truth);
  pair.rate = kRate;
  // A clear pair between its steps: most of its frames are reliable.
  struct Case {
    uint32_t frameLength;
    double floor;
  };
  for (const Case c : {Case{100, 0.45}, Case{128, 0.55}, Case{512, 0.45}}) {
    SCOPED_TRACE(c.frameLength);
    const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[0], kMeasureMaxDelayMs, c.frameLength);
    EXPECT_EQ(WrongReliable(frames, truth), "");
    ExpectShare(frames, 0, Twin{"the whole pair", 0, kToEnd, {c.floor}}, "");
  }
}

}  // namespace

namespace {

// A room's tail: reflections 5-80 ms after the direct sound, their
// energy falling by 60 dB over 0.4 s, together half as loud as it.
std::vector<float> Reverberant(const std::vector<float>& dry, int rate) {
  std::mt19937 generator(7);
  std::uniform_int_distribution<int> lagOf(rate / 200, rate * 2 / 25);
  std::normal_distribution<double> sign(0.0, 1.0);
  std::vector<std::pair<int, double>> reflections;
  double energy = 0.0;
  for (int k = 0; k < 60; ++k) {
    const int lag = lagOf(generator);
    const double gain = sign(generator) * std::pow(10.0, -3.0 * lag / (0.4 * rate));
    reflections.emplace_back(lag, gain);
    energy += gain * gain;
  }
  std::vector<float> wet(dry.size());
  for (size_t n = 0; n < dry.size(); ++n) {
    double v = dry[n];
    for (const auto& [lag, gain] : reflections)
      if (n >= size_t(lag)) v += gain / std::sqrt(2.0 * energy) * dry[n - lag];
    wet[n] = float(std::clamp(std::round(v / 2.0), -32768.0, 32767.0));
  }
  return wet;
}

}  // namespace

TEST(TrackedPromises, NoiseOrARoomInTheTestAloneLeavesTheDelayReliable) {
  // Speech 600 late, in the test under a steady chord as loud as it, or
  // with a room's tail half as loud as the direct sound: noise to the
  // correlation that keeps a short block of quiet speech far below a
  // strong peak at the right delay, and lets it peak by chance elsewhere
  // (a reflection, a note). The search places the delay exactly; the
  // re-check's short blocks must not refuse it for being what the noise
  // lets them be, nor the tracker follow a chance peak. One delay
  // throughout: the default mode is reliable on nearly every frame.
  const Truth truth = [](int64_t) { return 600; };
  const std::vector<float> speech = SpeechLike(8 * kMeasureRate, kMeasureRate, 17);
  const FilePair clean = PairOf(speech, truth);
  FilePair chord = clean;
  const std::vector<float> notes = SteadyChord(speech.size(), kMeasureRate, Rms(speech));
  for (size_t n = 0; n < chord.test.size(); ++n)
    chord.test[n] = std::clamp(chord.test[n] + notes[n], -32768.0f, 32767.0f);
  FilePair room = clean;
  room.test = Reverberant(clean.test, kMeasureRate);
  struct Case {
    const char* what;
    const FilePair* pair;
    Twin plain;
  };
  // Past the search's first second; the floors as in Twin, by mode. They
  // lie close to what the modes reach (0.69, 0.69, 0.69 under the chord;
  // 0.74, 0.70, 0.67 in the room, whose tails over the gaps between words
  // are never reliable): where a short block's rival peak lies a
  // pitch period away, at a lag where the reference looks as much like
  // itself as the rival correlates, it is the noise's pick and the mean of
  // the blocks has the say; taking it as a step keeps them under 0.47,
  // 0.39, 0.21 and 0.54, 0.50, 0.48. Where the frame's own samples
  // correlate at the delay clearly above where the newest block peaked,
  // that rival says nothing of a step before the frame. With the tracker,
  // a jump to a chance peak hundreds of samples off, while the frame's own
  // samples still pair at the delay the search placed, leaves the frames
  // at a delay the witness cannot vouch for (0.56 and 0.29 under the chord
  // without the hold). The witness's care just past a step
  // (AJumpToALookAlikeUnderAChord...) costs about 0.04 under the chord.
  const Case cases[] = {{"a chord", &chord, {"past the first second", kMeasureRate, kToEnd, {0.67, 0.67, 0.67}}},
                        {"a room", &room, {"past the first second", kMeasureRate, kToEnd, {0.725, 0.69, 0.655}}}};
  for (const Case& c : cases) {
    for (size_t m = 0; m < kModes; ++m) {
      const std::vector<RecordedFrame> frames = Measure(*c.pair, kTrackedModes[m]);
      EXPECT_EQ(WrongReliable(frames, truth), "") << kTrackedModes[m].name << ", " << c.what;
      ExpectShare(frames, m, c.plain, std::string(", ") + c.what);
    }
  }
}

TEST(TrackedPromises, UnderACloseEchoASearchTheReCheckSentBackToKeepsTheSettledDelay) {
  // 500 late at 16 kHz with an echo of 0.9 12 samples after the direct
  // path. The first search reads ahead and settles its pick at 500; a
  // search the re-check sends back to cannot, and its blocks' lobe leans a
  // sample off, which the re-check's blocks, just as leaned, then confirm
  // as placed exactly (3 frames reliable at 499). While the sparse check at
  // 500 holds, such a pick is 500, and while it vouches for the frames
  // there the tracker takes no step along the echo's lobe, whatever the
  // re-check confirmed or doubted since (without that, 0.46 and 0.42 with
  // the tracker). The floors: what the modes reach (0.37, 0.57, 0.57),
  // less about 0.05-0.1.
  constexpr int kRate = 16000;
  constexpr size_t kDelay = 500, kEcho = 12;
  const Truth truth = [](int64_t) { return int(kDelay); };
  FilePair pair;
  pair.rate = kRate;
  pair.reference = SpeechLike(30 * kRate, kRate, 26);
  pair.test.assign(pair.reference.size(), 0.0f);
  for (size_t n = kDelay; n < pair.test.size(); ++n) {
    const double late = n >= kDelay + kEcho ? pair.reference[n - kDelay - kEcho] : 0.0;
    pair.test[n] = float(std::round(0.6 * (pair.reference[n - kDelay] + 0.9 * late)));
  }
  const Twin whole{"past the first second", kRate, kToEnd, {0.33, 0.5, 0.5}};
  for (size_t m = 0; m < kModes; ++m) {
    const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m], 1000);
    EXPECT_EQ(WrongReliable(frames, truth), "") << kTrackedModes[m].name;
    ExpectShare(frames, m, whole, "");
  }
}

TEST(TrackedPromises, UnderAChordAtAHighRateTheTrackerComesBackToTheDelayTheSearchPlaced) {
  // Speech at 96 kHz 3200 late, in the test over a chord 5 dB below it.
  // A short block's chance peak hundreds of samples off takes the tracker
  // there now and then; the jump back lands where one block peaks, a
  // sample off the delay, while the mean of the re-check's blocks confirms
  // the delay the search placed exactly. The delay goes back there: left
  // a sample off, the frames would say uncertain until the next search
  // (0.34 and 0.40 of them reliable with the tracker).
  constexpr int kRate = 96000;
  const Truth truth = [](int64_t) { return 3200; };
  const std::vector<float> speech = SpeechLike(12 * kRate, kRate, 18);
  FilePair pair = PairOfTruth(speech, truth, kRate);
  const std::vector<float> notes = SteadyChord(speech.size(), kRate, Rms(speech) * std::pow(10.0, -5.0 / 20.0));
  for (size_t n = 0; n < pair.test.size(); ++n) pair.test[n] = std::clamp(pair.test[n] + notes[n], -32768.0f, 32767.0f);
  const Twin whole{"past the first second", kRate, kToEnd, {0.55, 0.5, 0.55}};
  for (size_t m = 0; m < kModes; ++m) {
    const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
    EXPECT_EQ(WrongReliable(frames, truth), "") << kTrackedModes[m].name;
    ExpectShare(frames, m, whole, "");
  }
}

TEST(TrackedPromises, UnderAChordAtAHighRateAJumpBackLandsOnTheSettledDelay) {
  // Voiced speech at 96 kHz, 3200 late throughout, under a steady chord 5 dB
  // below it in the test. Jumps back from chance peaks would land where one
  // block peaks, a sample off, and the frames there say uncertain until a
  // re-check's mean confirms 3200 exactly: 69-76 frames a sample or three
  // off on these signals. While the sparse check at 3200 stands, a jump
  // landing that near lands on it.
  constexpr int kRate = 96000;
  const Truth truth = [](int64_t) { return 3200; };
  for (const unsigned seed : {18u, 21u}) {
    const FilePair pair = SpeechUnderAChord(truth, kRate, seed, 5.0);
    for (size_t m = 0; m < kModes; ++m) {
      const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
      EXPECT_EQ(WrongReliable(frames, truth), "") << kTrackedModes[m].name << ", seed " << seed;
      const auto beside = std::count_if(frames.begin(), frames.end(), [](const RecordedFrame& frame) {
        const int off = std::abs(frame.delay - 3200);
        return off >= 1 && off <= 3;
      });
      EXPECT_EQ(beside, 0) << kTrackedModes[m].name << ", seed " << seed;
      ExpectShare(frames, m, Twin{"past the first second", kRate, kToEnd, {0.65, 0.6, 0.6}}, "");
    }
  }
}

TEST(TrackedPromises, UnderAChordAStepLeavesNoFrameReliableAtTheDelayLeft) {
  // Speech under a chord as loud as it, the delay stepping 600 -> 1400 at
  // 4 s: the chord lends the newest block rival peaks, and a block that
  // still correlates at the delay clear of chance keeps vouching; one
  // past the step correlates there only by chance.
  const int64_t step = 4 * kMeasureRate;
  const Truth truth = [=](int64_t n) { return n < step ? 600 : 1400; };
  const std::vector<float> speech = SpeechLike(8 * kMeasureRate, kMeasureRate, 17);
  FilePair pair = PairOf(speech, truth);
  const std::vector<float> notes = SteadyChord(speech.size(), kMeasureRate, Rms(speech));
  for (size_t n = 0; n < pair.test.size(); ++n) pair.test[n] = std::clamp(pair.test[n] + notes[n], -32768.0f, 32767.0f);
  // Before the step the chord costs many frames but not all; past it only
  // the re-check alone, which searches again, finds the new delay.
  const Twin plain[] = {{"before the step", kMeasureRate, step, {0.36, 0.2, 0.31}},
                        {"from a second after the step", step + kMeasureRate, kToEnd, {0.31, 0.0, 0.0}}};
  for (size_t m = 0; m < kModes; ++m) {
    const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
    EXPECT_EQ(WrongReliable(frames, truth), "") << kTrackedModes[m].name;
    for (const Twin& twin : plain) ExpectShare(frames, m, twin, "");
  }
}

TEST(TrackedPromises, AJumpToALookAlikeUnderAChordLeavesNoFrameReliableAtTheDelayLeft) {
  // Voiced speech at 96 kHz, 3200 late, under a steady chord 5 dB below it
  // in the test; 4 s in, the delay jumps by a few pitch periods, where the
  // frame's own samples still correlate at the delay left nearly as well as
  // at the new one. Short blocks under the chord peak by chance between
  // the blocks that find the new delay. A frame whose newest block
  // disagrees at all pairs at the delay clearly or is not vouched for, and
  // after the blocks said the delay moved, one frame's agreement does not
  // restore the witness, nor does it where the tracker comes back to the
  // delay left from elsewhere (jump 640, seed 24: wandering past the step,
  // it lands back at 3200 where the frame pairs with a look-alike). The
  // tracker, held at the delay while the frame's own samples pair there,
  // follows once the check no longer holds. A frame whose test holds the
  // chord alone outweighs no rival (jump 960, seed 39 and 1100, 37: past
  // the jump, such a frame correlated at the delay left a chance margin
  // above the newest block's rival, which the blocks, the chord filtered
  // out, placed at the new delay). Where the jump falls in a gap of the
  // reference, the frames there hold the chord against the reference's
  // pause at either delay and show none; the first frame where the
  // reference speaks again must pair at the delay by its own samples
  // (jump 1100, seed 37: a word's onset at the delay left, against the
  // chord alone in the test).
  constexpr int kRate = 96000;
  struct Case {
    int jump;
    unsigned seed;
  };
  for (const Case& c :
       {Case{1100, 17}, Case{640, 19}, Case{800, 19}, Case{1100, 18}, Case{640, 24}, Case{960, 39}, Case{1100, 37}}) {
    const Truth truth = [&](int64_t n) { return n < 4 * kRate ? 3200 : 3200 + c.jump; };
    const FilePair pair = SpeechUnderAChord(truth, kRate, c.seed, 5.0);
    for (size_t m = 0; m < kModes; ++m) {
      const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
      EXPECT_EQ(ReliableOffTruth(frames, truth, 0, 0, &pair), "")
          << kTrackedModes[m].name << ", jump " << c.jump << ", seed " << c.seed;
    }
  }
}

TEST(TrackedPromises, UnderAChordAStepInAGapOfTheReferenceShowsWhereTheTestHoldsAWord) {
  // Voiced speech at 96 kHz, 2000 late, under a steady chord in the test;
  // 4 s in, inside a gap of the reference, the delay steps. The frames of
  // the gap hold the chord against the reference's pause at either delay
  // and carry the verdict before them, but not a frame whose test holds a
  // word against that pause:
  // - down by 640 under a chord 6 dB over the speech: the test's next word
  //   comes before the reference's at the delay left, its first syllable
  //   drowned under the chord; filtered as the re-check's blocks are, it
  //   rises out of the chord, where the reference's next word is read;
  // - up by 6000 under a chord as loud as the speech: the test holds the
  //   word before the gap again, 6 dB and more over the chord, filtered.
  constexpr int kRate = 96000;
  struct Case {
    int step;
    double chordOverDb;
    unsigned seed;
  };
  for (const Case& c : {Case{-640, 6.0, 24}, Case{-640, 6.0, 30}, Case{6000, 0.0, 24}}) {
    const Truth truth = [&](int64_t n) { return n < 4 * kRate ? 2000 : 2000 + c.step; };
    const FilePair pair = SpeechUnderAChord(truth, kRate, c.seed, -c.chordOverDb);
    for (size_t m = 0; m < kModes; ++m) {
      const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
      EXPECT_EQ(ReliableOffTruth(frames, truth, 0, 0, &pair), "")
          << kTrackedModes[m].name << ", step " << c.step << ", seed " << c.seed;
    }
  }
}

TEST(TrackedPromises, UnderAChordAtAHighRateTheWitnessSpeaksWhereTheReCheckDoubts) {
  // Speech at 96 kHz, 3200 late throughout, under a steady chord 5 dB
  // below it in the test. The re-check's one-frame blocks (10.7 ms) under
  // the chord peak by chance elsewhere often enough to send the state to
  // doubt, or back to the search, while the sparse check at the delay the
  // search placed holds. There the witness alone speaks, where nothing in
  // the newest blocks disputes the delay and the frame's own samples hold.
  // The floors: what the modes reach (0.73, 0.67, 0.62), less a little;
  // without the witness there the first two reach 0.68 and 0.60 (the
  // tracker alone never doubts).
  constexpr int kRate = 96000;
  const Truth truth = [](int64_t) { return 3200; };
  const FilePair pair = SpeechUnderAChord(truth, kRate, 17, 5.0);
  for (size_t m = 0; m < kModes; ++m) {
    const std::vector<RecordedFrame> frames = Measure(pair, kTrackedModes[m]);
    EXPECT_EQ(WrongReliable(frames, truth), "") << kTrackedModes[m].name;
    ExpectShare(frames, m, Twin{"past the first second", kRate, kToEnd, {0.715, 0.655, 0.60}}, "");
  }
}
