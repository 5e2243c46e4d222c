// Whole measurements whose frames the frame witness judges: after a step
// of one sample, which leaves the old delay correlating almost as well as
// the new one, the frames' own samples show the path moved, and no frame
// stays reliable at the delay left once the move has stayed 200 ms; the
// frames before the step keep their reliable word.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/measurement_run.h"
#include "frontend/speech_like.h"
#include "frontend/tracked_truth.h"

namespace {

constexpr int64_t kStep = 4 * kMeasureRate;
constexpr int kBefore = 1440;

// Frames wholly inside test samples [from, to): reliable ones, those
// reliable off the truth, and those the witness called off.
struct Counts {
  int frames = 0;
  int reliable = 0;
  int wrong = 0;
  int shownOff = 0;
};

Counts CountBetween(const std::vector<RecordedFrame>& frames, const Truth& truth, int64_t from, int64_t to) {
  Counts c;
  for (const RecordedFrame& frame : frames) {
    const int64_t first = FirstTestSample(frame);
    if (first < from || first + int64_t(frame.count) > to) continue;
    ++c.frames;
    c.shownOff += frame.reason == ReliableReason::NotWitnessedOff ? 1 : 0;
    if (!IsReliable(frame)) continue;
    ++c.reliable;
    c.wrong += frame.delay == truth(first) ? 0 : 1;
  }
  return c;
}

TEST(WitnessedFrames, AfterAOneSampleStepNoFrameStaysReliableAtTheDelayLeft) {
  for (const int step : {1, -1}) {
    const Truth truth = [step](int64_t n) { return n < kStep ? kBefore : kBefore + step; };
    const FilePair pair = PairOfTruth(SpeechLike(8 * kMeasureRate, kMeasureRate, 21), truth);
    for (const TrackingMode& mode : {kDefaultMode, kTrackedModes[1]}) {
      const std::vector<RecordedFrame> frames = MeasureTracked(pair, mode, kMeasureFrame, kMeasureMaxDelayMs);
      const std::string what = std::string(mode.name) + ", step " + std::to_string(step);
      const Counts before = CountBetween(frames, truth, kMeasureRate, kStep);
      EXPECT_EQ(before.wrong, 0) << what;
      EXPECT_GE(before.reliable, before.frames * 8 / 10) << what;
      // 200 ms for the move to show, and a frame of margin.
      const Counts after = CountBetween(frames, truth, kStep + kMeasureRate / 4, int64_t(pair.test.size()));
      EXPECT_EQ(after.wrong, 0) << what;
      // Without the tracker the delay left stays in force: the frames say
      // why they are not reliable.
      if (mode.tracking == 0) {
        EXPECT_GE(after.shownOff, after.frames / 2) << what;
      }
    }
  }
}

}  // namespace
