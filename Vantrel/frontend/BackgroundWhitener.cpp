#include "Vantrel/frontend/BackgroundWhitener.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Vantrel/frontend/FrontEndAlloc.h"

namespace {

// The lag window's width in lags (Gaussian): a tone's line is widened a
// little, so that a filter learnt from one chord still notches it when
// the notes beat or the rate is a little off.
constexpr double kLagWindow = 100.0;
// White noise added to the background's spectrum, relative to its power:
// no band is flattened by more than 30 dB.
constexpr double kNoiseFloor = 1e-3;
// A background whose prediction leaves more than this share of its power
// (less than 10 dB of prediction gain) is flat enough as it is.
constexpr double kFlatBackground = 0.1;

// `index` moved by `by`, at most a ring's length either way, kept in the
// ring (without a division per sample).
int Moved(int index, int64_t by, int ringLength) {
  const int64_t moved = int64_t(index) + by;
  return int(moved < 0 ? moved + ringLength : (moved >= ringLength ? moved - ringLength : moved));
}

}  // namespace

CBackgroundWhitener::~CBackgroundWhitener() { Free(); }

bool CBackgroundWhitener::Init(int ringLength) {
  Free();
  if (ringLength <= 0) return true;
  m_ref = AllocateZeroed<float>(size_t(ringLength), "the re-check's filtered reference");
  m_test = m_ref == nullptr ? nullptr : AllocateZeroed<float>(size_t(ringLength), "the re-check's filtered test");
  if (m_test == nullptr) {
    Free();
    return false;
  }
  m_ringLength = ringLength;
  return true;
}

void CBackgroundWhitener::Free() {
  FreeArray(m_ref);
  FreeArray(m_test);
  m_ringLength = 0;
  Clear();
}

void CBackgroundWhitener::Clear() {
  std::fill(std::begin(m_autocorrelation), std::end(m_autocorrelation), 0.0);
  std::fill(std::begin(m_filter), std::end(m_filter), 0.0);
  m_learnt = 0;
  m_whitening = false;
  m_refDone = m_testDone = -1;
}

void CBackgroundWhitener::Learn(const float* ring, int end, int ringLength, int count) {
  if (m_whitening || ring == nullptr || count <= kOrder || count > ringLength) return;
  const int first = Moved(end, -int64_t(count), ringLength);
  for (int lag = 0; lag <= kOrder; ++lag) {
    double sum = 0.0;
    for (int n = lag; n < count; ++n) {
      const int at = Moved(first, n, ringLength);
      sum += double(ring[at]) * double(ring[Moved(at, -lag, ringLength)]);
    }
    m_autocorrelation[lag] += sum;
  }
  ++m_learnt;
}

bool CBackgroundWhitener::Engage(bool testHasPauses) {
  if (m_whitening) return true;
  if (m_ringLength == 0 || m_learnt < kLearningBlocks || testHasPauses || !(m_autocorrelation[0] > 0.0)) return false;
  // Levinson-Durbin over the windowed autocorrelation.
  double r[kOrder + 1];
  for (int lag = 0; lag <= kOrder; ++lag) {
    const double x = double(lag) / kLagWindow;
    r[lag] = m_autocorrelation[lag] * std::exp(-0.5 * x * x);
  }
  r[0] *= 1.0 + kNoiseFloor;
  double a[kOrder + 1] = {1.0};
  double error = r[0];
  for (int i = 1; i <= kOrder; ++i) {
    double acc = r[i];
    for (int j = 1; j < i; ++j) acc += a[j] * r[i - j];
    const double k = -acc / error;
    double previous[kOrder + 1];
    std::copy(a, a + i, previous);
    for (int j = 1; j < i; ++j) a[j] = previous[j] + k * previous[i - j];
    a[i] = k;
    error *= 1.0 - k * k;
    if (!(error > 0.0)) return false;
  }
  // A background nearly flat already (hiss) has nothing to flatten.
  if (error > kFlatBackground * r[0]) {
    m_learnt = 0;
    std::fill(std::begin(m_autocorrelation), std::end(m_autocorrelation), 0.0);
    return false;
  }
  std::copy(a, a + kOrder + 1, m_filter);
  m_whitening = true;
  m_refDone = m_testDone = -1;
  return true;
}

bool CBackgroundWhitener::Follow(const float* refRing, int refEnd, const float* testRing, int testEnd, int ringLength) {
  if (!m_whitening || ringLength != m_ringLength) return false;
  FollowRing(refRing, refEnd, ringLength, m_ref, &m_refDone);
  FollowRing(testRing, testEnd, ringLength, m_test, &m_testDone);
  return true;
}

void CBackgroundWhitener::FollowRing(const float* ring, int end, int ringLength, float* out, int* done) const {
  // Each filtered sample depends on the ring's samples at and before its
  // place only, which stay until the ring wraps: what was filtered stays
  // right, and only the samples received since are filtered.
  const int fresh = *done < 0 ? ringLength : Moved(end, -int64_t(*done), ringLength);
  for (int n = fresh; n > 0; --n) {
    const int at = Moved(end, -int64_t(n), ringLength);
    double sum = 0.0;
    for (int k = 0; k <= kOrder; ++k) sum += m_filter[k] * double(ring[Moved(at, -k, ringLength)]);
    out[at] = float(sum);
  }
  *done = end;
}
