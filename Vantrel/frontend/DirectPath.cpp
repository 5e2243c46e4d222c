#include "Vantrel/frontend/DirectPath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Sums over the look's lags of one path's shape with another's and with the look.
struct PathSums {
  double withItself = 0.0;
  double withDelay = 0.0;  // with the path at the delay
  double withLook = 0.0;
};

}  // namespace

DirectPathFit FitDirectPath(const double* rho, int32_t lags, const double* autocorr, int32_t reach) {
  DirectPathFit fit;
  if (reach <= 0 || lags <= 0 || !(autocorr[0] > 0.0)) return fit;
  auto shape = [&](int32_t m) { return autocorr[std::abs(m)] / autocorr[0]; };
  auto sums = [&](int32_t path) {
    PathSums s;
    for (int32_t k = -lags; k <= lags; ++k) {
      const double v = shape(k - path);
      s.withItself += v * v;
      s.withDelay += v * shape(k);
      s.withLook += v * rho[k + lags];
    }
    return s;
  };
  double look = 0.0;
  for (int32_t k = -lags; k <= lags; ++k) look += rho[k + lags] * rho[k + lags];
  const PathSums direct = sums(0);
  double onePath = std::numeric_limits<double>::infinity();
  double twoPaths = std::numeric_limits<double>::infinity();
  for (int32_t path = -reach; path <= reach; ++path) {
    if (path == 0) continue;
    const PathSums other = sums(path);
    if (other.withItself > 0.0) onePath = std::min(onePath, look - other.withLook * other.withLook / other.withItself);
    // Least squares over the two shapes; shapes too alike to separate are skipped.
    const double det = direct.withItself * other.withItself - other.withDelay * other.withDelay;
    if (!(det > 1e-9 * direct.withItself * other.withItself)) continue;
    const double atDelay = (other.withItself * direct.withLook - other.withDelay * other.withLook) / det;
    const double atOther = (direct.withItself * other.withLook - other.withDelay * direct.withLook) / det;
    const double misfit = look - atDelay * direct.withLook - atOther * other.withLook;
    // An echo adds the signal once more; a path taken away would only
    // shape a lobe's flank to the look.
    if (atOther >= 0.0 && misfit < twoPaths) {
      twoPaths = misfit;
      fit.other = path;
      fit.atDelay = atDelay;
      fit.atOther = atOther;
    }
  }
  if (fit.other == 0) return fit;
  twoPaths = std::max(twoPaths, 0.0);
  const bool nearlyWhole = twoPaths <= DirectPathFit::kNearlyWhole * look && fit.atDelay > 0.0;
  const bool farBetter = twoPaths <= DirectPathFit::kFarBetterThanOnePath * std::max(onePath, 0.0);
  const bool apart = shape(fit.other) <= DirectPathFit::kPathsApart;
  fit.stands = nearlyWhole && farBetter && apart && fit.atDelay >= std::fabs(fit.atOther);
  fit.explains =
      nearlyWhole && (farBetter || (apart && fit.atDelay >= DirectPathFit::kLeastShareAtDelay * fit.atOther));
  return fit;
}
