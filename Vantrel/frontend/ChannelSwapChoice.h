// Whether the start-up search on a two-channel test runs again with the
// test's channels swapped, and whether the swapped run's result is kept.
// Both judge the search's correlation by its magnitude: an inverted test
// correlates as strongly as an upright one, and a search settles on
// either sign.
#pragma once

#include "Vantrel/frontend/DelayEstimator.h"
#include "Vantrel/frontend/FrontEndInternal.h"

namespace ChannelSwapChoice {

// The correlation (percent) below which the channels may be crossed.
constexpr float kRetryBelow = 90.0f;
// Points by which the swapped run must correlate more strongly than the
// first to be kept: the margin within which the search itself cannot tell
// two peaks apart. A test carrying the same material on both channels
// correlates about as well either way round, and its channels are not
// crossed.
constexpr float kClearlyBetter = float(CDelayEstimator::kNearTiePoints);

// The first run's quality leaves room for a crossed pair.
FRONT_END_INTERNAL bool RetryWorthwhile(float firstQuality);
// The swapped run correlated clearly more strongly than the first.
FRONT_END_INTERNAL bool SwappedWins(float firstQuality, float swappedQuality);

}  // namespace ChannelSwapChoice
