/*
 * Decides whether the start-up search reruns with the test's channels swapped, and whether that
 * rerun's result replaces the first.
 */
#include "Vantrel/frontend/ChannelSwapChoice.h"

#include <cmath>

namespace ChannelSwapChoice {

bool RetryWorthwhile(float firstQuality) { return std::fabs(firstQuality) < kRetryBelow; }

bool SwappedWins(float firstQuality, float swappedQuality) {
  return std::fabs(swappedQuality) > std::fabs(firstQuality) + kClearlyBetter;
}

}  // namespace ChannelSwapChoice
