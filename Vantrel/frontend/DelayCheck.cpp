#include "Vantrel/frontend/DelayCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Mathlib/MathlibPrim.h"
#include "Vantrel/DelaySearchRange.h"
#include "Vantrel/frontend/DelayState.h"
#include "Vantrel/frontend/DirectPath.h"
#include "Vantrel/frontend/FrontEndAlloc.h"
#include "Vantrel/frontend/PairedBlock.h"

namespace {

constexpr int32_t kLags = CDelayCheck::kLags;
constexpr int kLagCount = 2 * kLags + 1;

// The lag of the largest value, the one nearest lag 0 among equal ones.
int32_t PeakLag(const double (&rho)[kLagCount]) {
  int32_t best = 0;
  for (int32_t lag = 1; lag <= kLags; ++lag)
    for (const int32_t at : {lag, -lag})
      if (rho[at + kLags] > rho[best + kLags]) best = at;
  return best;
}

// The normalised correlation at each lag of sums, on the side `sign` gives.
void Normalised(double aa, const double (&ab)[kLagCount], const double (&bb)[kLagCount], float sign,
                double (&rho)[kLagCount]) {
  const double side = sign < 0.0f ? -1.0 : 1.0;
  for (int k = 0; k < kLagCount; ++k) {
    const double energy = aa * bb[k];
    rho[k] = energy > 0.0 ? side * ab[k] / std::sqrt(energy) : 0.0;
  }
}

// A run of blocks off the same way, counted on that side, after one more
// block that lies `side` (0: not off).
int32_t RunOnSide(int32_t run, int32_t side) {
  if (side == 0) return 0;
  return run * side > 0 ? run + side : side;
}

// The lags either side where an echo is sought, at most `lags`: the
// reference's own correlation must leave most of a block of `length` to
// sum over.
int32_t ReachWithin(int64_t lags, uint32_t length) {
  const int64_t most = std::min<int64_t>(lags, int64_t(length / 8) - kLags);
  return int32_t(std::clamp<int64_t>(most, 0, CDelayCheck::kMaxEchoReach));
}

// The test's energy over the block's even samples at each lag, as the sums
// of AddBlockSums pair them: test sample j + kLags - lag pairs with
// reference sample j at lag `lag`, and entry k holds lag kLags - k, over
// test samples k, k + 2, ... (each entry slides its neighbour's by one).
void TestEnergiesByEntry(const float* testEven, const float* testOdd, int32_t half, double (&bbByEntry)[kLagCount]) {
  for (int k = 0; k < 2; ++k) {
    const float* side = k == 0 ? testEven : testOdd;
    bbByEntry[k] = duvuvDotF32(side, side, half);
    for (int e = k + 2, m = 1; e < kLagCount; e += 2, ++m) {
      const double leaving = side[m - 1], entering = side[m - 1 + half];
      bbByEntry[e] = std::max(0.0, bbByEntry[e - 2] - leaving * leaving + entering * entering);
    }
  }
}

// The sums of the reference's even samples with the test at each lag
// (index lag + kLags): even lags against the test's even samples, odd lags
// against its odd ones. False where the correlation cannot run.
bool CrossByLag(const float* refEven, const float* testEven, const float* testOdd, int32_t half,
                double (&cross)[kLagCount]) {
  const int32_t halfStretch = half + kLags;
  // The correlation's vector passes take lags four at a time; the lags
  // left over cost less as dot products than as its one-lag sums.
  constexpr int kInPasses = kLags / 4 * 4;
  float evenSums[kInPasses], oddSums[kInPasses];
  if (duvuvCrossCorrF32(0, refEven, half, testEven, halfStretch, evenSums, kInPasses, 0) != 0 ||
      duvuvCrossCorrF32(0, refEven, half, testOdd, halfStretch, oddSums, kInPasses, 0) != 0)
    return false;
  for (int m = 0; m <= kLags; ++m) {
    const bool inPasses = m < kInPasses;
    cross[kLagCount - 1 - 2 * m] = inPasses ? evenSums[m] : duvuvDotF32(refEven, testEven + m, half);
    if (m < kLags) cross[kLagCount - 2 - 2 * m] = inPasses ? oddSums[m] : duvuvDotF32(refEven, testOdd + m, half);
  }
  return true;
}

}  // namespace

