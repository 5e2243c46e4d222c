/*
 * Maps each ReliableReason to the fixed lowercase, underscore-joined name the header says the CSV
 * writes, by a switch with one case per enumerator.
 */
#include "Vantrel/ReliableReason.h"

// Returns pointers to string literals, so the caller must not free them and they stay valid for
// the whole program.
const char* ReliableReasonName(ReliableReason reason) {
  // There is no default label, so a switch-coverage warning can flag a new enumerator that lacks a
  // case here; at run time such a value falls through to "unknown".
  switch (reason) {
    case ReliableReason::Reliable: return "reliable";
    case ReliableReason::NoDelayInForce: return "no_delay_in_force";
    case ReliableReason::Padding: return "padding";
    case ReliableReason::InPause: return "in_pause";
    case ReliableReason::OwnSamplesUnsure: return "own_samples_unsure";
    case ReliableReason::WeakPeak: return "weak_peak";
    case ReliableReason::NoDelayConfirmed: return "no_delay_confirmed";
    case ReliableReason::AwaitsRecheck: return "awaits_recheck";
    case ReliableReason::BeyondRange: return "beyond_range";
    case ReliableReason::OutOfReach: return "out_of_reach";
    case ReliableReason::OffConfirmedDelay: return "off_confirmed_delay";
    case ReliableReason::Imprecise: return "imprecise";
    case ReliableReason::NearSettledDelay: return "near_settled_delay";
    case ReliableReason::BlocksDisagree: return "blocks_disagree";
    case ReliableReason::NotWitnessedOff: return "not_witnessed_off";
    case ReliableReason::NotWitnessedUnresolved: return "not_witnessed_unresolved";
    case ReliableReason::NotWitnessedTwoPaths: return "not_witnessed_two_paths";
    case ReliableReason::NotWitnessedQuiet: return "not_witnessed_quiet";
    case ReliableReason::NotWitnessedUnpaired: return "not_witnessed_unpaired";
    case ReliableReason::NotWitnessedPolarity: return "not_witnessed_polarity";
    case ReliableReason::AgainstPolarity: return "against_polarity";
  }
  // Reached only for a value outside the 21 enumerators. For example,
  // static_cast<ReliableReason>(200) fits the uint8_t underlying type but matches no case.
  return "unknown";
}
