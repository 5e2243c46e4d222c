// Under a strong close echo a look's correlation about the delay peaks
// between the direct path and the echo, and where the signal carries more
// of the echo's lobe for a while, that peak leans a few samples off the
// delay as a moved delay would. What tells them apart is the reference's
// own correlation: a test that holds the reference at the delay and once
// more `p` lags on correlates as r(k) + g r(k - p), where a moved one
// correlates as r(k - q) with nothing left at the delay.
//
// FitDirectPath fits the look's correlation at lags -lags .. lags by two
// such paths, one at the delay and one of positive weight anywhere within
// `reach`, and by one path off the delay. The delay stands only where the two paths explain
// the look nearly whole, far better than any single path off the delay,
// the one at the delay carries at least as much as the other, and the two
// lie far enough apart for the signal to tell them apart at all. The two
// paths still `explain` the look where they fit it nearly whole and either
// far better than one path off the delay, or as paths told apart with the
// one at the delay not far the weaker: a block watched on its own, which
// only adds doubts, asks no more. A moved path and its echo may be
// explained so as well: a block explained is no sure lean.
#pragma once

#include <cstdint>

#include "Vantrel/frontend/FrontEndInternal.h"

struct DirectPathFit {
  // The reference's correlation of two paths this far apart, over its own
  // at lag 0, at or below which they count as told apart.
  static constexpr double kPathsApart = 0.5;
  // The two paths' misfit over the best single path's off the delay, and
  // over the look's own sum of squares, at or below which they explain it.
  static constexpr double kFarBetterThanOnePath = 0.25;
  static constexpr double kNearlyWhole = 0.02;
  // The least weight of the path at the delay, over the other's, with
  // which two paths told apart explain a look that one path off the delay
  // fits nearly as well.
  static constexpr double kLeastShareAtDelay = 0.75;

  bool stands = false;
  bool explains = false;
  int32_t other = 0;     // the second path's lag
  double atDelay = 0.0;  // the weights of the two paths
  double atOther = 0.0;
};

// `rho[lag + lags]`: the look's normalised correlation; `autocorr[m]` for
// m = 0 .. lags + reach: the reference blocks' own correlation (any scale).
FRONT_END_INTERNAL DirectPathFit FitDirectPath(const double* rho, int32_t lags, const double* autocorr, int32_t reach);