CDelayCheck::~CDelayCheck() {
  FreeArray(m_ref);
  FreeArray(m_test);
  FreeArray(m_halves);
}

bool CDelayCheck::Configure(uint32_t block, int sampleRate) {
  FreeArray(m_ref);
  FreeArray(m_test);
  FreeArray(m_halves);
  m_ready = false;
  m_block = block;
  Clear();
  if (block == 0 || sampleRate <= 0) return false;
  const double perLook = std::round(kLookSeconds * double(sampleRate) / double(block));
  m_lookBlocks = int32_t(std::clamp(perLook, 2.0, double(Look::kMaxBlocks)));
  m_maxInterval = int64_t(kMaxIntervalSeconds * double(sampleRate));
  m_collapsedRunLimit = int64_t(kCollapsedRunSeconds * double(sampleRate));
  m_echoReach = ReachWithin(std::llround(kEchoSeconds * double(sampleRate)), block);
  m_watchReach = ReachWithin(std::llround(kWatchedEchoSeconds * double(sampleRate)), block);
  if (!m_lookAlikes.Configure(block, sampleRate)) return false;
  m_leadInOffSpan = int64_t(kLeadInOffSeconds * double(sampleRate));
  m_leadInBlock = uint32_t(std::clamp<double>(kLeadInSeconds * double(sampleRate), kLeastLeadInBlock, double(block)));
  m_ref = AllocateZeroed<float>(block, "the delay check's reference block");
  m_test = AllocateZeroed<float>(size_t(block) + 2 * kLags, "the delay check's test stretch");
  m_halves = AllocateZeroed<float>(3 * ((size_t(block) + 1) / 2) + 2 * kLags, "the delay check's half samples");
  m_ready = m_ref != nullptr && m_test != nullptr && m_halves != nullptr;
  if (!m_ready) {
    FreeArray(m_ref);
    FreeArray(m_test);
    FreeArray(m_halves);
  }
  return m_ready;
}

void CDelayCheck::Clear() {
  m_nextWatched = 0;
  m_offRun = 0;
  m_leadInCollapsedFrom = -1;
  m_leadInCollapsedEnd = 0;
  m_leadInGone = false;
  m_leadInOffRun = 0;
  m_leadInOffFrom = 0;
  m_leadInOff = false;
  m_nextLeadInWatch = 0;
  m_searchFirst = 0;
  m_planned = false;
  m_judged = false;
  m_suspect = false;
  m_failed = false;
  m_doubted = false;
  m_collapsedRun = 0;
  m_vanishedInRun = false;
  m_move = DelayMove{};
  m_look = Look{};
  m_interval = 0;
  m_probeAsked = false;
  m_probeEnd = INT64_MIN / 2;
  m_probeGone = false;
}

void CDelayCheck::StartLook(int32_t blocks) {
  m_lookSawOff = false;
  m_look = Look{};
  m_target = std::clamp<int32_t>(blocks, 1, Look::kMaxBlocks);
}

void CDelayCheck::Plan(int64_t alignedEnd, int64_t searchEnd) {
  m_planned = true;
  const int64_t block = int64_t(m_block);
  // The first look's blocks end where the search's did, as many as fit
  // since the inputs began; without such blocks it starts with the frames.
  const int64_t fit = searchEnd / block;
  if (fit >= 1 && searchEnd >= alignedEnd) {
    const int32_t blocks = int32_t(std::min<int64_t>(fit, m_lookBlocks));
    StartLook(blocks);
    m_nextDue = searchEnd - (blocks - 1) * block;
  } else {
    StartLook(m_lookBlocks);
    m_nextDue = alignedEnd + block;
  }
  m_interval = int64_t(m_lookBlocks) * block;
}

