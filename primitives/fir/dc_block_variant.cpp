// The block-form DC blocker of one variant set: the sets with float vectors
// carry up to four lanes in one vector and take whole blocks of four
// samples at a time, turned so that a vector holds one sample of every
// lane; a block then costs one multiply-add on the recurrence's chain.
#include "primitives/fir/dc_block_kernels.h"

#include <algorithm>

#include "primitives/frame/simd.h"

namespace SP_SET_NS {

using namespace simd;

namespace {

// pole^1 .. pole^4, each from the one before.
void Powers(float pole, float powers[4]) {
  powers[0] = pole;
  for (int j = 1; j < 4; ++j) powers[j] = powers[j - 1] * pole;
}

inline void Step(SpkDcBlockLane& l, const float powers[4], int64_t i) {
  const float x = Ld(l.src + i);
  const float d = x - l.prevInput;
  l.partial = l.phase == 0 ? d : d + l.pole * l.partial;
  const float w = l.partial + powers[l.phase] * l.blockState;
  St(l.dst + i, l.gain * w);
  l.prevInput = x;
  if (++l.phase == 4) {
    l.phase = 0;
    l.blockState = w;
  }
}

void PlainLane(SpkDcBlockLane& l, int64_t from, int64_t n) {
  if (from >= n) return;  // the usual case around whole blocks: not even the powers
  float powers[4];
  Powers(l.pole, powers);
  for (int64_t i = from; i < n; ++i) Step(l, powers, i);
}

#if SP_SET_HAS_F32_VECTORS
// kLanes lanes at phase 0, whole blocks from `from`; returns where they
// stop. The vector's four places hold lanes 0, 1, 2, 3 taken modulo
// kLanes: fewer lanes fill the spare places with copies of themselves,
// which cost no loads or stores of their own (one lane or two run 4 or 2
// times faster than sample by sample).
template <int kLanes>
int64_t VectorBlocks(SpkDcBlockLane* lanes, int64_t from, int64_t n) {
  const SpkDcBlockLane l[4] = {lanes[0], lanes[1 % kLanes], lanes[2 % kLanes], lanes[3 % kLanes]};
  float powers[4][4];
  for (int lane = 0; lane < 4; ++lane) Powers(l[lane].pole, powers[lane]);
  const f32x4 p = Lanes(l[0].pole, l[1].pole, l[2].pole, l[3].pole);
  f32x4 pk[4];
  for (int j = 0; j < 4; ++j) pk[j] = Lanes(powers[0][j], powers[1][j], powers[2][j], powers[3][j]);
  const f32x4 k = Lanes(l[0].gain, l[1].gain, l[2].gain, l[3].gain);
  f32x4 last = Lanes(l[0].prevInput, l[1].prevInput, l[2].prevInput, l[3].prevInput);
  f32x4 state = Lanes(l[0].blockState, l[1].blockState, l[2].blockState, l[3].blockState);
  f32x4 s3 = Lanes(l[0].partial, l[1].partial, l[2].partial, l[3].partial);
  // Every array as a byte distance from lane 0's input, so that one
  // pointer walks all eight (the compiler would otherwise step eight).
  const uintptr_t base = reinterpret_cast<uintptr_t>(l[0].src);
  const auto gap = [base](const float* p) { return reinterpret_cast<uintptr_t>(p) - base; };
  const uintptr_t src1 = gap(l[1].src), src2 = gap(l[2].src), src3 = gap(l[3].src);
  const uintptr_t dst0 = gap(l[0].dst), dst1 = gap(l[1].dst), dst2 = gap(l[2].dst), dst3 = gap(l[3].dst);
  const auto in = [](uintptr_t at, uintptr_t g) { return reinterpret_cast<const float*>(at + g); };
  const auto out = [](uintptr_t at, uintptr_t g) { return reinterpret_cast<float*>(at + g); };
  // Two samples of lanes a, b (or c, d) from `at` + offset.
  const auto pairsAb = [&](uintptr_t at) { return LoadPairs(in(at, 0), in(at, src1)); };
  const auto pairsCd = [&](uintptr_t at) { return kLanes <= 2 ? pairsAb(at) : LoadPairs(in(at, src2), in(at, src3)); };
  // Samples 0-1 (or 2-3) of lanes a, b in the low and high half of one
  // vector, and of c, d in another; the copies are not stored.
  const auto store = [&](uintptr_t at, f32x4 ab, f32x4 cd) {
    StoreLow2(out(at, dst0), ab);
    if constexpr (kLanes >= 2) StoreHigh2(out(at, dst1), ab);
    if constexpr (kLanes >= 3) StoreLow2(out(at, dst2), cd);
    if constexpr (kLanes == 4) StoreHigh2(out(at, dst3), cd);
  };
  const int64_t blocks = (n - from) / 4;
  const uintptr_t first = base + uintptr_t(from) * sizeof(float);
  const uintptr_t end = first + uintptr_t(blocks) * 4 * sizeof(float);
  for (uintptr_t at = first; at != end; at += 4 * sizeof(float)) {
    // The block turned so that x_j holds sample j of every lane: two
    // samples of two lanes a load, then one shuffle a vector; half-vector
    // loads and stores spare the register copies a 4x4 transposition of
    // whole rows needs (SSE's two-operand shuffles).
    const f32x4 ab01 = pairsAb(at), cd01 = pairsCd(at);
    const f32x4 ab23 = pairsAb(at + 2 * sizeof(float)), cd23 = pairsCd(at + 2 * sizeof(float));
    const f32x4 x0 = EvenLanes(ab01, cd01), x1 = OddLanes(ab01, cd01);
    const f32x4 x2 = EvenLanes(ab23, cd23), x3 = OddLanes(ab23, cd23);
    const f32x4 s0 = Sub(x0, last);
    const f32x4 s1 = Add(Sub(x1, x0), Mul(p, s0));
    const f32x4 s2 = Add(Sub(x2, x1), Mul(p, s1));
    s3 = Add(Sub(x3, x2), Mul(p, s2));
    last = x3;
    const f32x4 y0 = Mul(k, Add(s0, Mul(pk[0], state)));
    const f32x4 y1 = Mul(k, Add(s1, Mul(pk[1], state)));
    const f32x4 y2 = Mul(k, Add(s2, Mul(pk[2], state)));
    state = Add(s3, Mul(pk[3], state));
    const f32x4 y3 = Mul(k, state);
    store(at, InterleaveLow(y0, y1), InterleaveHigh(y0, y1));
    store(at + 2 * sizeof(float), InterleaveLow(y2, y3), InterleaveHigh(y2, y3));
  }
  const int64_t i = from + 4 * blocks;
  for (int lane = 0; lane < kLanes; ++lane) {
    lanes[lane].prevInput = Lane(last, lane);
    lanes[lane].blockState = Lane(state, lane);
    lanes[lane].partial = Lane(s3, lane);
  }
  return i;
}
#endif

}  // namespace

void SP_V(spkDcBlockLanesF32)(SpkDcBlockLane* lanes, int32_t count, int64_t n) {
  int64_t from = 0;
#if SP_SET_HAS_F32_VECTORS
  bool together = count >= 1 && count <= 4;
  for (int lane = 1; lane < count; ++lane) together = together && lanes[lane].phase == lanes[0].phase;
  if (together) {
    // To the next block's start one sample at a time, then whole blocks.
    from = lanes[0].phase == 0 ? 0 : std::min<int64_t>(4 - lanes[0].phase, n);
    for (int lane = 0; lane < count; ++lane) PlainLane(lanes[lane], 0, from);
    from = count == 4   ? VectorBlocks<4>(lanes, from, n)
           : count == 3 ? VectorBlocks<3>(lanes, from, n)
           : count == 2 ? VectorBlocks<2>(lanes, from, n)
                        : VectorBlocks<1>(lanes, from, n);
  }
#endif
  for (int32_t lane = 0; lane < count; ++lane) PlainLane(lanes[lane], from, n);
}

}  // namespace SP_SET_NS
