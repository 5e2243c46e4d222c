#include "Vantrel/frontend/BlockTransforms.h"

#include <algorithm>

#include "Mathlib/MathlibCorrelator.h"
#include "Mathlib/MathlibRealFft.h"
#include "Vantrel/frontend/FrontEndAlloc.h"
#include "Vantrel/frontend/PowerOfTwo.h"
#include "Vantrel/frontend/RingTail.h"

namespace {

bool SizesServe(uint32_t block, uint32_t window) {
  return block != 0 && window % block == 0 && (window / block == 2 || window / block == 4) && window >= 8;
}

// Each block's spectrum, the two inputs, the two windows' spectra and the samples.
size_t ValuesFor(uint32_t block, uint32_t window) {
  const size_t bins = size_t(window) + 2;
  return 2 * size_t(window / block) * bins + 2 * size_t(window) + 2 * bins + 4 * size_t(window);
}

}  // namespace

uint64_t CBlockTransforms::BytesFor(uint32_t block, uint32_t window) {
  return SizesServe(block, window) ? uint64_t(ValuesFor(block, window)) * sizeof(double) : 0;
}

bool CBlockTransforms::Init(uint32_t block, uint32_t window) {
  Free();
  if (!SizesServe(block, window)) return true;
  m_blockLen = block;
  m_windowLen = window;
  m_blocks = window / block;
  m_order = int32_t(BitCount(window)) - 1;
  m_bins = size_t(window) + 2;
  // Pages of their own, fresh and zero without a clearing pass, in huge
  // pages where the block fills them (page_blocks.h).
  const size_t bytes = ValuesFor(block, window) * sizeof(double);
  auto* all = static_cast<double*>(AllocatePages(bytes, "the block transforms"));
  if (all == nullptr) {
    m_blocks = 0;
    return false;
  }
  m_pageBytes = bytes;
  m_transforms = all;
  m_input[0] = all + 2 * m_blocks * m_bins;
  m_input[1] = m_input[0] + window;
  m_window[0] = m_input[1] + window;
  m_window[1] = m_window[0] + m_bins;
  m_samples[0] = m_window[1] + m_bins;
  m_samples[1] = m_samples[0] + 2 * size_t(window);
  return true;
}

void CBlockTransforms::Free() {
  void* pages = m_transforms;
  FreePages(pages, m_pageBytes);
  m_pageBytes = 0;
  m_transforms = nullptr;
  m_input[0] = m_input[1] = nullptr;
  m_window[0] = m_window[1] = nullptr;
  m_samples[0] = m_samples[1] = nullptr;
  m_blocks = 0;
  m_chain = 0;
  m_taken = false;
}

bool CBlockTransforms::Take(MathlibHandle* handle, const float* refRing, int refEnd, const float* testRing, int testEnd,
                         int ringLength, int64_t streamEnd) {
  m_taken = false;
  if (m_blocks == 0 || refRing == nullptr || testRing == nullptr || ringLength < int(m_windowLen) || streamEnd < 0 ||
      refEnd < 0 || refEnd > ringLength || testEnd < 0 || testEnd > ringLength)
    return false;
  const int ends[2] = {refEnd, testEnd};
  const float* rings[2] = {refRing, testRing};
  // Each block begins where the last one of its signal ended, in its ring
  // and in the count of samples.
  bool follows = m_chain > 0 && ringLength == m_ringLength && streamEnd == m_streamEnd + int64_t(m_blockLen);
  for (int s = 0; s < 2 && follows; ++s)
    follows = rings[s] == m_rings[s] && ends[s] == int((int64_t(m_ends[s]) + m_blockLen) % ringLength);
  for (int s = 0; s < 2; ++s) {
    CopyRingTail(rings[s], ends[s], ringLength, m_blockLen, m_input[s]);
    m_rings[s] = rings[s];
    m_ends[s] = ends[s];
  }
  m_ringLength = ringLength;
  m_streamEnd = streamEnd;
  m_chain = follows ? std::min(m_chain + 1, m_blocks) : 1;
  m_newest = (m_newest + 1) % m_blocks;
  for (int s = 0; s < 2; ++s) {
    double* const slot = m_samples[s] + size_t(m_newest) * m_blockLen;
    std::copy_n(m_input[s], m_blockLen, slot);
    std::copy_n(m_input[s], m_blockLen, slot + m_windowLen);
  }
  // The input beyond the block stays 0 from Init on.
  if (duvuvRealFftFwdPairF64(handle, m_input[0], Slot(0, m_newest), m_input[1], Slot(1, m_newest), m_order) == 0) {
    m_chain = 0;
    return false;
  }
  m_taken = true;
  return m_chain == m_blocks;
}

const double* CBlockTransforms::WindowProduct(int signal, const double* x) {
  // Block k of the window (oldest first) lies k blocks in: a shift by a
  // quarter or a half of the window turns each bin by quarter turns, which
  // is exact. The product follows in the same pass, so that the window is
  // never stored and read back.
  const double* in[4] = {};
  for (uint32_t k = 0; k < m_blocks; ++k) in[k] = Slot(signal, (m_newest + 1 + k) % m_blocks);
  double* out = m_window[signal];
  MathlibWindowProductC64(in, int32_t(m_blocks), x, out, int64_t(m_bins / 2));
  return out;
}
