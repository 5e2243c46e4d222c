// The start-up search's delay on voiced speech under a strong echo: half a
// second of blocks can peak a sample or two off the delay the whole signal
// peaks at, and the search's first pick that does not improve carries that
// stretch's bias unless a longer stretch settles it. And under hiss, where
// the sharpened lobe the search places a close echo's delay by is flat,
// and on sustained chords, whose sharpened lobe is wide and flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "frontend/speech_like.h"
#include "frontend/tracked_truth.h"

namespace {

constexpr int kRate = 44100;
constexpr int kDirect = 1470;  // the direct path's lag
constexpr int kEcho = 176;     // 4 ms later, at 0.7 of it

// test = (shift(x, 1470) + 0.7 shift(x, 1646)) / 1.7, rounded.
FilePair EchoPair(unsigned seed) {
  FilePair pair;
  pair.rate = kRate;
  pair.reference = SpeechLike(size_t(kRate) * 6, kRate, seed);
  const std::vector<float>& x = pair.reference;
  pair.test.assign(x.size(), 0.0f);
  for (size_t n = kDirect; n < x.size(); ++n) {
    double v = x[n - kDirect];
    if (n >= size_t(kDirect + kEcho)) v += 0.7 * x[n - kDirect - kEcho];
    pair.test[n] = float(std::round(v / 1.7));
  }
  return pair;
}

// The lag within a few samples of the direct path where the whole signals'
// normalised correlation peaks, in long double.
int WholeSignalPeak(const FilePair& pair) {
  int best = 0;
  long double bestValue = -2.0L;
  for (int d = kDirect - 4; d <= kDirect + 4; ++d) {
    long double ab = 0.0L, aa = 0.0L, bb = 0.0L;
    for (size_t n = size_t(d); n < pair.test.size(); ++n) {
      const long double a = pair.reference[n - size_t(d)];
      const long double b = pair.test[n];
      ab += a * b;
      aa += a * a;
      bb += b * b;
    }
    const long double value = ab / std::sqrt(aa * bb);
    if (value > bestValue) {
      bestValue = value;
      best = d;
    }
  }
  return best;
}

}  // namespace

// Seeds on which the pick that stopped the search lay at 1471, 1468 and
// 1469 while the whole signal peaks at the direct path.
TEST(SearchSettle, EchoOnVoicedSpeechGivesTheDelayTheWholeSignalPeaksAt) {
  const Truth truth = [](int64_t) { return kDirect; };
  for (unsigned seed : {2u, 18u, 30u}) {
    SCOPED_TRACE(seed);
    const FilePair pair = EchoPair(seed);
    ASSERT_EQ(WholeSignalPeak(pair), kDirect);
    const std::vector<RecordedFrame> frames = MeasureTracked(pair, kDefaultMode, 1024, 1000);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(ReliableOffTruth(frames, truth), "");
    EXPECT_GT(ReliableShareAtTruth(frames, truth, 0, int64_t(pair.test.size())), 0.95);
  }
}

namespace {

// test = 0.6 (shift(x, delay) + gain shift(x, delay + echo)), rounded: an
// echo closer than the lobe of this speech's correlation is wide.
FilePair CloseEchoPair(int rate, int seconds, unsigned seed, int delay, double gain, int echo) {
  FilePair pair;
  pair.rate = rate;
  pair.reference = SpeechLike(size_t(rate) * size_t(seconds), rate, seed);
  const std::vector<float>& x = pair.reference;
  pair.test.assign(x.size(), 0.0f);
  for (size_t n = size_t(delay); n < x.size(); ++n) {
    double v = x[n - size_t(delay)];
    if (n >= size_t(delay + echo)) v += gain * x[n - size_t(delay + echo)];
    pair.test[n] = float(std::clamp(std::round(0.6 * v), -32768.0, 32767.0));
  }
  return pair;
}

// A close strong echo on speech at the rate, with the frames' reliable share
// at the truth that mode must reach.
struct CloseEcho {
  int rate;
  int seconds;
  unsigned seed;
  int delay;
  double gain;
  int echo;
  uint32_t frame;
  double share;
};

// No frame reliable off the direct path, and the share reached.
void ExpectTheDirectPath(const CloseEcho& c, const TrackingMode& mode) {
  SCOPED_TRACE(std::to_string(c.rate) + " Hz, seed " + std::to_string(c.seed));
  const FilePair pair = CloseEchoPair(c.rate, c.seconds, c.seed, c.delay, c.gain, c.echo);
  const Truth truth = [&](int64_t) { return c.delay; };
  const std::vector<RecordedFrame> frames = MeasureTracked(pair, mode, c.frame, 1000);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(ReliableOffTruth(frames, truth), "");
  EXPECT_GT(ReliableShareAtTruth(frames, truth, 0, int64_t(pair.test.size())), c.share);
}

}  // namespace

