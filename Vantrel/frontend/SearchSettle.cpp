#include "Vantrel/frontend/SearchSettle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Vantrel/DelaySearchRange.h"
#include "Vantrel/frontend/DelayState.h"
#include "Vantrel/frontend/LobePlacement.h"

namespace {

// The candidates are the delays within kSettleReach of the pick; the sums
// reach two delays further on either side, which the twice sharpened
// correlation of the outer candidates needs.
constexpr int kCandidates = 2 * kSettleReach + 1;
constexpr int kFirst = 2;  // the first candidate's sums
constexpr int kSums = kCandidates + 2 * kFirst;
constexpr int kPick = kFirst + kSettleReach;  // the pick's sums

// The sums of a stretch at each candidate delay and two beyond either end.
struct CandidateSums {
  StretchSums at[kSums];
  uint64_t frames = 0;

  // Adds a frame of `count` samples; to `loud` as well where both signals
  // hold energy at the pick, as a search block must.
  void Add(const EstimationBlocks& blocks, int32_t pick, uint32_t count, CandidateSums* loud) {
    StretchSums frame[kSums];
    // The collapse's delays and the sums their twice sharpened values read
    // exactly; the placement's further delays need no more than single
    // precision, whose error lies far below the differences between lags.
    for (int k = 0; k < kSums; ++k) {
      const bool near = std::abs(k - kPick) <= kSettleBias + kFirst;
      const int delay = pick - kPick + k;
      frame[k] = near ? CDelayEstimator::PairedSums(blocks, delay, count)
                      : CDelayEstimator::QuickPairedSums(blocks, delay, count);
    }
    const double least = DELAY_SEARCH_BLOCK_ENERGY_PER_SAMPLE * double(count);
    const bool isLoud = frame[kPick].aa > least && frame[kPick].bb > least;
    for (CandidateSums* sums : {this, isLoud ? loud : nullptr}) {
      if (sums == nullptr) continue;
      ++sums->frames;
      for (int k = 0; k < kSums; ++k) {
        sums->at[k].aa += frame[k].aa;
        sums->at[k].bb += frame[k].bb;
        sums->at[k].ab += frame[k].ab;
      }
    }
  }
  // The normalised correlation at sums entry k on the side `sign` gives;
  // 0 without energy.
  double At(int k, double sign) const {
    const double energy = at[k].aa * at[k].bb;
    return energy > 0.0 ? sign * at[k].ab / std::sqrt(energy) : 0.0;
  }
  // Below the share of `quality` (percent) that says the delay has gone,
  // at every delay within kSettleBias of the pick; a stretch without
  // energy says nothing.
  bool Collapsed(double sign, double quality) const {
    bool any = false;
    for (int k = kPick - kSettleBias; k <= kPick + kSettleBias; ++k) {
      if (at[k].aa * at[k].bb <= 0.0) continue;
      any = true;
      if (100.0 * At(k, sign) >= CDelayCheck::kCollapse * quality) return false;
    }
    return any;
  }
  // The offset from the pick, within `reach` of it, of the delay
  // correlating best on the side `sign` gives, plainly or `sharpened`
  // twice (LobePlacement.h: five seconds of sums bear the second
  // differences' weight on the high frequencies, where at 96 kHz speech's
  // lobe still merges with a close echo's once sharpened); kNone where
  // nothing was summed.
  static constexpr int kNone = kCandidates;
  int Best(double sign, bool sharpened, int reach) const {
    int best = kNone;
    double bestValue = 0.0;
    for (int offset = -reach; offset <= reach; ++offset) {
      const int k = kPick + offset;
      if (at[k].aa * at[k].bb <= 0.0) continue;
      const double value =
          sharpened ? SharpenedTwice(At(k - 2, sign), At(k - 1, sign), At(k, sign), At(k + 1, sign), At(k + 2, sign))
                    : At(k, sign);
      if (best == kNone || value > bestValue) {
        best = offset;
        bestValue = value;
      }
    }
    return best;
  }
};

// Both signals of `later` hold per frame at least kAsLoud of the energy
// they held in `earlier`, at the pick.
bool AsLoud(const CandidateSums& later, const CandidateSums& earlier) {
  constexpr double kAsLoud = 0.1;  // -10 dB
  const StretchSums& a = later.at[kPick];
  const StretchSums& b = earlier.at[kPick];
  const double n = double(later.frames), m = double(earlier.frames);
  return n > 0.0 && m > 0.0 && a.aa / n >= kAsLoud * b.aa / m && a.bb / n >= kAsLoud * b.bb / m;
}

}  // namespace

void SettleSearchDelay(CDelayStateMachine& machine, int sampleRate, const SettleFrameReader& readFrame) {
  const CORRRESULT* pick = machine.Estimator().Result();
  const uint32_t frame = machine.Settings().frameLength;
  if (pick == nullptr || frame == 0 || sampleRate <= 0) return;
  const int32_t delay = pick->delay;
  const double sign = pick->quality < 0.0f ? -1.0 : 1.0;
  const uint64_t frames = uint64_t(std::ceil(kSettleSeconds * double(sampleRate) / double(frame)));
  CandidateSums halves[2], loud[2];
  uint64_t read = 0;
  EstimationBlocks blocks;
  int64_t halfEnd[2] = {};
  while (read < frames && readFrame(&blocks)) {
    const int half = 2 * read < frames ? 0 : 1;
    halves[half].Add(blocks, delay, frame, &loud[half]);
    halfEnd[half] = blocks.streamEnd + (delay < 0 ? int64_t(delay) : 0);
    ++read;
  }
  if (4 * read < frames) return;
  const double quality = std::fabs(double(pick->quality));
  // The later half collapsed, and the earlier one too, or it already
  // peaked at an edge, leaning the way the delay went, while the later
  // one holds material as it did (a pause with a noise floor correlates
  // nowhere).
  const int lean = loud[0].Best(sign, false, kSettleBias);
  const bool leaning = (lean == -kSettleBias || lean == kSettleBias) && AsLoud(loud[1], loud[0]);
  const bool firstGone = loud[0].Collapsed(sign, quality);
  if (loud[1].Collapsed(sign, quality) && (firstGone || leaning)) {
    const int gone = firstGone ? 0 : 1;
    DelayMove left;
    left.moved = true;
    left.from = left.to = delay;
    left.collapsed = true;
    left.correlation = QualityPercent(100.0 * loud[gone].At(kPick, sign));
    left.searchCorrelation = QualityPercent(quality);
    left.at = halfEnd[gone];
    machine.SearchDelayLeft(left);
    return;
  }
  CandidateSums whole = halves[0];
  for (int k = 0; k < kSums; ++k) {
    whole.at[k].aa += halves[1].at[k].aa;
    whole.at[k].bb += halves[1].at[k].bb;
    whole.at[k].ab += halves[1].at[k].ab;
  }
  // The delay goes where the twice sharpened correlation tops, the same
  // over the whole stretch and each half: a close echo leans the plain one
  // off it.
  const int best = whole.Best(sign, true, kSettleReach);
  const bool inside = best > -kSettleReach && best < kSettleReach;
  if (!inside || best == 0 || halves[0].Best(sign, true, kSettleReach) != best ||
      halves[1].Best(sign, true, kSettleReach) != best)
    return;
  machine.SettleSearchAt(delay + best, std::max(halfEnd[0], halfEnd[1]));
}
