// Tracked measurements where the level of the signals decides: a delay that
// steps inside a gap of the reference, so that one side of the first frame
// after it holds speech and the other silence, and pairs far below full
// scale, which the re-check must judge on their own level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/measurement_run.h"
#include "frontend/speech_like.h"
#include "frontend/tracked_truth.h"

namespace {

std::vector<RecordedFrame> Measure(const FilePair& pair, const TrackingMode& mode, uint32_t frameLength) {
  return MeasureTracked(pair, mode, frameLength);
}

double ReliableShare(const std::vector<RecordedFrame>& frames) {
  const auto reliable = std::count_if(frames.begin(), frames.end(), IsReliable);
  return frames.empty() ? 0.0 : double(reliable) / double(frames.size());
}

// Where a frame's samples of each file begin (its delay positive: the test lags).
int64_t ReferenceStart(const RecordedFrame& f) {
  return int64_t(f.samplePosition) - int64_t(f.count) - std::max(f.delay, 0);
}

// Reliable frames off the truth at every test sample they hold. A frame of
// silence against silence shows no delay, and none is asked of it.
std::string WrongReliable(const std::vector<RecordedFrame>& frames, const FilePair& pair, const Truth& truth) {
  return ReliableOffTruth(frames, truth, 0, 0, &pair);
}

TEST(OneSidedFrames, AStepInAGapOfTheReferenceIsNotVouchedForOnceTheNextWordComes) {
  // 8 kHz, a 0.26 s gap in the reference, shorter than a pause; the delay
  // steps inside it, up from 320 to 800 or down again. The reference's next word comes 480
  // samples before the test's: at 320 that frame pairs speech with silence,
  // however well the blocks before the gap correlated there.
  constexpr int kRate = 8000;
  constexpr uint32_t kFrame = 512;
  const int64_t gapFrom = 4 * kRate;
  const int64_t gapLength = 2080;
  std::vector<float> reference = SpeechLike(10 * kRate, kRate, 53);
  std::fill(reference.begin() + gapFrom, reference.begin() + gapFrom + gapLength, 0.0f);
  // Down again, 800 to 320, in the same kind of gap: the test speaks
  // 480 samples before the reference does.
  for (const auto& [before, after] : {std::pair{320, 800}, std::pair{800, 320}}) {
    SCOPED_TRACE(std::to_string(before) + " to " + std::to_string(after));
    const int64_t step = gapFrom + 1200;
    const Truth stepped = [=, b = before, a = after](int64_t n) { return n < step ? b : a; };
    const Truth constant = [b = before](int64_t) { return b; };
    const FilePair pair = PairOfTruth(reference, stepped, kRate);
    const FilePair twin = PairOfTruth(reference, constant, kRate);
    const double twinDefault = ReliableShare(Measure(twin, kDefaultMode, kFrame));
    for (const TrackingMode& mode : kTrackedModes) {
      SCOPED_TRACE(mode.name);
      EXPECT_EQ(WrongReliable(Measure(pair, mode, kFrame), pair, stepped), "");
      // The gap alone costs the clear twin little.
      EXPECT_GT(ReliableShare(Measure(twin, mode, kFrame)), twinDefault - 0.1);
    }
  }
}

TEST(OneSidedFrames, AFrameJustPastAStepIsJudgedOnItsOwnSamplesAtTheDelayItCarries) {
  // 16 kHz, frames of 128 samples, as long as the tracker's re-check
  // block: the delay steps by 1600 samples (0.1 s). Just past the step the
  // blocks' peaks wander and the delay may come back to the one confirmed
  // before, where the frame pairs a word with samples of another stretch
  // that do not correlate with it, or a quiet stretch with a loud one.
  constexpr int kRate = 16000;
  struct Case {
    unsigned seed;
    int before;
    int after;
    int64_t step;
    // The reference falls silent over [step - quietBefore, step + 256):
    // the re-check's newest block is fed by the reference's newest
    // samples, and goes unfed while the frame, paired 1600 earlier, still
    // holds a word on both sides.
    int64_t quietBefore = 0;
  };
  for (const Case& c : {Case{75, 0, 1600, 5 * kRate + 3001}, Case{76, 800, 2400, 3 * kRate + 517},
                        Case{77, 1600, 3200, 4 * kRate + 1234, 640}}) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + ", " + std::to_string(c.before) + " to " +
                 std::to_string(c.after));
    std::vector<float> reference = SpeechLike(8 * kRate, kRate, c.seed);
    if (c.quietBefore > 0) {
      std::fill(reference.begin() + (c.step - c.quietBefore), reference.begin() + (c.step + 256), 0.0f);
      // The first frame past the step holds a word at the delay left on both sides.
      const auto loud = [&](int64_t first) {
        double sum = 0.0;
        for (int64_t n = first; n < first + 128; ++n) sum += double(reference[size_t(n)]) * reference[size_t(n)];
        return std::sqrt(sum / 128.0) > 300.0;
      };
      ASSERT_TRUE(loud(c.step - c.before) && loud(c.step - c.after));
    }
    const Truth stepped = [c](int64_t n) { return n < c.step ? c.before : c.after; };
    const Truth constant = [c](int64_t) { return c.before; };
    const FilePair pair = PairOfTruth(reference, stepped, kRate);
    const FilePair twin = PairOfTruth(reference, constant, kRate);
    for (const TrackingMode& mode : kTrackedModes) {
      SCOPED_TRACE(mode.name);
      EXPECT_EQ(WrongReliable(Measure(pair, mode, 128), pair, stepped), "");
      // The clear twin's frames still correlate at their delay: at this
      // frame length the re-check alone vouches for two frames in three,
      // with the tracker for more than four in five.
      EXPECT_GT(ReliableShare(Measure(twin, mode, 128)), mode.trackVariableDelay != 0 ? 0.8 : 0.6);
    }
  }
}

