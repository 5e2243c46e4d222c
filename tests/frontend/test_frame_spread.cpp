// The frames' learned spread on its own: an exact pair's frames make any
// clear shortfall a stray, a scattered pair's long tail (one frame an echo
// cancels) widens what is allowed, and too few frames judge nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "Vantrel/frontend/FrameSpread.h"

namespace {

// Frames about `mean`, spread by a fixed zig-zag of `width` either way,
// with one frame `tail` below the mean in every 100 (0: none).
CFrameSpread Learned(int frames, double mean, double width, double tail) {
  CFrameSpread spread;
  for (int f = 0; f < frames; ++f) {
    const bool tailFrame = tail > 0.0 && f % 100 == 50;
    spread.Learn(tailFrame ? mean - tail : mean + (f % 2 == 0 ? width : -width));
  }
  return spread;
}

TEST(FrameSpread, StraysOnlyFarOutsideWhatTheFramesLearnedEverDid) {
  const int enough = int(CFrameSpread::kLeastFrames);
  struct Case {
    const char* what;
    int frames;
    double mean, width, tail;
    double frame;  // the frame judged
    bool strays;
  } cases[] = {
      {"exact pair, a step's shortfall", enough, 0.0, 0.0, 0.0, -0.2, true},
      {"exact pair, within the least shortfall", enough, 0.0, 0.0, 0.0, -0.015, false},
      {"exact pair, too few frames yet", enough - 1, 0.0, 0.0, 0.0, -0.9, false},
      {"echo-like scatter, its own depth", 400, -0.1, 0.03, 0.0, -0.3, false},
      {"echo-like scatter, far below", 400, -0.1, 0.03, 0.0, -0.8, true},
      // One learned frame fell 0.2 below: eight times that is allowed.
      {"a long tail learned", 400, -0.1, 0.03, 0.2, -0.9, false},
  };
  for (const Case& c : cases) {
    const CFrameSpread spread = Learned(c.frames, c.mean, c.width, c.tail);
    EXPECT_EQ(spread.Strayed(c.frame, 0.0), c.strays) << c.what;
  }
  // The frame's own sampling scatter widens the least shortfall.
  EXPECT_FALSE(Learned(enough, 0.0, 0.0, 0.0).Strayed(-0.2, 0.25));
}

TEST(FrameSpread, ARunOfFramesEachWellBelowStraysWhereOneDoesNot) {
  // Frames at -0.1 +- 0.03: one at -0.25 (5 deviations) is the long
  // tail's; three in a row are a delay that moved under noise.
  const double below = -0.1 - 5.0 * 0.03;
  CFrameSpread spread = Learned(400, -0.1, 0.03, 0.0);
  EXPECT_FALSE(spread.Strayed(below, 0.0));
  EXPECT_FALSE(spread.EndsRunBelow(below, 0.0));
  EXPECT_FALSE(spread.EndsRunBelow(below, 0.0));
  EXPECT_FALSE(spread.EndsRunBelow(-0.1, 0.0));  // a frame that holds ends the run
  EXPECT_FALSE(spread.EndsRunBelow(below, 0.0));
  EXPECT_FALSE(spread.EndsRunBelow(below, 0.0));
  EXPECT_TRUE(spread.EndsRunBelow(below, 0.0));
}

}  // namespace