void CDelayCheck::Note(const EstimationBlocks& blocks, int delay, float quality, SampleSpan searchBlocks) {
  if (!m_ready || m_failed) return;
  const int64_t alignedEnd = blocks.streamEnd + (delay < 0 ? int64_t(delay) : 0);
  m_searchEnd = searchBlocks.end;
  m_searchFirst = searchBlocks.first;
  if (m_probeAsked) Probe(blocks, delay, quality, alignedEnd);
  if (alignedEnd <= m_searchFirst) JudgeLeadIn(blocks, delay, quality, alignedEnd);
  if (!m_planned) Plan(alignedEnd, m_searchEnd);
  const bool due = alignedEnd >= m_nextDue;
  if (!due && alignedEnd < m_nextWatched) return;
  // A block watched only sums its newer half: watching is most of the
  // check's cost, and a step shows in any part after it.
  Look own;
  if (!TakeBlock(blocks, delay, quality, due ? m_block : m_block / 2, &own)) return;
  const bool doubted = Watch(own, blocks, delay, quality, alignedEnd);
  // After a block off on its own the next comes half a block on, its newer
  // half all new samples: a step under an echo is doubted that much sooner.
  m_nextWatched = alignedEnd + int64_t(m_offRun != 0 ? m_block / 2 : m_block);
  if (doubted || !due) return;
  m_look.AddBlock(own);
  ++m_look.taken;
  if (m_doubted) m_lookAlikes.Add(blocks, delay);
  m_nextDue = alignedEnd + int64_t(m_block);
  if (m_look.taken >= m_target) Judge(blocks, delay, alignedEnd, quality);
}

void CDelayCheck::JudgeLeadIn(const EstimationBlocks& blocks, int delay, float quality, int64_t alignedEnd) {
  if (m_leadInGone) return;
  // The newest stretch up to a lead-in block, as far as the inputs reach.
  const int64_t available = alignedEnd - kLags - 1;
  const uint32_t length = uint32_t(std::min<int64_t>(m_leadInBlock, available));
  if (length < kLeastLeadInBlock) return;
  PairedBlock paired;
  if (!ReadPairedBlock(blocks, delay, length, kLags, m_ref, m_test, &paired)) return;
  const int64_t first = alignedEnd - int64_t(length);
  // Most blocks correlate at the delay itself as the search's did: the
  // lags about it need not be summed for them.
  bool holds = HoldsAtTheDelay(paired, length, quality);
  if (!holds) {
    Look look;
    AddBlockSums(paired.ref, paired.test, quality, length, &look);
    // The reference's material against a silent test pairs with nothing there.
    if (look.blocks == 0 && look.referenceOnly == 0) return;
    holds = look.blocks > 0 && !Place(look, quality).collapsed;
  }
  if (holds) {
    // As after a doubt, only a block begun after the collapse vouches again.
    if (first >= m_leadInCollapsedEnd) m_leadInCollapsedFrom = -1;
    WatchLeadIn(paired, blocks, delay, quality, length, alignedEnd);
    return;
  }
  // A collapse doubts the frames at once; one that lasts a block's length
  // (two blocks' worth, as a look and the one that confirms it) says the
  // search's blocks began after a step, and the rest of the lead-in waits.
  m_leadInCollapsedEnd = alignedEnd;
  if (m_leadInCollapsedFrom < 0) m_leadInCollapsedFrom = first;
  if (alignedEnd - m_leadInCollapsedFrom >= 2 * int64_t(m_leadInBlock)) m_leadInGone = true;
}

void CDelayCheck::WatchLeadIn(const PairedBlock& paired, const EstimationBlocks& blocks, int delay, float quality,
                              uint32_t length, int64_t alignedEnd) {
  // Half a block on, as the blocks between looks: a drift does not hurry.
  if (alignedEnd < m_nextLeadInWatch) return;
  m_nextLeadInWatch = alignedEnd + int64_t(length / 2);
  Look own;
  AddBlockSums(paired.ref, paired.test, quality, length, &own);
  // A quiet block leaves the verdict as it was.
  if (own.blocks == 0) return;
  // No look follows in the lead-in to judge a block's lean, and a path at
  // the delay with an echo fits nearly any lean of a flat-topped
  // correlation (speech at 96 kHz): a block there is off wherever no path
  // at the delay stands. An echo's lean follows the local pitch and turns
  // within a tenth of a second; a drift holds, and only a run of blocks
  // off the same way for that long makes the frames wait.
  const int32_t side = OffSide(own, blocks, delay, quality, length, OffBy::NoPathStands);
  m_leadInOffRun = RunOnSide(m_leadInOffRun, side);
  if (m_leadInOffRun == side && side != 0) m_leadInOffFrom = alignedEnd - int64_t(length);
  m_leadInOff = std::abs(m_leadInOffRun) >= kOffBlocksInARow && alignedEnd - m_leadInOffFrom >= m_leadInOffSpan;
}