// 8 kHz speech whose reference falls silent for 0.2 s every 1.2 s, the
// test `truth` late through a room: the direct path and a tail of noise
// decaying by 60 dB in 0.4 s, so that over each gap the test holds the
// word's tail against a silent reference.
constexpr int kGapRate = 8000;
constexpr int64_t kGapEvery = kGapRate * 6 / 5, kGap = kGapRate / 5;

FilePair RoomOverGaps(unsigned seed, const Truth& truth) {
  std::vector<float> reference = SpeechLike(12 * kGapRate, kGapRate, seed);
  for (int64_t gap = kGapEvery; gap + kGap < int64_t(reference.size()); gap += kGapEvery)
    std::fill(reference.begin() + gap, reference.begin() + gap + kGap, 0.0f);
  const FilePair dry = PairOfTruth(reference, truth, kGapRate);
  const std::vector<float> noise = IntegerNoise(size_t(kGapRate) * 2 / 5, 5, 1.0);
  std::vector<double> room(noise.size());
  for (size_t k = 0; k < room.size(); ++k)
    room[k] = 0.05 * noise[k] * std::pow(10.0, -3.0 * double(k) / double(room.size()));
  FilePair pair = dry;
  for (size_t n = 0; n < pair.test.size(); ++n) {
    double v = dry.test[n];
    for (size_t k = 1; k < room.size() && k <= n; ++k) v += room[k] * dry.test[n - k];
    pair.test[n] = float(std::clamp(std::round(v), -32768.0, 32767.0));
  }
  return pair;
}

TEST(OneSidedFrames, ARoomsTailOverAGapIsNeitherAStepNorVouchedFor) {
  // Over each gap the test's tail against the silent reference is the word
  // before it, and says no step happened: the frames after the gap go on
  // reliable. But it does not say that none did, and no frame of it is
  // reliable: a word a step moved into the gap falls as a tail does.
  constexpr uint32_t kFrame = 256;
  const Truth truth = [](int64_t) { return 400; };
  const FilePair pair = RoomOverGaps(91, truth);
  // The frames whose reference lies wholly in a gap while the test's tail
  // still holds material (about the gap's first half), and those of the
  // rest of each stretch between gaps, from a tenth of a second past one.
  const auto into = [&](const RecordedFrame& f) { return (ReferenceStart(f) - kGapEvery) % kGapEvery; };
  const auto inTail = [&](const RecordedFrame& f) {
    return ReferenceStart(f) >= kGapEvery && into(f) >= 0 && into(f) + kFrame <= kGap / 2;
  };
  const auto afterGap = [&](const RecordedFrame& f) {
    return ReferenceStart(f) >= kGapEvery && into(f) >= kGap + kGapRate / 10;
  };
  for (const TrackingMode& mode : kTrackedModes) {
    SCOPED_TRACE(mode.name);
    const std::vector<RecordedFrame> frames = Measure(pair, mode, kFrame);
    EXPECT_EQ(WrongReliable(frames, pair, truth), "");
    int tail = 0, tailReliable = 0, after = 0, afterReliable = 0;
    for (const RecordedFrame& f : frames) {
      tail += inTail(f);
      tailReliable += inTail(f) && IsReliable(f);
      after += afterGap(f);
      afterReliable += afterGap(f) && IsReliable(f);
    }
    ASSERT_GT(tail, 20);
    EXPECT_EQ(tailReliable, 0);
    // What the modes reach (0.41, 0.66, 0.67), less about 0.1.
    EXPECT_GE(double(afterReliable), (mode.trackVariableDelay != 0 ? 0.55 : 0.3) * after);
  }
}