// A strong echo a few samples behind the direct path merges its lobe with
// the direct one's, and the plain correlation of every stretch tops a
// sample or more toward the echo: the search and the settle's plain sums
// said 1601, 1472, 534, 1603 and 3231 here, and the frames were reliable
// there. The sharpened correlation tops at the direct path. An echo of 0.9
// a third of a millisecond on (16 samples at 48 kHz) leaves even the
// sharpened lobe of the search's blocks flat on low-pitched speech: its
// pick lay 6-7 samples off (1606, 1607, 1607 on the three such pairs,
// every frame reliable there), beyond where the settle looked; the twice
// sharpened correlation of its 5 s tops at the direct path.
TEST(SearchSettle, AnEchoInsideTheLobeLeavesTheDelayOnTheDirectPath) {
  for (const CloseEcho& c :
       {CloseEcho{48000, 20, 17, 1600, 0.8, 48, 1024, 0.6}, CloseEcho{48000, 10, 56, 1600, 0.9, 16, 1024, 0.9},
        CloseEcho{48000, 10, 69, 1600, 0.9, 16, 1024, 0.9}, CloseEcho{48000, 10, 76, 1600, 0.9, 16, 1024, 0.9},
        CloseEcho{44100, 20, 3, 1470, 0.9, 30, 1024, 0.9}, CloseEcho{16000, 20, 4, 533, 0.9, 8, 512, 0.9},
        CloseEcho{48000, 20, 5, 1600, 0.9, 24, 1024, 0.2}, CloseEcho{96000, 15, 9, 3200, 0.85, 60, 1024, 0.1}})
    ExpectTheDirectPath(c, kDefaultMode);
}

// The same with the tracker: its re-check blocks' mean, all aligned by the
// delay found, still tops plainly a sample or more toward the echo, and
// confirmed a delay a few samples off on 38 and 99 frames of these pairs.
// Where its lobe tops sharpened two or more samples from its plain peak, it
// no longer places the delay within the window.
TEST(SearchSettle, WithTheTrackerAnEchoInsideTheLobeConfirmsNoDelayOffTheDirectPath) {
  for (const CloseEcho& c :
       {CloseEcho{48000, 20, 8, 1600, 0.7, 36, 1024, 0.3}, CloseEcho{16000, 20, 4, 533, 0.9, 8, 512, 0.4}})
    ExpectTheDirectPath(c, kTrackedModes[1]);
}

namespace {

// test = shift(x, delay) + hiss `below` dB under the speech, rounded: the
// speech holds nothing above 3.5 kHz, the hiss everything up to half the rate.
FilePair HissedPair(int rate, int seconds, unsigned seed, int delay, double below) {
  FilePair pair;
  pair.rate = rate;
  pair.reference = SpeechLike(size_t(rate) * size_t(seconds), rate, seed);
  const std::vector<float>& x = pair.reference;
  double power = 0.0;
  for (float v : x) power += double(v) * v;
  power /= double(x.size());
  std::mt19937 generator(seed + 1000u);
  std::normal_distribution<double> normal(0.0, std::sqrt(power) * std::pow(10.0, -below / 20.0));
  pair.test.assign(x.size(), 0.0f);
  for (size_t n = 0; n < x.size(); ++n) {
    const double v = (n >= size_t(delay) ? x[n - size_t(delay)] : 0.0) + normal(generator);
    pair.test[n] = float(std::clamp(std::round(v), -32768.0, 32767.0));
  }
  return pair;
}

}  // namespace

