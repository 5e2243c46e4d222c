// The start-up search's retry on the test's channels swapped: when it runs
// and when its result is kept, on the correlation's magnitude.
#include <gtest/gtest.h>

#include "Vantrel/frontend/ChannelSwapChoice.h"

namespace {

TEST(ChannelSwapChoice, RetriesAWeakCorrelationOfEitherSign) {
  struct Case {
    float quality;
    bool retried;
  };
  for (const Case& c : {Case{89.9f, true}, Case{-89.9f, true}, Case{30.0f, true}, Case{90.0f, false},
                        Case{-90.0f, false}, Case{-99.5f, false}, Case{100.0f, false}})
    EXPECT_EQ(ChannelSwapChoice::RetryWorthwhile(c.quality), c.retried) << c.quality;
}

TEST(ChannelSwapChoice, KeepsTheSwappedRunOnlyWhereItCorrelatesClearlyMoreStrongly) {
  struct Case {
    float first, swapped;
    bool swappedWins;
  };
  for (const Case& c : {
           Case{40.0f, 95.0f, true},     // crossed channels
           Case{-40.0f, -95.0f, true},   // crossed and inverted
           Case{-40.0f, 95.0f, true},    // the sign of each run is its own
           Case{-85.0f, 30.0f, false},   // a weak upright chance peak loses to a strong inverted one
           Case{-98.7f, -98.7f, false},  // the same material on both channels: a tie
           Case{70.0f, 74.9f, false},    // within the search's near-tie margin
           Case{70.0f, -75.1f, true},    // just past it
           Case{0.0f, 4.0f, false},      // neither run found anything
       })
    EXPECT_EQ(ChannelSwapChoice::SwappedWins(c.first, c.swapped), c.swappedWins) << c.first << " " << c.swapped;
}

}  // namespace