CDelayCheck::PathVerdict CDelayCheck::PathAtDelay(const EstimationBlocks& blocks, int delay, float quality,
                                                  int32_t echoReach, uint32_t length, Placement* placed) {
  PairedBlock paired;
  if (!ReadPairedBlock(blocks, delay, length, kLags, m_ref, m_test, &paired)) return PathVerdict::Unknown;
  Look look;
  look.echoReach = echoReach;
  AddBlockSums(paired.ref, paired.test, quality, length, &look);
  if (look.blocks == 0) return PathVerdict::Unknown;
  const Placement placement = Place(look, quality);
  if (placed != nullptr) *placed = placement;
  return Off(placement) ? PathVerdict::Gone : PathVerdict::There;
}

void CDelayCheck::Probe(const EstimationBlocks& blocks, int delay, float quality, int64_t alignedEnd) {
  m_probeAsked = false;
  // A block too quiet to judge leaves the verdict to the next probe.
  Placement placement;
  const PathVerdict verdict = PathAtDelay(blocks, delay, quality, m_echoReach, m_block, &placement);
  if (verdict == PathVerdict::Unknown) return;
  m_probeEnd = alignedEnd;
  // Gone lets frames off the delay be reliable: only where the block's
  // correlation collapsed there, or where the block's best fit by two
  // paths leaves next to nothing at the delay. Under an echo nearly as
  // strong as the direct sound, one block's fit weighs the echo above the
  // direct path about as often as below it.
  m_probeGone =
      verdict == PathVerdict::Gone && (placement.collapsed || placement.shareAtDelay <= kProbeGoneShare);
}

bool CDelayCheck::HoldsAtTheDelay(const PairedBlock& paired, uint32_t length, float quality) {
  const int32_t n = int32_t(length);
  const float* test = paired.test + kLags;
  const double aa = duvuvDotF32(paired.ref, paired.ref, n);
  const double bb = duvuvDotF32(test, test, n);
  const double least = DELAY_SEARCH_BLOCK_ENERGY_PER_SAMPLE * double(n);
  if (aa <= least || bb <= least) return false;
  const double side = quality < 0.0f ? -1.0 : 1.0;
  const double rho = side * double(duvuvDotF32(paired.ref, test, n)) / std::sqrt(aa * bb);
  return rho >= kCollapse * std::fabs(double(quality)) / 100.0;
}

bool CDelayCheck::TakeBlock(const EstimationBlocks& blocks, int delay, float sign, uint32_t length, Look* own) {
  PairedBlock paired;
  if (!ReadPairedBlock(blocks, delay, length, kLags, m_ref, m_test, &paired)) return false;
  AddBlockSums(paired.ref, paired.test, sign, length, own);
  return true;
}

bool CDelayCheck::Watch(const Look& own, const EstimationBlocks& blocks, int delay, float quality, int64_t alignedEnd) {
  // A quiet block says nothing either way; a look found off is judged by
  // the look that confirms it. A block is off where its own peak lies off
  // and neither a path at the delay nor a collapse explains it.
  if (own.blocks == 0 || m_suspect) return false;
  const int32_t side = OffSide(own, blocks, delay, quality, m_block, OffBy::NoPathExplains);
  m_offRun = RunOnSide(m_offRun, side);
  if (side != 0) m_lookSawOff = true;
  if (std::abs(m_offRun) < kOffBlocksInARow || m_doubted) return false;
  m_offRun = 0;
  return Doubt(alignedEnd);
}

