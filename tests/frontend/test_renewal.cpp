// Tracked measurements where the delay steps by one pitch period inside a
// pause and the signal after it is a sustained vowel, which correlates
// nearly as well a period either way: the blocks after the pause must not
// renew the delay in force for its look-alike.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frontend/held_vowel.h"
#include "frontend/speech_like.h"
#include "frontend/tracked_truth.h"

namespace {

constexpr int kRate = 16000;
constexpr int kPeriod = 80;  // 200 Hz
constexpr int kBefore = 1000;

// `seconds` of a vowel held at exactly 200 Hz under a slow swell.
std::vector<float> SustainedVowel(double seconds) { return HeldVowelSamples(HeldVowel{}, seconds, kRate); }

struct Layout {
  std::vector<float> reference;
  int64_t pauseFrom = 0;
  int64_t pauseEnd = 0;
  int64_t speechAgain = 0;  // where the vowels end and speech follows
};

// 4 s of speech, a 0.6 s pause, 3 s of sustained vowels, 3 s of speech.
Layout SpeechPauseVowels() {
  Layout layout;
  std::vector<float>& r = layout.reference;
  r = SpeechLike(4 * kRate, kRate, 17);
  layout.pauseFrom = int64_t(r.size());
  r.resize(r.size() + size_t(0.6 * kRate), 0.0f);
  layout.pauseEnd = int64_t(r.size());
  for (const double seconds : {1.6, 1.4}) {
    const std::vector<float> vowel = SustainedVowel(seconds);
    r.insert(r.end(), vowel.begin(), vowel.end());
    r.resize(r.size() + size_t(0.05 * kRate), 0.0f);
  }
  layout.speechAgain = int64_t(r.size());
  const std::vector<float> speech = SpeechLike(3 * kRate, kRate, 23);
  r.insert(r.end(), speech.begin(), speech.end());
  return layout;
}

std::vector<RecordedFrame> Measure(const FilePair& pair, const TrackingMode& mode, uint32_t frameLength) {
  return MeasureTracked(pair, mode, frameLength, 300);
}

// `vowels` steady vowels of 2 s (no swell) with 0.6 s pauses between, each
// on other formants, then 3 s of speech (where asked): the fourth pause
// ends on a vowel the blocks before it held too.
Layout VowelsBetweenPauses(int vowels = 6, bool speechAfter = true) {
  Layout layout;
  std::vector<float>& r = layout.reference;
  const double formants[][2] = {{700.0, 1200.0}, {400.0, 2000.0}, {300.0, 870.0}, {550.0, 1700.0}};
  for (int s = 0; s < vowels; ++s) {
    HeldVowel vowel;
    vowel.formant1 = formants[s % 4][0];
    vowel.formant2 = formants[s % 4][1];
    vowel.swell = 0.0;
    vowel.ramp = 0.02;
    vowel.phaseStep = 0.0;
    const std::vector<float> samples = HeldVowelSamples(vowel, 2.0, kRate);
    r.insert(r.end(), samples.begin(), samples.end());
    if (s == 3) layout.pauseFrom = int64_t(r.size());
    r.resize(r.size() + size_t(0.6 * kRate), 0.0f);
    if (s == 3) layout.pauseEnd = int64_t(r.size());
  }
  layout.speechAgain = int64_t(r.size());
  if (!speechAfter) return layout;
  const std::vector<float> speech = SpeechLike(3 * kRate, kRate, 23);
  r.insert(r.end(), speech.begin(), speech.end());
  return layout;
}

// The delay steps by one pitch period in the middle of the layout's pause.
Truth StepInThePause(const Layout& layout) {
  const int64_t step = (layout.pauseFrom + layout.pauseEnd) / 2;
  return [=](int64_t n) { return n < step ? kBefore : kBefore + kPeriod; };
}

TEST(Renewal, AStepOfOnePitchPeriodInAPauseIsNotRenewedAtTheDelayLeft) {
  for (const auto& made : {SpeechPauseVowels, +[] { return VowelsBetweenPauses(); }}) {
  const Layout layout = made();
  const Truth stepped = StepInThePause(layout);
  const Truth constant = [](int64_t) { return kBefore; };
  const FilePair pair = PairOfTruth(layout.reference, stepped, kRate);
  const FilePair twin = PairOfTruth(layout.reference, constant, kRate);
  const int64_t end = int64_t(layout.reference.size());
  for (const uint32_t frameLength : {256u, 512u}) {
    for (const TrackingMode& mode : kTrackedModes) {
      SCOPED_TRACE(std::string(mode.name) + ", frames of " + std::to_string(frameLength));
      const std::vector<RecordedFrame> frames = Measure(pair, mode, frameLength);
      EXPECT_EQ(ReliableOffTruth(frames, stepped), "");
      // Once the speech after the vowels lets a search see the delay, it is
      // found; the same speech of the twin, whose delay never moved, is as
      // reliable.
      const double found = ReliableShareAtTruth(frames, stepped, layout.speechAgain + kRate, end);
      const double clear =
          ReliableShareAtTruth(Measure(twin, mode, frameLength), constant, layout.speechAgain + kRate, end);
      EXPECT_GT(clear, 0.8);
      EXPECT_GT(found, 0.8);
    }
  }
  }
}

TEST(Renewal, WithoutTheTrackerTheDelayLeftIsNotVouchedForInThePauseNorOnceTheVowelsResume) {
  // The one delay found at the start stands; once the vowels resume, the
  // frames at their quick onsets fall short of it, and a look at the delay
  // and a few lags about it holds there as well as a period away. What the
  // frames deep in the pause hold nobody can tell: they say uncertain.
  const Layout layout = VowelsBetweenPauses(8, false);
  const Truth stepped = StepInThePause(layout);
  const Truth constant = [](int64_t) { return kBefore; };
  const int64_t resumed = layout.pauseEnd + kBefore + kPeriod;  // in the test's count
  const int64_t end = int64_t(layout.reference.size());
  const std::vector<RecordedFrame> frames =
      MeasureTracked(PairOfTruth(layout.reference, stepped, kRate), kDefaultMode, 512, 1000);
  EXPECT_EQ(ReliableOffTruth(frames, stepped), "");
  // The twin whose delay never moved stays reliable there but for the
  // frames deep in its pauses (a third of each).
  const std::vector<RecordedFrame> twin =
      MeasureTracked(PairOfTruth(layout.reference, constant, kRate), kDefaultMode, 512, 1000);
  EXPECT_GT(ReliableShareAtTruth(twin, constant, resumed, end), 0.8);
}

TEST(Renewal, WithoutTheTrackerASearchThatMetLookAlikesVouchesForNothingBeforeItsBlocks) {
  // Held vowels correlate as well a period either way: the search's picks
  // over them are near-ties, and it goes on into the speech after the
  // step, where it confirms the delay of after the step. The vowels before
  // the step lie at another, look-alike delay.
  const Layout layout = VowelsBetweenPauses();
  const Truth stepped = StepInThePause(layout);
  const std::vector<RecordedFrame> frames = Measure(PairOfTruth(layout.reference, stepped, kRate), kDefaultMode, 512);
  EXPECT_EQ(ReliableOffTruth(frames, stepped), "");
  // The speech after the vowels, where the search confirmed the delay, is reliable.
  EXPECT_GT(ReliableShareAtTruth(frames, stepped, layout.speechAgain + kRate, int64_t(layout.reference.size())), 0.8);
}

}  // namespace
