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
  m_store = AllocateZeroed<Sums>(size_t(m_history), "the frame witness's sums");
  return m_store != nullptr;
}

void CFrameWitness::Free() {
  FreeArray(m_store);
  Forget();
}

void CFrameWitness::Forget() {
  m_kept = 0;
  m_newest = -1;
  m_steadyKnown = false;
  m_steadyOffset = 0.0;
  m_offRun = 0;
}

CFrameWitness::Sums CFrameWitness::Measure(const float* ref, const float* test) const {
  // The frame's reference but its first and last samples, so that the
  // frame's own test holds every lag's products.
  const int32_t n = int32_t(m_frame) - 2 * kEdge;
  const float* x = ref + kEdge;
  const float* y = test + kEdge;
  Sums s;
  s.ex = double(duvuvDotF32(x, x, n));
  s.ey = double(duvuvDotF32(y, y, n));
  for (int t = -1; t <= 1; ++t) s.r[t + 1] = double(duvuvDotF32(x, y + t, n));
  s.a[kEdge] = s.ex;
  for (int t = 1; t <= kEdge; ++t) {
    const double ahead = double(duvuvDotF32(x, x + t, n));
    s.a[kEdge + t] = ahead;
    // a(-t) is a(t) over the window moved t back: t products differ at
    // either end.
    double edges = 0.0;
    for (int m = 1; m <= t; ++m) edges += double(x[-m]) * double(x[t - m]) - double(x[n - m]) * double(x[n - m + t]);
    s.a[kEdge - t] = ahead + edges;
  }
  // Each side's mean over the frame taken out: a slow wobble the DC
  // filter leaves is no material of the signal.
  const double sx = double(duvuvSumF32(x, n));
  const double sy = double(duvuvSumF32(y, n));
  const double mx = sx / double(n);
  const double my = sy / double(n);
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
  if (m_newest < 0 || delay != m_delay) Forget();
  m_delay = delay;
  m_newest = (m_newest + 1) % m_history;
  m_store[m_newest] = Measure(ref, test);
  m_kept = std::min(m_kept + 1, m_history);
  WitnessVerdict v = JudgeSums(m_store[m_newest], 1, polarity);
  if (v.reason == ReliableReason::NotWitnessedPolarity) return v;
  if (Unpaired(v)) {
    v.reason = ReliableReason::NotWitnessedUnpaired;
    return v;
  }
  const double showsOff = m_limits.showsOffSigmas;
  // Where the frames at this delay lie: a frame placed at it by the
  // errors that show a move, on its own (a window mixing frames from
  // either side of a step would drag it along).
  const auto placeSteady = [this](const WitnessVerdict& at) {
    m_steadyOffset = at.offset;
    m_steadyKnown = true;
  };
  if ((v.reason == ReliableReason::Reliable || v.reason == ReliableReason::NotWitnessedUnresolved) &&
      std::fabs(v.offset) + showsOff * v.offsetError < kHalfSample)
    placeSteady(v);
  // A frame that holds too little is judged with the frames behind it.
  if (!v.Passed() && v.reason != ReliableReason::NotWitnessedOff && m_kept >= 2) {
    v = JudgeWindow(polarity);
  }
  const int offBefore = m_offRun;
  m_offRun = 0;
  if (v.reason != ReliableReason::NotWitnessedOff) return v;
  // Off the delay: a move only where the frame is one clear path (a
  // reflection of -13 dB or more, or another sound, takes its correlation
  // under onePathCorrelation and pulls its top either way by as much as a
  // step would), and in the frames before too (a noise's pull comes and
  // goes, a step stays).
  const double from = m_steadyKnown ? std::min(m_steadyOffset, 0.0) : 0.0;
  if (std::fabs(v.offset - from) - showsOff * v.offsetError < tolerance) {
    v.reason = ReliableReason::NotWitnessedTwoPaths;
    return v;
  }
  // A frame that is no one clear path neither counts nor breaks the run.
  if (std::fabs(v.correlation) < m_limits.onePathCorrelation) {
    m_offRun = offBefore;
    v.reason = ReliableReason::NotWitnessedTwoPaths;
    return v;
  }
  m_offRun = offBefore + 1;
  if (m_offRun < m_limits.showsOffFrames) v.reason = ReliableReason::NotWitnessedUnresolved;
  return v;
}

WitnessVerdict CFrameWitness::JudgeWindow(int polarity) const {
  WitnessVerdict whole = JudgeSums(Newest(m_kept), m_kept, polarity);
  if (!whole.Passed()) return whole;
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
