// A test that carries a steady background of its own (a chord, a hum,
// noise that never pauses) lends the re-check's short blocks its strong,
// narrow bands: a block of quiet speech then correlates with the
// reference mostly through them, at the delay hardly clear of chance and
// by chance as high elsewhere. Filtered alike, both signals keep their
// delay; filtered by the prediction-error filter of the background's own
// spectrum, the background is flat and no band outweighs the speech.
//
// The filter is learnt from the test where the reference at the delay is
// too quiet to re-check (the test there holds the background alone), and
// only where the test never falls silent: a test with pauses carries no
// background to flatten, and one learnt from an echo's or a room's tail
// would only sharpen the speech. Once learnt it stays for the run, so that
// every block the re-check holds was filtered the same way.
#pragma once

#include <cstdint>

#include "Vantrel/frontend/FrontEndInternal.h"

class FRONT_END_INTERNAL CBackgroundWhitener {
 public:
  // The prediction filter's order: a dozen tones and their neighbours.
  static constexpr int kOrder = 24;
  // Background blocks learnt before the filter is set.
  static constexpr int kLearningBlocks = 16;

  CBackgroundWhitener() = default;
  ~CBackgroundWhitener();
  CBackgroundWhitener(const CBackgroundWhitener&) = delete;
  CBackgroundWhitener& operator=(const CBackgroundWhitener&) = delete;

  // Filtered copies of two rings of `ringLength` samples; false when
  // memory runs out (noted as the front end notes it).
  bool Init(int ringLength);
  void Free();
  // A new run: nothing learnt, nothing filtered.
  void Clear();

  // The test's `count` samples ending at `end` of its ring hold the
  // background alone.
  void Learn(const float* ring, int end, int ringLength, int count);
  // Enough background learnt: sets the filter (true) unless the test has
  // pauses, or the background is too regular for a stable filter.
  bool Engage(bool testHasPauses);
  bool Whitening() const { return m_whitening; }

  // Filters what the rings received up to their newest samples (ending at
  // `refEnd` and `testEnd`) into the filtered rings, at the same places;
  // false while it does not whiten (or for rings of another length).
  bool Follow(const float* refRing, int refEnd, const float* testRing, int testEnd, int ringLength);
  const float* Reference() const { return m_ref; }
  const float* Test() const { return m_test; }

  // The filter's coefficients, 1 first (for tests).
  const double* Filter() const { return m_filter; }

 private:
  void FollowRing(const float* ring, int end, int ringLength, float* out, int* done) const;

  float* m_ref = nullptr;
  float* m_test = nullptr;
  int m_ringLength = 0;
  double m_autocorrelation[kOrder + 1] = {};
  int m_learnt = 0;
  double m_filter[kOrder + 1] = {};
  bool m_whitening = false;
  int m_refDone = -1;  // where each filtered ring ends; -1: nothing filtered
  int m_testDone = -1;
};