int32_t CDelayCheck::OffSide(const Look& own, const EstimationBlocks& blocks, int delay, float quality,
                             uint32_t length, OffBy rule) {
  if (std::abs(own.peaks[0]) <= kLeastOffset) return 0;
  const int32_t reach = ReachWithin(m_watchReach, length);
  // An echo anywhere within the reach may explain the block: one within
  // the looks' reach is sought first, at half the cost (under a close
  // echo most blocks lean, and this is most of the check's work), and the
  // whole reach only for a block that one leaves off.
  Placement placement;
  const auto notOff = [&](int32_t sought) {
    return PathAtDelay(blocks, delay, quality, sought, length, &placement) != PathVerdict::Gone ||
           placement.collapsed || (rule == OffBy::NoPathExplains && placement.directPathExplains);
  };
  const int32_t nearReach = ReachWithin(m_echoReach, length);
  if ((nearReach > 0 && nearReach < reach && notOff(nearReach)) || notOff(reach)) return 0;
  return placement.offset > 0.0 ? 1 : -1;
}

void CDelayCheck::AddBlockSums(const float* ref, const float* test, float sign, uint32_t length, Look* look) {
  const int64_t block = int64_t(length);
  const int64_t stretch = block + 2 * kLags;
  // The sums run over the block's even samples only: every other product
  // estimates a lag's sum as well where the signals hold little above a
  // quarter of the rate (speech, music), at half the cost. Even lags pair
  // them with the stretch's even samples, odd lags with its odd ones.
  const int32_t half = int32_t((block + 1) / 2);
  const int32_t halfStretch = half + kLags;
  float* refEven = m_halves;
  float* testEven = refEven + half;
  float* testOdd = testEven + halfStretch;
  // Samples taken in pairs split as the parts of complex values; the
  // reference's odd ones land where the test's will.
  const int32_t refPairs = int32_t(block / 2), testPairs = int32_t(stretch / 2);
  if (refPairs > 0) duvuvSplitComplexC32(ref, refEven, testOdd, refPairs);
  if (refPairs < half) refEven[refPairs] = ref[2 * refPairs];
  // The reference's own correlation over its even samples, as the sums
  // below: even lags against its even samples, odd ones against its odd
  // ones (in testOdd until the test is split).
  constexpr int kMostAutocorrLags = (kMaxEchoReach + kLags) / 2 + 1;
  const int32_t autocorrLags = look->echoReach > 0 ? (look->echoReach + kLags) / 2 + 1 : 0;
  float evenAutocorr[kMostAutocorrLags], oddAutocorr[kMostAutocorrLags];
  if (autocorrLags > 0) {
    const int32_t terms = refPairs - autocorrLags + 1;
    if (duvuvCrossCorrF32(0, refEven, terms, refEven, refPairs, evenAutocorr, autocorrLags, 0) != 0 ||
        duvuvCrossCorrF32(0, refEven, terms, testOdd, refPairs, oddAutocorr, autocorrLags, 0) != 0)
      return;
  }
  duvuvSplitComplexC32(test, testEven, testOdd, testPairs);
  // An odd block leaves the stretch without its last odd sample.
  if (testPairs < halfStretch) {
    testEven[testPairs] = test[2 * testPairs];
    testOdd[testPairs] = 0.0f;
  }
  // Single precision is ample for where a peak lies: the sums of a block
  // carry a relative error far below the differences between lags.
  const double aa = duvuvDotF32(refEven, refEven, half);
  double bbByEntry[kLagCount];
  TestEnergiesByEntry(testEven, testOdd, half, bbByEntry);
  // As the search, a block counts only with energy in both signals.
  const double least = DELAY_SEARCH_BLOCK_ENERGY_PER_SAMPLE * double(half);
  if (aa <= least || bbByEntry[kLags] <= least) {
    if (aa > least) ++look->referenceOnly;
    return;
  }
  double cross[kLagCount], energies[kLagCount];
  if (!CrossByLag(refEven, testEven, testOdd, half, cross)) return;
  for (int k = 0; k < kLagCount; ++k) energies[kLagCount - 1 - k] = bbByEntry[k];
  look->Add(aa, cross, energies, sign);
  if (autocorrLags > 0)
    for (int32_t m = 0; m <= look->echoReach + kLags; ++m)
      look->autocorr[m] += m % 2 == 0 ? evenAutocorr[m / 2] : oddAutocorr[m / 2];
}

