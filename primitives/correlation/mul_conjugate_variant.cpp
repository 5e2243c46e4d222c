// The product of a conjugated spectrum with another of one variant set, and
// a running sum of such products: one complex value per step in the sets
// with double vectors.
#include "primitives/correlation/correlator_kernels.h"

#include "primitives/frame/simd.h"

namespace SP_SET_NS {

using namespace simd;

void SP_V(spkMulConjugateC64)(const double* x, const double* y, double* out, int64_t bins) {
  int64_t k = 0;
#if SP_SET_HAS_F64_VECTORS
  const f64x2 conjugate = ImagSignMaskF64();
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

void SP_V(spkSlideProductSumC64)(double* sum, const double* x, const double* y, const double* xOut, const double* yOut,
                                 int64_t bins) {
  if (xOut != nullptr)
    SlideProducts<true>(sum, x, y, xOut, yOut, bins);
  else
    SlideProducts<false>(sum, x, y, nullptr, nullptr, bins);
}

}  // namespace SP_SET_NS
