// The normalisation by sliding energies of one variant set. Each lane's
// energies advance two lags a step, both from the energy before them, so
// that the chain a lane waits on is one subtraction and one addition per
// two lags; the quotients are taken in single precision, four at a time
// where the set has double vectors, as the double root and division were
// what the pass waited on next.
#include <cmath>

#include "primitives/correlation/correlator_kernels.h"
#include "primitives/frame/simd.h"

namespace SP_SET_NS {

using namespace simd;

namespace {

// The energy at lag k (> 0) or k + 1 (both = true) from the one at lag
// k - 1. The leaving squares come out before the entering ones go in: when
// a loud sample leaves quiet ones, an entering square below the loud one's
// last bit is not lost.
inline double Slide(double e, const double* w, int64_t k, int64_t b, bool both) {
  const double* const leaving = w + k - 1;
  const double* const entering = leaving + b;
  double out = Ld(leaving) * Ld(leaving);
  double in = Ld(entering) * Ld(entering);
  if (both) {
    out = out + Ld(leaving + 1) * Ld(leaving + 1);
    in = in + Ld(entering + 1) * Ld(entering + 1);
  }
  return (e - out) + in;
}

// The quotient, 0 where it has no meaning: no energy (or a product beyond
// single precision's range), or beyond the bound (a NaN too).
inline float Quotient(double corr, double xEnergy, double e, float bound) {
  const float product = float(xEnergy * (0.0 > e ? 0.0 : e));
  const float q = product > 0.0f ? float(corr) / std::sqrt(product) : 0.0f;
  return std::fabs(q) <= bound ? q : 0.0f;
}

void OneLane(SpkSlidingLane& l, int64_t from, int64_t n, int64_t b, float bound) {
  double e = l.energy;
  int64_t k = from;
  const int64_t end = from + n;
  auto put = [&](int64_t lag, double energy) {
    St(l.out + (lag - from), Quotient(Ld(l.corr + lag), l.xEnergy, energy, bound));
  };
  if (k == 0 && k < end) put(k++, e);
  for (; k + 2 <= end; k += 2) {
    put(k, Slide(e, l.window, k, b, false));
    e = Slide(e, l.window, k, b, true);
    put(k + 1, e);
  }
  if (k < end) {
    e = Slide(e, l.window, k, b, false);
    put(k, e);
  }
  l.energy = e;
}

#if SP_SET_HAS_F64_VECTORS
void TwoLanes(SpkSlidingLane& l0, SpkSlidingLane& l1, int64_t from, int64_t n, int64_t b, float bound) {
  const double* const w0 = l0.window;
  const double* const w1 = l1.window;
  const double* const c0 = l0.corr;
  const double* const c1 = l1.corr;
  const f64x2 x0 = Splat(l0.xEnergy), x1 = Splat(l1.xEnergy);
  const f32x4 limit = Splat(bound);
  const f32x4 signs = Splat(-0.0f);
  // Each lane's energy before the step, in both halves.
  f64x2 e0 = Splat(l0.energy), e1 = Splat(l1.energy);
  // A lane's two lags' energies: out go the first leaving square and then
  // both, in come the first entering square and then both.
  auto energies = [](f64x2& e, const double* w, int64_t k, int64_t b) {
    const f64x2 entering = LoadU(w + k - 1 + b), leaving = LoadU(w + k - 1);
    const f64x2 inSquares = Mul(entering, entering), outSquares = Mul(leaving, leaving);
    const f64x2 in = Add(inSquares, InterleaveLow(Zero2(), inSquares));
    const f64x2 out = Add(outSquares, InterleaveLow(Zero2(), outSquares));
    const f64x2 pair = Add(Sub(e, out), in);
    e = DupHigh(pair);
    return pair;
  };
  // Four quotients: lane 0's two lags below, lane 1's above.
  auto quotients = [&](f64x2 energy0, f64x2 energy1, f64x2 corr0, f64x2 corr1) {
    const f32x4 product = NarrowToF32(Mul(x0, Max(Zero2(), energy0)), Mul(x1, Max(Zero2(), energy1)));
    const f32x4 q = And(CmpLt(Zero4(), product), Div(NarrowToF32(corr0, corr1), Sqrt(product)));
    return And(CmpLe(AndNot(signs, q), limit), q);
  };
  int64_t k = from;
  const int64_t end = from + n;
  if (k == 0 && k < end) {
    St(l0.out, Quotient(Ld(c0), l0.xEnergy, l0.energy, bound));
    St(l1.out, Quotient(Ld(c1), l1.xEnergy, l1.energy, bound));
    ++k;
  }
  for (; k + 2 <= end; k += 2) {
    const f64x2 pair0 = energies(e0, w0, k, b);
    const f64x2 pair1 = energies(e1, w1, k, b);
    const f32x4 values = quotients(pair0, pair1, LoadU(c0 + k), LoadU(c1 + k));
    StoreLow2(l0.out + (k - from), values);
    StoreHigh2(l1.out + (k - from), values);
  }
  l0.energy = Lane0(e0);
  l1.energy = Lane0(e1);
  if (k < end) {
    l0.energy = Slide(l0.energy, w0, k, b, false);
    l1.energy = Slide(l1.energy, w1, k, b, false);
    St(l0.out + (k - from), Quotient(Ld(c0 + k), l0.xEnergy, l0.energy, bound));
    St(l1.out + (k - from), Quotient(Ld(c1 + k), l1.xEnergy, l1.energy, bound));
  }
}
#endif

}  // namespace

void SP_V(spkNormaliseSlidingF64)(SpkSlidingLane* lanes, int32_t count, int64_t from, int64_t n, int64_t b,
                                  double bound) {
  const float limit = float(bound);
#if SP_SET_HAS_F64_VECTORS
  if (count == 2) {
    TwoLanes(lanes[0], lanes[1], from, n, b, limit);
    return;
  }
#endif
  for (int32_t lane = 0; lane < count; ++lane) OneLane(lanes[lane], from, n, b, limit);
}

}  // namespace SP_SET_NS
