// The product of a conjugated spectrum with another of one variant set, and
// a running sum of such products: one complex value per step in the sets
// with double vectors.
#include "primitives/correlation/correlator_kernels.h"

#include "primitives/frame/simd.h"

namespace SP_SET_NS {

using namespace simd;

// Each bin's conjugate is taken before the multiply, c = -x.im, so both paths round alike. The
// vector loop runs to 2 * bins, so the plain loop does work only in sets without double vectors.
// All four loads come before the stores, which is why out may be x or y.
void SP_V(spkMulConjugateC64)(const double* x, const double* y, double* out, int64_t bins) {
  int64_t k = 0;
#if SP_SET_HAS_F64_VECTORS
  const f64x2 conjugate = ImagSignMaskF64();
  // The xor flips only the sign bit of the imaginary half, which gives conj(x) exactly. One
  // complex value per step leaves no tail.
  for (; k < 2 * bins; k += 2) StoreU(out + k, MulComplex(Xor(LoadUFpDomain(x + k), conjugate), LoadUFpDomain(y + k)));
#endif
  for (; k < 2 * bins; k += 2) {
    const double xRe = Ld(x + k), c = -Ld(x + k + 1), yRe = Ld(y + k), yIm = Ld(y + k + 1);
    St(out + k, xRe * yRe - c * yIm);
    St(out + k + 1, xRe * yIm + c * yRe);
  }
}

namespace {

// conj(x) y at k, as the loop above rounds it.
inline void ScalarProduct(const double* x, const double* y, int64_t k, double* re, double* im) {
  const double xRe = Ld(x + k), c = -Ld(x + k + 1), yRe = Ld(y + k), yIm = Ld(y + k + 1);
  *re = xRe * yRe - c * yIm;
  *im = xRe * yIm + c * yRe;
}

// Leaving picks at compile time whether a leaving product is taken out. The entering product is
// always added first, so both paths give (sum + in) - out in that order.
template <bool Leaving>
void SlideProducts(double* sum, const double* x, const double* y, const double* xOut, const double* yOut,
                   int64_t bins) {
  int64_t k = 0;
#if SP_SET_HAS_F64_VECTORS
  const f64x2 conjugate = ImagSignMaskF64();
  for (; k < 2 * bins; k += 2) {
    f64x2 s = Add(LoadUFpDomain(sum + k), MulComplex(Xor(LoadUFpDomain(x + k), conjugate), LoadUFpDomain(y + k)));
    if constexpr (Leaving) s = Sub(s, MulComplex(Xor(LoadUFpDomain(xOut + k), conjugate), LoadUFpDomain(yOut + k)));
    StoreU(sum + k, s);
  }
#endif
  for (; k < 2 * bins; k += 2) {
    double re = 0.0, im = 0.0;
    ScalarProduct(x, y, k, &re, &im);
    // The sum is read before it is written, bin by bin. This is why sum must share no element with
    // x, y, xOut or yOut.
    double sRe = Ld(sum + k) + re, sIm = Ld(sum + k + 1) + im;
    if constexpr (Leaving) {
      ScalarProduct(xOut, yOut, k, &re, &im);
      sRe -= re;
      sIm -= im;
    }
    St(sum + k, sRe);
    St(sum + k + 1, sIm);
  }
}

}  // namespace

namespace {

// Bin f of residue J (mod 4) of a window of `Blocks` blocks: block k turns
// it by J k (4 / Blocks) quarter turns.
template <int Blocks, int J>
constexpr int Quarters(int k) {
  // For example, Blocks 2, J 1, k 1 gives (1 * 1 * 2) % 4 = 2, a half turn. Blocks 4, J 3, k 3
  // gives 9 % 4 = 1, one quarter turn.
  return (J * k * (4 / Blocks)) % 4;
}

#if SP_SET_HAS_F64_VECTORS
// (a, b) times (-i)^R: a quarter turn swaps the halves and negates one.
template <int R>
inline f64x2 Turned(f64x2 v) {
  // With R 1, (a, b)(-i) = (b, -a): swap, then negate the imaginary half. With R 2, negate both
  // halves. With R 3, (a, b)(i) = (-b, a): swap, then negate the real half. Each is a sign flip or
  // swap, so it is exact.
  if constexpr (R == 0) return v;
  if constexpr (R == 1) return Xor(SwapHalves(v), ImagSignMaskF64());
  if constexpr (R == 2) return Xor(v, Or(ImagSignMaskF64(), RealSignMaskF64()));
  if constexpr (R == 3) return Xor(SwapHalves(v), RealSignMaskF64());
}

// Unrolled at compile time, this adds blocks 1 .. Blocks - 1 in block order onto a sum that block
// 0 starts.
template <int Blocks, int J, int K = 1>
inline f64x2 AddLater(const double* const blocks[], int64_t at, f64x2 sum) {
  if constexpr (K < Blocks)
    return AddLater<Blocks, J, K + 1>(blocks, at, Add(sum, Turned<Quarters<Blocks, J>(K)>(LoadUFpDomain(blocks[K] + at))));
  else
    return sum;
}

template <int Blocks, int J>
inline void VectorBin(const double* const blocks[], const double* x, double* out, int64_t f) {
  const int64_t at = 2 * f;
  const f64x2 window = AddLater<Blocks, J>(blocks, at, LoadUFpDomain(blocks[0] + at));
  StoreU(out + at, MulComplex(Xor(LoadUFpDomain(x + at), ImagSignMaskF64()), window));
}
#endif

// The same bin in plain arithmetic.
template <int Blocks, int J>
inline void ScalarBin(const double* const blocks[], const double* x, double* out, int64_t f) {
  double re = Ld(blocks[0] + 2 * f), im = Ld(blocks[0] + 2 * f + 1);
  for (int k = 1; k < Blocks; ++k) {
    const double a = Ld(blocks[k] + 2 * f), b = Ld(blocks[k] + 2 * f + 1);
    const int r = Quarters<Blocks, J>(k);
    // This is the same turn table as Turned: r 1 adds (b, -a), r 2 adds (-a, -b), r 3 adds (-b,
    // a).
    re += r == 0 ? a : (r == 1 ? b : (r == 2 ? -a : -b));
    im += r == 0 ? b : (r == 1 ? -a : (r == 2 ? -b : a));
  }
  const double xRe = Ld(x + 2 * f), c = -Ld(x + 2 * f + 1);
  St(out + 2 * f, xRe * re - c * im);
  St(out + 2 * f + 1, xRe * im + c * re);
}

template <int Blocks, int J>
inline void Bin(const double* const blocks[], const double* x, double* out, int64_t f) {
#if SP_SET_HAS_F64_VECTORS
  VectorBin<Blocks, J>(blocks, x, out, f);
#else
  ScalarBin<Blocks, J>(blocks, x, out, f);
#endif
}

template <int Blocks>
void WindowProduct(const double* const blocks[], const double* x, double* out, int64_t bins) {
  int64_t f = 0;
  // Bin f uses residue f % 4 as J, so each of the four calls has constant turns. The tail below
  // picks the residue by switch.
  for (; f + 4 <= bins; f += 4) {
    Bin<Blocks, 0>(blocks, x, out, f);
    Bin<Blocks, 1>(blocks, x, out, f + 1);
    Bin<Blocks, 2>(blocks, x, out, f + 2);
    Bin<Blocks, 3>(blocks, x, out, f + 3);
  }
  for (; f < bins; ++f) {
    switch (f % 4) {
      case 0: Bin<Blocks, 0>(blocks, x, out, f); break;
      case 1: Bin<Blocks, 1>(blocks, x, out, f); break;
      case 2: Bin<Blocks, 2>(blocks, x, out, f); break;
      default: Bin<Blocks, 3>(blocks, x, out, f); break;
    }
  }
}

}  // namespace

void SP_V(spkWindowProductC64)(const double* const* blocks, int32_t count, const double* x, double* out,
                               int64_t bins) {
  // Any count other than 4 or 2 leaves out untouched.
  if (count == 4)
    WindowProduct<4>(blocks, x, out, bins);
  else if (count == 2)
    WindowProduct<2>(blocks, x, out, bins);
}

void SP_V(spkSlideProductSumC64)(double* sum, const double* x, const double* y, const double* xOut, const double* yOut,
                                 int64_t bins) {
  // With a null xOut, yOut is never read.
  if (xOut != nullptr)
    SlideProducts<true>(sum, x, y, xOut, yOut, bins);
  else
    SlideProducts<false>(sum, x, y, nullptr, nullptr, bins);
}

}  // namespace SP_SET_NS
