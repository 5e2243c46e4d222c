#include "Vantrel/frontend/FrameWitness.h"

#include <algorithm>
#include <cmath>

#include "Mathlib/MathlibPrim.h"
#include "Vantrel/frontend/FrontEndAlloc.h"

namespace {

// Full scale of the 16-bit units the samples travel in.
constexpr double kFullScale = 32768.0;
// Half a sample: the most a frame's path may lie off its delay.
constexpr double kHalfSample = 0.5;
// Samples apart that tell a frame's mean (see Measure).
constexpr int32_t kMeanStride = 8;

}  // namespace

void CFrameWitness::Sums::Add(const Sums& o) {
  ex += o.ex;
  ey += o.ey;
  for (int i = 0; i < 3; ++i) r[i] += o.r[i];
  for (int i = 0; i < 5; ++i) a[i] += o.a[i];
}

bool CFrameWitness::Init(double sampleRate, uint32_t frameLength, const WitnessLimits& limits) {
  Free();
  m_limits = limits;
  m_frame = frameLength;
  if (frameLength < 4 * kEdge || !(sampleRate > 0.0)) return true;
  const double frameMs = 1e3 * double(frameLength) / sampleRate;
  m_history = std::max<int32_t>(1, int32_t(std::ceil(limits.integrateMs / frameMs)));
  m_offFrames = std::max<int32_t>(limits.showsOffFrames, int32_t(std::ceil(limits.showsOffMs / frameMs)));
  // A burst overlaps at most one frame more than it spans.
  m_unpairedFrames = 2 + int32_t(std::ceil(limits.concealMs / frameMs));
  m_movedAge = m_history;
  m_store = AllocateZeroed<Sums>(size_t(m_history), "the frame witness's sums");
  return m_store != nullptr;
}

void CFrameWitness::Free() {
  FreeArray(m_store);
  Forget();
}

void CFrameWitness::Forget() {
  StartDelay();
  m_movedAge = m_history;
}

void CFrameWitness::StartDelay() {
  m_kept = 0;
  m_newest = -1;
  m_steadyKnown = false;
  m_steadyOffset = 0.0;
  m_offRun = 0;
  m_offSign = 0.0;
  m_unpairedRun = 0;
}

CFrameWitness::Sums CFrameWitness::Measure(const float* ref, const float* test) const {
  // The frame's reference but its first and last samples, so that the
  // frame's own test holds every lag's products.
  const int32_t n = int32_t(m_frame) - 2 * kEdge;
  const float* x = ref + kEdge;
  const float* y = test + kEdge;
  // Each sum by the dot product primitive.
  enum { kXx, kYy, kRm, kR0, kRp, kA1, kA2, kCount };
  const float* pairs[kCount][2] = {{x, x}, {y, y}, {x, y - 1}, {x, y}, {x, y + 1}, {x, x + 1}, {x, x + 2}};
  double sum[kCount];
  for (int q = 0; q < kCount; ++q) sum[q] = double(duvuvDotF32(pairs[q][0], pairs[q][1], n));
  Sums s;
  s.ex = sum[kXx];
  s.ey = sum[kYy];
  s.r[0] = sum[kRm];
  s.r[1] = sum[kR0];
  s.r[2] = sum[kRp];
  s.a[kEdge] = s.ex;
  const double ahead[kEdge + 1] = {s.ex, sum[kA1], sum[kA2]};
  for (int t = 1; t <= kEdge; ++t) {
    s.a[kEdge + t] = ahead[t];
    // a(-t) is a(t) over the window moved t back: t products differ at
    // either end.
    double edges = 0.0;
    for (int m = 1; m <= t; ++m) edges += double(x[-m]) * double(x[t - m]) - double(x[n - m]) * double(x[n - m + t]);
    s.a[kEdge - t] = ahead[t] + edges;
  }
  // Each side's mean over the frame taken out: a slow wobble the DC
  // filter leaves is no material of the signal. The wobble is as good as
  // constant over a frame, so every kMeanStride-th sample tells it; a wide
  // band's mean so taken is off its own by 1/sqrt(N / kMeanStride) of its
  // RMS, which takes under 1 % off each sum alike (a whole sum of each
  // side made the host's run on 10 min of 48 kHz stereo 1-2 % slower).
  double sx = 0.0;
  double sy = 0.0;
  int32_t taken = 0;
  for (int32_t i = 0; i < n; i += kMeanStride, ++taken) {
    sx += double(x[i]);
    sy += double(y[i]);
  }
  const double mx = sx / double(taken);
  const double my = sy / double(taken);
  const double count = double(n);
  s.ex -= count * mx * mx;
  s.ey -= count * my * my;
  for (int i = 0; i < 3; ++i) s.r[i] -= count * mx * my;
  for (int i = 0; i < 5; ++i) s.a[i] -= count * mx * mx;
  return s;
}

