// The re-check's whitener: the prediction-error filter of the test's own
// background, checked against closed forms (an AR(2) process's
// coefficients, a tone's notch) and against filtering done by hand; and
// what it is for: speech under a steady chord, re-checked and tracked.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Vantrel/frontend/BackgroundWhitener.h"
#include "frontend/chord_background.h"
#include "frontend/tracked_truth.h"

namespace {

constexpr int kRing = 1 << 15;
constexpr int kBlock = 1024;

// A ring holding `signal` from its start; the newest sample ends at the
// returned end.
int Fill(std::vector<float>* ring, const std::vector<double>& signal) {
  ring->assign(kRing, 0.0f);
  for (size_t n = 0; n < signal.size(); ++n) (*ring)[n % kRing] = float(signal[n]);
  return int(signal.size() % kRing);
}

// Learns every block of the ring's newest `blocks` blocks.
void LearnBlocks(CBackgroundWhitener* whitener, const std::vector<float>& ring, int end, int blocks) {
  for (int b = 0; b < blocks; ++b) whitener->Learn(ring.data(), end - b * kBlock, kRing, kBlock);
}

std::vector<double> Ar2(size_t length, double a1, double a2, unsigned seed) {
  std::mt19937 generator(seed);
  std::normal_distribution<double> noise(0.0, 1000.0);
  std::vector<double> x(length, 0.0);
  for (size_t n = 2; n < length; ++n) x[n] = a1 * x[n - 1] + a2 * x[n - 2] + noise(generator);
  return x;
}

TEST(BackgroundWhitener, WhitensAnAutoregressiveBackgroundToItsInnovation) {
  // x[n] = 1.6 x[n-1] - 0.8 x[n-2] + e[n], e white of RMS 1000: filtered,
  // x is e again (the filter's floor of -30 dB leaves it a little
  // coloured): about its power, and next to no correlation between
  // neighbouring samples, where x's own lag-1 correlation is 0.89.
  CBackgroundWhitener whitener;
  ASSERT_TRUE(whitener.Init(kRing));
  std::vector<float> ring;
  const int end = Fill(&ring, Ar2(kRing, 1.6, -0.8, 3));
  LearnBlocks(&whitener, ring, end, CBackgroundWhitener::kLearningBlocks);
  ASSERT_TRUE(whitener.Engage(false));
  ASSERT_TRUE(whitener.Follow(ring.data(), end, ring.data(), end, kRing));
  const float* y = whitener.Test();
  constexpr int kFrom = 1000;  // clear of the ring's wrap
  double power = 0.0;
  double lag[4] = {};
  for (int n = kFrom; n < kRing; ++n) {
    power += double(y[n]) * y[n];
    for (int k = 1; k <= 3; ++k) lag[k] += double(y[n]) * y[n - k];
  }
  const double count = double(kRing - kFrom);
  EXPECT_NEAR(power / count, 1e6, 0.15e6);
  for (int k = 1; k <= 3; ++k) EXPECT_LT(std::fabs(lag[k] / power), 0.1) << k;
}

TEST(BackgroundWhitener, LeavesAFlatBackgroundAndATestWithPausesAlone) {
  struct Case {
    const char* what;
    double a1;
    bool pauses;
    int blocks;
  };
  for (const Case c : {Case{"white noise", 0.0, false, CBackgroundWhitener::kLearningBlocks},
                       Case{"a test with pauses", 1.6, true, CBackgroundWhitener::kLearningBlocks},
                       Case{"too little learnt", 1.6, false, CBackgroundWhitener::kLearningBlocks - 1}}) {
    SCOPED_TRACE(c.what);
    CBackgroundWhitener whitener;
    ASSERT_TRUE(whitener.Init(kRing));
    std::vector<float> ring;
    const int end = Fill(&ring, Ar2(kRing, c.a1, c.a1 != 0.0 ? -0.8 : 0.0, 5));
    LearnBlocks(&whitener, ring, end, c.blocks);
    EXPECT_FALSE(whitener.Engage(c.pauses));
    EXPECT_FALSE(whitener.Whitening());
    EXPECT_FALSE(whitener.Follow(ring.data(), end, ring.data(), end, kRing));
  }
}

TEST(BackgroundWhitener, FlattensAChordAndFiltersEachSampleAsByHand) {
  constexpr int kRate = 44100;
  const std::vector<float> chord = SteadyChord(kRing + 4 * kBlock, kRate, 3000.0);
  CBackgroundWhitener whitener;
  ASSERT_TRUE(whitener.Init(kRing));
  std::vector<float> ring(kRing, 0.0f);
  for (int n = 0; n < kRing; ++n) ring[n] = chord[n];
  LearnBlocks(&whitener, ring, 0, CBackgroundWhitener::kLearningBlocks);
  ASSERT_TRUE(whitener.Engage(false));
  // The ring moves on by a frame at a time; each call filters what came.
  int end = 0;
  for (int frame = 1; frame <= 4; ++frame) {
    for (int n = 0; n < kBlock; ++n) ring[(end + n) % kRing] = chord[kRing + (frame - 1) * kBlock + n];
    end = (end + kBlock) % kRing;
    ASSERT_TRUE(whitener.Follow(ring.data(), end, ring.data(), end, kRing));
  }
  const double* a = whitener.Filter();
  double in = 0.0;
  double out = 0.0;
  for (int back = 1; back <= 4 * kBlock; ++back) {
    const int at = (end - back + kRing) % kRing;
    double byHand = 0.0;
    for (int k = 0; k <= CBackgroundWhitener::kOrder; ++k) byHand += a[k] * ring[(at - k + kRing) % kRing];
    ASSERT_NEAR(whitener.Test()[at], byHand, 1e-3 * 3000.0) << back;
    ASSERT_FLOAT_EQ(whitener.Reference()[at], whitener.Test()[at]);
    in += double(ring[at]) * ring[at];
    out += byHand * byHand;
  }
  // The chord's lines are flattened by 20 dB and more.
  EXPECT_LT(out, 0.01 * in);
}

// Speech under a steady chord as loud as it, in the test alone: the
// re-check's short blocks correlate with the reference mostly through the
// chord's lines, at the delay hardly clear of chance and by chance as high
// elsewhere, and the tracked modes vouched for 0.71-0.73 of the frames past
// the first second. Filtered by the prediction-error filter of the chord,
// learnt where the reference is quiet, both signals keep their delay and
// the blocks resolve it: 0.78-0.84. In the reference's gaps the test holds
// the chord alone, no material of its own: those frames no longer say the
// delay moved, 0.88-0.98. The floors: that, less about 0.05.
TEST(BackgroundWhitener, UnderASteadyChordTheTrackedModesVouchForMostFrames) {
  constexpr int kRate = 44100;
  const Truth truth = [](int64_t) { return 1470; };
  const FilePair pair = SpeechUnderAChord(truth, kRate, 29, 0.0);
  constexpr double kFloors[] = {0.85, 0.90, 0.90};  // by mode, as in kTrackedModes
  for (size_t m = 0; m < std::size(kTrackedModes); ++m) {
    SCOPED_TRACE(kTrackedModes[m].name);
    const std::vector<RecordedFrame> frames = MeasureTracked(pair, kTrackedModes[m], 1024, 1000);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(ReliableOffTruth(frames, truth), "");
    EXPECT_GT(ReliableShareAtTruth(frames, truth, int64_t(kRate), int64_t(pair.test.size())), kFloors[m]);
  }
}

}  // namespace