// Hiss in the test only, 6-10 dB under speech that holds nothing above
// 3.5 kHz. The sharpened correlation weighs the band where only the hiss
// is: its lobe is flat, and its top wandered 3-37 samples off the delay
// (the search said 637, 919, 877, 954, 1911 on these pairs, a few frames
// were reliable there, and the check then left none reliable). Block by
// block it tops nowhere clearly above the plain top, which stays.
TEST(SearchSettle, UnderHissAFlatSharpenedLobeLeavesTheDelayAtThePlainTop) {
  struct Case {
    int rate;
    unsigned seed;
    double below;
  } cases[] = {{32000, 1, 10.0}, {44100, 1, 6.0}, {44100, 8, 10.0}, {48000, 12, 10.0}, {96000, 1, 10.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, seed " + std::to_string(c.seed));
    const int delay = c.rate / 50;
    const FilePair pair = HissedPair(c.rate, 12, c.seed, delay, c.below);
    const Truth truth = [&](int64_t) { return delay; };
    const std::vector<RecordedFrame> frames = MeasureTracked(pair, kDefaultMode, 1024, 100);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(ReliableOffTruth(frames, truth), "");
    EXPECT_GT(ReliableShareAtTruth(frames, truth, 0, int64_t(pair.test.size())), 0.95);
  }
}

// The same with the tracker: the re-check's blocks, all aligned by the
// delay found, top sharpened a few samples off it under the hiss, and
// left the delay open on a third of the frames (0.64-0.67 reliable here).
// Where the blocks one by one do not top there, the lobe is flat and
// places the delay no worse than the plain top.
TEST(SearchSettle, WithTheTrackerAFlatSharpenedLobeUnderHissLeavesTheDelayPlaced) {
  struct Case {
    int rate;
    unsigned seed;
  } cases[] = {{32000, 2}, {44100, 2}, {44100, 5}};
  for (const Case& c : cases) {
    const int delay = c.rate / 50;
    const FilePair pair = HissedPair(c.rate, 12, c.seed, delay, 10.0);
    const Truth truth = [&](int64_t) { return delay; };
    for (const TrackingMode& mode : kTrackedModes) {
      SCOPED_TRACE(std::to_string(c.rate) + " Hz, seed " + std::to_string(c.seed) + ", " + mode.name);
      const std::vector<RecordedFrame> frames = MeasureTracked(pair, mode, 1024, 100);
      ASSERT_FALSE(frames.empty());
      EXPECT_EQ(ReliableOffTruth(frames, truth), "");
      EXPECT_GT(ReliableShareAtTruth(frames, truth, 0, int64_t(pair.test.size())), 0.72);
    }
  }
}

namespace {

// Four sustained chords of three harmonic tones, a second each, all below
// 1 kHz at 16 kHz, the reference under a faint hiss and the test at 0.7
// of it `delay` samples late under a hiss 12 dB under it, rounded.
FilePair ChordPair(int seconds, unsigned seed, int delay) {
  constexpr int kChordRate = 16000;
  static constexpr double kChords[4][3] = {
      {130.8, 164.8, 196.0}, {110.0, 130.8, 164.8}, {87.3, 110.0, 130.8}, {98.0, 123.5, 146.8}};
  static constexpr double kPartials[] = {1.0, 0.5, 0.3, 0.2};
  std::mt19937 generator(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  const size_t length = size_t(kChordRate) * size_t(seconds);
  std::vector<double> chord(length, 0.0);
  for (size_t n = 0; n < length; ++n) {
    const double t = double(n) / kChordRate;
    for (double note : kChords[(n / kChordRate) % 4])
      for (size_t k = 0; k < std::size(kPartials); ++k)
        chord[n] += 2500.0 * kPartials[k] * std::sin(2.0 * M_PI * note * double(k + 1) * t);
  }
  FilePair pair;
  pair.rate = kChordRate;
  pair.reference.resize(length);
  pair.test.resize(length);
  for (size_t n = 0; n < length; ++n) {
    pair.reference[n] = float(std::round(chord[n] + 100.0 * normal(generator)));
    const double late = n >= size_t(delay) ? chord[n - size_t(delay)] : 0.0;
    pair.test[n] = float(std::round(0.7 * late + 650.0 * normal(generator)));
  }
  return pair;
}

}  // namespace

// Chords hold next to nothing above 1 kHz, where the hiss is: their
// sharpened lobe is tens of samples wide and flat, and the hiss put its
// top a sample either side of the delay (the search said 2346, 2344 and
// 2346 on these seeds, and every frame was reliable there in both modes).
// The search's blocks, a frame apart, share all but a frame of their
// samples, and so of their hiss: one by one they agreed on that top. The
// plain top lies at the delay.
TEST(SearchSettle, OnSustainedChordsUnderHissTheDelayIsThePlainTop) {
  constexpr int kDelay = 2345;
  const Truth truth = [](int64_t) { return kDelay; };
  for (unsigned seed : {2u, 3u, 6u}) {
    const FilePair pair = ChordPair(12, seed, kDelay);
    // The tracker's re-check doubts chords on short blocks more often.
    for (const auto& [mode, share] : {std::pair{kDefaultMode, 0.9}, std::pair{kTrackedModes[1], 0.3}}) {
      SCOPED_TRACE(std::string(mode.name) + ", seed " + std::to_string(seed));
      const std::vector<RecordedFrame> frames = MeasureTracked(pair, mode, 512, 1000);
      ASSERT_FALSE(frames.empty());
      EXPECT_EQ(ReliableOffTruth(frames, truth), "");
      EXPECT_GT(ReliableShareAtTruth(frames, truth, 0, int64_t(pair.test.size())), share);
    }
  }
}
