// Why a frame's delay is reliable or not: the first condition the frame
// failed, or Reliable. docs/reliable.md has one row per reason.
#pragma once

#include <cstdint>

enum class ReliableReason : uint8_t {
  Reliable = 0,
  NoDelayInForce,          // the state holds no delay it vouches for (searching, held, fixed, ...)
  Padding,                 // some of the frame's samples are padding, not input
  InPause,                 // the frame lies in a pause of the signal
  OwnSamplesUnsure,        // a falling tail only, or not yet paired since a gap
  WeakPeak,                // the correlation is below a strong peak's
  NoDelayConfirmed,        // no search confirmed the delay, or one left it open since
  AwaitsRecheck,           // a search's delay that no re-check has agreed with yet
  BeyondRange,             // the delay lies beyond the asked range
  OutOfReach,              // the confirming blocks do not reach the frame (a pause between)
  OffConfirmedDelay,       // the frame's delay is not the one confirmed (or the drift's line)
  Imprecise,               // the confirming blocks placed the delay only to within more than 3 samples
  NearSettledDelay,        // a few samples off the settled delay, which no probe found gone
  BlocksDisagree,          // the newest blocks or the frame's own samples say otherwise
  NotWitnessedOff,         // witness: the frame's samples show the reference moved off the delay
  NotWitnessedUnresolved,  // witness: too little evidence to place the delay to half a sample
  NotWitnessedTwoPaths,    // witness: the path leans off the delay as it did from the first (a close reflection)
  NotWitnessedQuiet,       // witness: too quiet, or the correlation not clear of chance
  NotWitnessedUnpaired,    // witness: both sides hold their usual material, which does not pair at the delay
  NotWitnessedPolarity,    // witness: the frame pairs against the pair's polarity
  AgainstPolarity,         // the frame's correlation is a strong peak's, against the pair's polarity
};

// The reason's name as the CSV writes it ("reliable", "padding", ...).
const char* ReliableReasonName(ReliableReason reason);