void CDelayCheck::Look::AddBlock(const Look& one) {
  for (int32_t b = 0; b < one.blocks && blocks < kMaxBlocks; ++b) peaks[blocks++] = one.peaks[b];
  referenceOnly += one.referenceOnly;
  aa += one.aa;
  for (int k = 0; k < kLagCount; ++k) {
    ab[k] += one.ab[k];
    bb[k] += one.bb[k];
  }
}

void CDelayCheck::Look::Add(double blockEnergy, const double (&cross)[kLagCount], const double (&energies)[kLagCount],
                            float sign) {
  double rho[kLagCount];
  Normalised(blockEnergy, cross, energies, sign, rho);
  if (blocks < kMaxBlocks) peaks[blocks] = PeakLag(rho);
  blocks = std::min(blocks + 1, kMaxBlocks);
  aa += blockEnergy;
  for (int k = 0; k < kLagCount; ++k) {
    ab[k] += cross[k];
    bb[k] += energies[k];
  }
}

CDelayCheck::Placement CDelayCheck::Place(const Look& look, float quality) {
  double rho[kLagCount];
  Normalised(look.aa, look.ab, look.bb, quality, rho);
  Placement placement;
  placement.atDelay = rho[kLags];
  const double best = *std::max_element(rho, rho + kLagCount);
  placement.collapsed = best < kCollapse * std::fabs(double(quality)) / 100.0;
  const int32_t peak = PeakLag(rho);
  placement.offset = peak;
  placement.atEdge = std::abs(peak) == kLags;
  if (!placement.atEdge) {
    // The vertex of the parabola through the peak and its neighbours.
    const double before = rho[peak + kLags - 1], at = rho[peak + kLags], after = rho[peak + kLags + 1];
    const double curve = before - 2.0 * at + after;
    if (curve < 0.0) placement.offset += std::clamp(0.5 * (before - after) / curve, -0.5, 0.5);
  }
  for (int32_t b = 0; b < look.blocks; ++b)
    placement.precision = std::max(placement.precision, std::fabs(double(look.peaks[b]) - placement.offset));
  if (look.echoReach > 0 && !placement.collapsed && Off(placement)) {
    const DirectPathFit fit = FitDirectPath(rho, kLags, look.autocorr, look.echoReach);
    placement.directPathStands = fit.stands;
    placement.directPathExplains = fit.explains;
    if (fit.other != 0 && fit.atOther > 0.0) placement.shareAtDelay = fit.atDelay / fit.atOther;
  }
  return placement;
}

bool CDelayCheck::Off(const Placement& placement) {
  if (placement.collapsed) return true;
  return !placement.directPathStands && std::fabs(placement.offset) > std::max(placement.precision, kLeastOffset);
}

bool CDelayCheck::Confirms(const Placement& first, const Placement& second) {
  if (first.collapsed || second.collapsed) return first.collapsed && second.collapsed;
  const bool sameWay = (first.offset > 0.0) == (second.offset > 0.0);
  return Off(first) && Off(second) && sameWay && std::fabs(second.offset) >= std::fabs(first.offset) - 0.25;
}

CDelayCheck::LookVerdict CDelayCheck::Follow(const Placement* suspected, const Placement& look) {
  if (suspected != nullptr && Confirms(*suspected, look)) return LookVerdict::Moved;
  // A look off itself, though less far than the one it follows, vouches
  // for nothing either: it is the one the next must confirm.
  return Off(look) ? LookVerdict::Suspect : LookVerdict::Holds;
}