CFrameWitness::Sums CFrameWitness::Newest(int frames) const {
  Sums all;
  for (int i = 0; i < frames; ++i) all.Add(m_store[(m_newest - i + m_history) % m_history]);
  return all;
}

WitnessVerdict CFrameWitness::JudgeSums(const Sums& s, int frames, int polarity) const {
  const WitnessLimits& lim = m_limits;
  WitnessVerdict v;
  v.frames = frames;
  const double n = double(int32_t(m_frame) - 2 * kEdge) * double(frames);
  const double quiet = kFullScale * std::pow(10.0, lim.quietDbfs / 20.0);
  if (!(s.ex > quiet * quiet * n) || !(s.ey > quiet * quiet * n)) return v;
  const double* r = s.r + 1;      // r[-1..1]
  const double* a = s.a + kEdge;  // a[-2..2]
  const double rho = r[0] / std::sqrt(s.ex * s.ey);
  v.correlation = rho;
  const double p = std::fabs(rho);
  // The reference's bandwidth (radians per sample) and the independent
  // samples it leaves the frame.
  const double b2 = std::max(2.0 * (a[0] - 0.5 * (a[1] + a[-1])) / a[0], 1e-12);
  const double independent = std::max(1.0, n * std::min(1.0, std::sqrt(3.0 * b2) / M_PI));
  const double chance = std::max(lim.minCorrelation, lim.chanceSigmas / std::sqrt(independent));
  if (p < chance) return v;
  if (double(polarity) * rho < 0.0) {
    // Inverted as one clear path; a weaker pairing against the sign may be
    // a background of either side's own.
    v.reason = p >= lim.onePathCorrelation ? ReliableReason::NotWitnessedPolarity : ReliableReason::NotWitnessedQuiet;
    return v;
  }
  // r(tau) = g a(tau - delta) = g (a(tau) - delta a'(tau)) at tau = -1..1:
  // least squares for g and h = -g delta, with a'(tau) = (a(tau+1) -
  // a(tau-1)) / 2.
  double saa = 0.0, sad = 0.0, sdd = 0.0, sra = 0.0, srd = 0.0;
  for (int t = -1; t <= 1; ++t) {
    const double shape = a[t];
    const double slope = 0.5 * (a[t + 1] - a[t - 1]);
    saa += shape * shape;
    sad += shape * slope;
    sdd += slope * slope;
    sra += r[t] * shape;
    srd += r[t] * slope;
  }
  const double det = saa * sdd - sad * sad;
  const double g = det > 0.0 ? (sra * sdd - srd * sad) / det : 0.0;
  const double h = det > 0.0 ? (srd * saa - sra * sad) / det : 0.0;
  v.offset = g != 0.0 ? -h / g : 0.0;
  v.offsetError = lim.errorScale * std::sqrt((1.0 - std::min(p * p, 1.0)) / (p * p)) / (std::sqrt(n) * std::sqrt(b2));
  const double off = std::fabs(v.offset);
  if (off - lim.showsOffSigmas * v.offsetError >= kHalfSample)
    v.reason = ReliableReason::NotWitnessedOff;
  else if (off + lim.offsetSigmas * v.offsetError <= kHalfSample)
    v.reason = ReliableReason::Reliable;
  else
    v.reason = ReliableReason::NotWitnessedUnresolved;
  return v;
}

