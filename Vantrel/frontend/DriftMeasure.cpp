/*
 * Sums the samples a confirmed delay moved and the frames taken into a fading per-frame rate,
 * restarting on the first or a far-off confirmation.
 */
#include "Vantrel/frontend/DriftMeasure.h"

#include <cmath>

bool CDriftMeasure::Confirmation(double moved, double frames, double restartBeyond) {
  if (!m_known || std::fabs(moved - PerFrame() * frames) > restartBeyond) {
    m_known = true;
    m_samples = 0.0;
    m_frames = 0.0;
    return true;
  }
  m_samples += moved;
  m_frames += frames;
  // Halving both keeps the rate (6 samples over 300 frames becomes 3 over 150) while letting newer
  // confirmations weigh more.
  if (m_frames > kFadeFrames) {
    m_samples *= 0.5;
    m_frames *= 0.5;
  }
  return false;
}

bool CDriftMeasure::Along(int offset) const {
  const double perFrame = PerFrame();
  return std::fabs(perFrame) >= kNoticeable && perFrame * double(offset) > 0.0;
}
