// How far the frames' own correlation at the delay falls from what their
// level over the noise lets it reach, learned from the handed-out frames
// that held. On an exact pair every frame reaches it; under an echo, a
// room or a background they scatter about it, with a long tail (a frame
// whose echo cancels it correlates next to nothing). A frame strays when
// it falls short of the mean by far more than the frames learned ever
// did: kDeviations standard deviations, kWidestTimes the widest fall
// learned, and kLeastShortfall (the rounding of quantised samples). On an
// exact pair that shows a step of a few samples at once, where any fixed
// collapse would let it pass; on a scattered pair it asks nearly nothing.
// Under noise a step of a few samples lowers each frame less than that,
// but every frame: kRunFrames frames in a row each short of the mean by
// kRunDeviations standard deviations stray as well (a scattered pair's
// long tail is single frames).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Vantrel/frontend/FrontEndInternal.h"

class FRONT_END_INTERNAL CFrameSpread {
 public:
  // Frames learned before a shortfall is judged at all.
  static constexpr int64_t kLeastFrames = 128;
  static constexpr double kDeviations = 16.0;
  static constexpr double kWidestTimes = 8.0;
  static constexpr double kLeastShortfall = 0.02;
  static constexpr double kRunDeviations = 4.0;
  static constexpr int32_t kRunFrames = 3;

  void Clear() {
    m_count = 0;
    m_sum = 0.0;
    m_sumSquares = 0.0;
    m_widest = 0.0;
    m_run = 0;
  }
  // A frame that held: its correlation less its reach.
  void Learn(double difference) {
    ++m_count;
    m_sum += difference;
    m_sumSquares += difference * difference;
    m_widest = std::max(m_widest, m_sum / double(m_count) - difference);
  }
  // Whether a frame falling `difference` from its reach lies far outside
  // the frames learned; `scatter`: its own sampling scatter.
  bool Strayed(double difference, double scatter) const {
    return Below(difference, scatter,
                 [&](double spread) { return std::max(kDeviations * spread, kWidestTimes * m_widest); });
  }
  // A frame that was not Strayed: whether it ends a run of kRunFrames
  // frames each kRunDeviations below (call before Learn).
  bool EndsRunBelow(double difference, double scatter) {
    const bool below = Below(difference, scatter, [](double spread) { return kRunDeviations * spread; });
    m_run = below ? m_run + 1 : 0;
    return m_run >= kRunFrames;
  }

 private:
  int64_t m_count = 0;
  double m_sum = 0.0;
  double m_sumSquares = 0.0;
  double m_widest = 0.0;  // the furthest a learned frame fell below the mean of its time
  int32_t m_run = 0;       // frames in a row kRunDeviations below

  template <class Allowed>
  bool Below(double difference, double scatter, Allowed allowed) const {
    if (m_count < kLeastFrames) return false;
    const double n = double(m_count);
    const double mean = m_sum / n;
    const double spread = std::sqrt(std::max(0.0, m_sumSquares / n - mean * mean));
    return difference < mean - allowed(spread) - std::max(kLeastShortfall, scatter);
  }
};
