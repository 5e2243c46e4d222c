// A steady chord as a background of the test alone, and speech-like pairs
// under it: tonal material the reference does not hold, which lends short
// blocks chance peaks and lowers every frame's correlation.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "frontend/speech_like.h"
#include "frontend/tracked_truth.h"

// A steady chord of three notes with their harmonics, at `rms`.
inline std::vector<float> SteadyChord(size_t length, int rate, double rms) {
  static constexpr double kNotes[] = {220.0, 277.18, 329.63};
  std::vector<double> chord(length, 0.0);
  double energy = 0.0;
  for (size_t n = 0; n < length; ++n) {
    const double t = double(n) / rate;
    for (double note : kNotes)
      for (int h = 1; h <= 6; ++h) chord[n] += std::sin(2.0 * M_PI * note * h * t + h) / h;
    energy += chord[n] * chord[n];
  }
  const double scale = rms / std::sqrt(energy / double(length));
  std::vector<float> out(length);
  for (size_t n = 0; n < length; ++n) out[n] = float(std::round(scale * chord[n]));
  return out;
}

inline double Rms(const std::vector<float>& x) {
  double energy = 0.0;
  for (float v : x) energy += double(v) * v;
  return std::sqrt(energy / double(x.size()));
}

// 8 s of speech-like sound at `rate`, the test `truth` late under a steady
// chord `belowDb` below the speech.
inline FilePair SpeechUnderAChord(const Truth& truth, int rate, unsigned seed, double belowDb) {
  const std::vector<float> speech = SpeechLike(8 * size_t(rate), rate, seed);
  FilePair pair = PairOfTruth(speech, truth, rate);
  const std::vector<float> notes = SteadyChord(speech.size(), rate, Rms(speech) / std::pow(10.0, belowDb / 20.0));
  for (size_t n = 0; n < pair.test.size(); ++n)
    pair.test[n] = std::clamp(pair.test[n] + notes[n], -32768.0f, 32767.0f);
  return pair;
}