TEST(OneSidedFrames, AStepInAGapUnderARoomsTailLeavesNoFrameReliableAtTheDelayLeft) {
  // The same pairs, the delay stepping from 400 inside the fourth gap
  // (a jitter buffer moves its delay where it hears silence): the word
  // before the gap, moved into it, falls as a room's tail of it would.
  struct Case {
    unsigned seed;
    int to;
    int64_t into;  // past the gap's start, in the test's count
  };
  for (const Case& c : {Case{93, 800, 400}, Case{93, 150, 0}, Case{91, 1100, 800}, Case{93, 2000, 400}}) {
    const int64_t stepAt = 4 * kGapEvery + 400 + c.into;
    const Truth truth = [&](int64_t n) { return n < stepAt ? 400 : c.to; };
    const FilePair pair = RoomOverGaps(c.seed, truth);
    for (const TrackingMode& mode : kTrackedModes) {
      EXPECT_EQ(WrongReliable(Measure(pair, mode, 256), pair, truth), "")
          << mode.name << ", seed " << c.seed << ", 400 -> " << c.to << " " << c.into << " into the gap";
    }
  }
}

// Speech whose peak lies `peakDbfs` below full scale, the test 1000 samples
// late, each with its own noise `noiseDbfs` (RMS) below full scale.
FilePair QuietPair(double peakDbfs, double noiseDbfs) {
  constexpr int kRate = 16000;
  std::vector<float> speech = SpeechLike(12 * kRate, kRate, 61);
  const double scale = 32768.0 * std::pow(10.0, peakDbfs / 20.0) / 12000.0;
  for (float& v : speech) v = float(v * scale);
  FilePair pair = PairOfTruth(
      speech, [](int64_t) { return 1000; }, kRate);
  const double noiseRms = 32768.0 * std::pow(10.0, noiseDbfs / 20.0);
  const std::vector<float> refNoise = IntegerNoise(speech.size(), 3, noiseRms);
  const std::vector<float> testNoise = IntegerNoise(speech.size(), 4, noiseRms);
  for (size_t n = 0; n < speech.size(); ++n) {
    pair.reference[n] = std::round(pair.reference[n] + refNoise[n]);
    pair.test[n] = std::round(pair.test[n] + testNoise[n]);
  }
  return pair;
}

TEST(QuietSignals, AQuietCleanPairIsReCheckedOnItsOwnLevel) {
  // Far below full scale but far above its noise: the re-check has as much
  // to go on as at full scale, and the tracked modes come near the default.
  const Truth truth = [](int64_t) { return 1000; };
  for (const double peakDbfs : {-40.0, -34.0, -3.0}) {
    SCOPED_TRACE(peakDbfs);
    const FilePair pair = QuietPair(peakDbfs, -87.0);
    const double byDefault = ReliableShare(Measure(pair, kDefaultMode, 512));
    EXPECT_GT(byDefault, 0.9);
    for (const TrackingMode& mode : kTrackedModes) {
      SCOPED_TRACE(mode.name);
      const std::vector<RecordedFrame> frames = Measure(pair, mode, 512);
      EXPECT_EQ(WrongReliable(frames, pair, truth), "");
      // Without the tracker the frames' own samples are judged against the
      // re-check's longer block, and a quiet syllable's tail costs a few
      // points more.
      const double shortfall = mode.trackVariableDelay != 0 ? 0.1 : 0.15;
      EXPECT_GT(ReliableShare(frames), byDefault - shortfall);
    }
  }
}

TEST(QuietSignals, DitherIsNeverReliable) {
  // Speech 90 dB down is a sample or two of dither: nothing to re-check or
  // to search in, whatever the mode.
  const FilePair pair = QuietPair(-90.0, -96.0);
  for (const TrackingMode& mode : kTrackedModes) EXPECT_EQ(ReliableShare(Measure(pair, mode, 512)), 0.0) << mode.name;
}

}  // namespace