void CDelayCheck::Judge(const EstimationBlocks& blocks, int delay, int64_t alignedEnd, float quality) {
  const Look look = m_look;
  const int64_t block = int64_t(m_block);
  // A look without loud blocks says nothing: the next one starts at once.
  if (look.blocks == 0) {
    StartLook(m_lookBlocks);
    return;
  }
  Placement placement = Place(look, quality);
  // A block of it saw no path at the delay on its own: no lean, whatever
  // the sum fits. Else a look off the delay asks its newest block, with the
  // reference's own correlation, whether an echo's lean it is (cheap: looks
  // are rarely off).
  if (m_lookSawOff)
    placement.directPathStands = false;
  else if (Off(placement) && !placement.collapsed &&
           PathAtDelay(blocks, delay, quality, m_echoReach, m_block) == PathVerdict::There)
    placement.directPathStands = true;
  m_judged = true;
  const LookVerdict verdict = Follow(m_suspect ? &m_suspectPlacement : nullptr, placement);
  m_suspect = false;
  if (verdict == LookVerdict::Moved) {
    NoteMove(placement, delay, quality, alignedEnd);
    return;
  }
  if (verdict == LookVerdict::Suspect) {
    // A second look, right after: one block where the correlation at the
    // delay collapsed, else two, whose peaks tell its precision.
    m_suspect = true;
    m_suspectPlacement = placement;
    StartLook(placement.collapsed ? 1 : std::min<int32_t>(m_lookBlocks, 2));
    return;
  }
  if (m_doubted) {
    // The doubt stands where the look sees the delay's look-alikes, or
    // where a block of it lay off on its own.
    const bool lookAlikes = m_lookAlikes.Seen(quality, kLags) || m_lookSawOff;
    m_lookAlikes.Clear();
    if (lookAlikes) {
      StartLook(m_lookBlocks);
      return;
    }
    m_doubted = false;
  }
  StartLook(m_lookBlocks);
  if (std::fabs(placement.offset) > kLean) {
    m_interval = int64_t(m_lookBlocks) * block;
    return;
  }
  m_interval = std::min(m_maxInterval, 2 * m_interval);
  const int64_t gap = m_interval - int64_t(m_lookBlocks) * block;
  if (gap > 0) m_nextDue += gap;
}

void CDelayCheck::NoteMove(const Placement& placement, int delay, float quality, int64_t alignedEnd) {
  m_failed = true;
  m_move.moved = true;
  m_move.from = delay;
  m_move.to = delay + int(std::lround(placement.offset));
  m_move.beyond = placement.atEdge;
  m_move.collapsed = placement.collapsed;
  m_move.correlation = QualityPercent(100.0 * placement.atDelay);
  m_move.searchCorrelation = QualityPercent(std::fabs(double(quality)));
  m_move.at = alignedEnd;
}

void CDelayCheck::NoteFrame(FrameAtDelay frame, uint32_t samples, int64_t frameEnd) {
  switch (frame) {
    case FrameAtDelay::Quiet: return;  // a run goes on through a quiet reference
    // One frame correlating by chance past a step does not end the run.
    case FrameAtDelay::Holds:
      m_collapsedRun /= 2;
      m_vanishedInRun = false;
      return;
    // A vanished frame is a collapsed one; a second in the same run, with
    // no frame holding between them, doubts the delay at once.
    case FrameAtDelay::Vanished:
      if (m_vanishedInRun) m_collapsedRun = std::max(m_collapsedRun, m_collapsedRunLimit);
      m_vanishedInRun = true;
      [[fallthrough]];
    case FrameAtDelay::Collapsed:
      m_collapsedRun += samples;
      if (m_collapsedRun >= m_collapsedRunLimit) Doubt(frameEnd);
      return;
    case FrameAtDelay::Unpaired:
    case FrameAtDelay::Strayed: Doubt(frameEnd); return;
  }
}

bool CDelayCheck::Doubt(int64_t frameEnd) {
  if (!m_ready || m_failed || m_doubted || !m_planned) return false;
  // Before the search's blocks the delay may well differ from theirs (a
  // step the search's blocks began after): the rest of the lead-in waits,
  // and no look there may fail a delay that holds from the search on.
  if (frameEnd <= m_searchFirst) {
    m_leadInGone = true;
    return false;
  }
  m_doubted = true;
  m_lookAlikes.Clear();
  // Blocks taken before the doubt may hold the delay's old samples only.
  if (!m_suspect) StartLook(m_lookBlocks);
  m_nextDue = frameEnd + int64_t(m_block);
  return true;
}

bool CDelayCheck::Holds(int64_t frameEnd) const {
  // A check never set up (a machine run without a stage's Init) looks at nothing.
  if (!m_ready) return true;
  // A look found off: the frames wait for the one that confirms it or not.
  if (m_failed || m_doubted || m_suspect) return false;
  if (frameEnd <= m_searchFirst && (m_leadInGone || m_leadInOff || m_leadInCollapsedFrom >= 0)) return false;
  return m_judged || frameEnd <= m_searchEnd;
}
