// Where a correlation's lobe places the delay, on closed-form lobes: the
// sharpened top on a plain shift's even lobe, and past the lobe's end
// where a short block of nearly periodic sound parts the direct path's
// narrow lobe from a broader, higher one a few samples over.
#include <gtest/gtest.h>

#include <cmath>

#include "Vantrel/frontend/LobePlacement.h"

namespace {

struct TwoLobes {
  double direct;  // height of the narrow lobe at delay 0
  double other;   // height of the broad lobe at delay 20
  bool operator()(int32_t d, double* out) const {
    const double x = double(d);
    *out = direct * std::exp(-(x / 2.0) * (x / 2.0)) + other * std::exp(-((x - 20.0) / 4.0) * ((x - 20.0) / 4.0));
    return d >= -200 && d <= 200;
  }
};

TEST(LobePlacement, APlainShiftsLobeIsPlacedAtItsTopEitherWay) {
  const TwoLobes single{1.0, 0.0};
  EXPECT_EQ(SharpestInLobe(single, 0), 0);
  EXPECT_EQ(SharpestWithin(single, 0, 32), 0);
}

TEST(LobePlacement, TheSharpenedTopIsSoughtPastTheLobesEndWithinTheRadius) {
  // The broad lobe tops higher (0.90 against 0.82), with a valley between:
  // its own lobe ends there, so only a search past its end finds the
  // direct path, where the second difference is three times larger.
  const TwoLobes parted{0.82, 0.90};
  EXPECT_EQ(SharpestInLobe(parted, 20), 20);
  EXPECT_EQ(SharpestWithin(parted, 20, 32), 0);
  // Not beyond the radius.
  EXPECT_EQ(SharpestWithin(parted, 20, 16), 20);
}

}  // namespace