bool CFrameWitness::Unpaired(const WitnessVerdict& own) const {
  if (own.reason != ReliableReason::NotWitnessedQuiet || std::fabs(own.correlation) >= m_limits.minCorrelation ||
      m_kept <= m_limits.usualFrames)
    return false;
  // The usual power: the frames behind this one.
  Sums behind = Newest(m_kept);
  const Sums& frame = m_store[m_newest];
  const double before = double(m_kept - 1);
  const double share = m_limits.usualPowerShare;
  const double quiet = kFullScale * std::pow(10.0, m_limits.quietDbfs / 20.0);
  const double floor = quiet * quiet * double(int32_t(m_frame) - 2 * kEdge);
  if (!(frame.ex > floor) || !(frame.ey > floor)) return false;
  return frame.ex >= share * (behind.ex - frame.ex) / before && frame.ey >= share * (behind.ey - frame.ey) / before;
}

WitnessVerdict CFrameWitness::Judge(const float* ref, const float* test, int32_t delay, int polarity,
                                    double tolerance) {
  if (m_store == nullptr) return WitnessVerdict{};
  if (m_newest < 0 || delay != m_delay) {
    // Back at a delay the frames just showed the path move away from (a
    // tracker that went back to the delay a step left), the move stands
    // until a frame places the path there again.
    const double to = m_movedTo - double(delay);
    const bool stands =
        m_newest >= 0 && m_movedAge < m_history && delay == m_movedFrom && std::fabs(to) >= tolerance;
    StartDelay();
    if (stands) {
      m_offRun = m_offFrames;
      m_offSign = to > 0.0 ? 1.0 : -1.0;
    }
  }
  m_movedAge = std::min(m_movedAge + 1, m_history);
  m_delay = delay;
  m_newest = (m_newest + 1) % m_history;
  m_store[m_newest] = Measure(ref, test);
  m_kept = std::min(m_kept + 1, m_history);
  WitnessVerdict v = JudgeSums(m_store[m_newest], 1, polarity);
  if (v.reason == ReliableReason::NotWitnessedPolarity) return v;
  if (Unpaired(v)) {
    // Long enough to be no concealed packet or passing sound. Only a
    // frame that pairs ends the run: one too quiet to tell does not.
    m_unpairedRun += 1;
    v.reason = m_unpairedRun >= m_unpairedFrames ? ReliableReason::NotWitnessedUnpaired
               : m_offRun >= m_offFrames         ? ReliableReason::NotWitnessedOff
                                                 : ReliableReason::NotWitnessedUnresolved;
    return v;
  }
  // A frame that pairs clearly (twice what leaves a frame unpaired) ends
  // the run; one that pairs by chance or is too quiet to tell does not.
  if (v.reason != ReliableReason::NotWitnessedQuiet && std::fabs(v.correlation) >= 2.0 * m_limits.minCorrelation)
    m_unpairedRun = 0;
  const double showsOff = m_limits.showsOffSigmas;
  // Where the frames at this delay lie: a frame placed at it by the
  // errors that show a move within half a sample of the delay, or
  // wherever it creeps from there; on its own (a window of frames behind
  // crossing a step would creep along with it as it fills).
  const auto place = [this, showsOff](const WitnessVerdict& at) {
    if (at.reason != ReliableReason::Reliable && at.reason != ReliableReason::NotWitnessedUnresolved &&
        at.reason != ReliableReason::NotWitnessedOff)
      return;
    const double spread = showsOff * at.offsetError;
    const bool atDelay = std::fabs(at.offset) + spread < kHalfSample;
    const bool crept = m_steadyKnown && std::fabs(at.offset - m_steadyOffset) + spread < m_limits.creepSamples;
    if (atDelay || crept) {
      m_steadyOffset = at.offset;
      m_steadyKnown = true;
    }
  };
  place(v);
  // A frame that holds too little is judged with the frames behind it.
  if (!v.Passed() && v.reason != ReliableReason::NotWitnessedOff && m_kept >= 2) {
    v = JudgeWindow(polarity);
  }
  const int offBefore = m_offRun;
  const double signBefore = m_offSign;
  const double from = m_steadyKnown ? m_steadyOffset : 0.0;
  if (v.reason != ReliableReason::NotWitnessedOff) {
    // Only a frame that places the path where it lay ends a move's run:
    // on its own, or with the frames behind where they pass (their newest
    // part lies where the whole does; a window of frames mostly from
    // before a step still places the path where it was). One that holds
    // too little to tell neither counts nor breaks it.
    const bool judged = v.Passed() || (v.reason == ReliableReason::NotWitnessedUnresolved && v.frames == 1);
    const bool placesIt = judged && std::fabs(v.offset - from) + showsOff * v.offsetError < tolerance;
    if (placesIt || v.reason == ReliableReason::NotWitnessedPolarity) {
      m_offRun = 0;
      return v;
    }
    // A move shown stands until a frame places the path back.
    if (m_offRun >= m_offFrames) v.reason = ReliableReason::NotWitnessedOff;
    return v;
  }
  m_offRun = 0;
  // Off the delay: a move only where the frame is one clear path (a
  // reflection of -13 dB or more, or another sound, takes its correlation
  // under onePathCorrelation and pulls its top either way by as much as a
  // step would), away from where the frames at this delay lay, and the
  // same way in the frames before too (a reflection's pull comes, goes
  // and swings, a step stays).
  if (std::fabs(v.offset - from) - showsOff * v.offsetError < tolerance) {
    v.reason = ReliableReason::NotWitnessedTwoPaths;
    return v;
  }
  // A frame that is no one clear path neither counts nor breaks the run,
  // and a move shown stands through it.
  if (std::fabs(v.correlation) < m_limits.onePathCorrelation) {
    m_offRun = offBefore;
    m_offSign = signBefore;
    v.reason = offBefore >= m_offFrames ? ReliableReason::NotWitnessedOff : ReliableReason::NotWitnessedTwoPaths;
    return v;
  }
  const double sign = v.offset > from ? 1.0 : -1.0;
  m_offRun = sign == signBefore ? offBefore + 1 : 1;
  m_offSign = sign;
  if (m_offRun < m_offFrames) {
    v.reason = ReliableReason::NotWitnessedUnresolved;
  } else if (m_steadyKnown) {
    // Moved away from where the frames at this delay were placed.
    m_movedFrom = delay;
    m_movedTo = double(delay) + v.offset;
    m_movedAge = 0;
  }
  return v;
}

WitnessVerdict CFrameWitness::JudgeWindow(int polarity) const {
  WitnessVerdict whole = JudgeSums(Newest(m_kept), m_kept, polarity);
  // A window that mixes both sides of a step places the path between
  // them, unresolved: its newest part still shows the move.
  if (!whole.Passed() && whole.reason != ReliableReason::NotWitnessedUnresolved) return whole;
  // A step inside the window shows in its newest part first.
  const int recentFrames = std::max(1, m_kept / std::max(1, m_limits.recentShare));
  const WitnessVerdict recent = JudgeSums(Newest(recentFrames), recentFrames, polarity);
  if (recent.reason == ReliableReason::NotWitnessedQuiet) return whole;
  const double moved = std::fabs(recent.offset - whole.offset);
  const double spread = m_limits.showsOffSigmas * std::hypot(recent.offsetError, whole.offsetError);
  if (moved > spread && moved > m_limits.stepShowsSamples) {
    whole.reason = ReliableReason::NotWitnessedOff;
    whole.offset = recent.offset;
    whole.offsetError = recent.offsetError;
  }
  return whole;
}
