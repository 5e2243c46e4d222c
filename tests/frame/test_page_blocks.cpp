// Blocks of pages of their own under a limit on the address space: they
// take small pages only, so that the room a plan counted holds them, and
// each goes back whole whatever the limit is by then.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "primitives/frame/page_blocks.h"
#include "support/child_process.h"

namespace {

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's shadow does not live under an address-space limit

long long AddressSpacePages() {
  long long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages;
}

bool LimitAddressSpace(rlim_t room) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
  limit.rlim_cur = rlim_t(AddressSpacePages()) * 4096 + room;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

bool LiftLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
  limit.rlim_cur = limit.rlim_max;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Eight blocks of 300 kB in 3 MiB of room: in huge pages each would take
// 2 MiB, and 4 MiB while it is mapped.
constexpr size_t kBlock = 300 << 10;
constexpr int kBlocks = 8;

TEST(PageBlocks, UnderALimitBlocksTakeSmallPagesAndGoBackWhole) {
  const int code = RunInChild([] {
    if (!LimitAddressSpace(rlim_t(3) << 20)) return 3;
    if (spkPageBlockBytes(kBlock) != (kBlock + 4095) / 4096 * 4096) return 4;
    const long long before = AddressSpacePages();
    std::vector<void*> blocks;
    for (int i = 0; i < kBlocks; ++i) {
      void* block = spkMapPageBlock(kBlock);
      if (block == nullptr) return 5;
      static_cast<char*>(block)[kBlock - 1] = 1;
      blocks.push_back(block);
    }
    // Given back after the limit is lifted, each goes back as it was mapped.
    if (!LiftLimit()) return 3;
    for (void* block : blocks) spkUnmapPageBlock(block, kBlock);
    return AddressSpacePages() == before ? 0 : 6;
  });
  EXPECT_EQ(code, 0) << "4: rounded beyond small pages; 5: a block did not fit; 6: address space not given back";
}

// A block mapped without a limit goes back whole under one set since.
TEST(PageBlocks, ABlockMappedWithoutALimitGoesBackWholeUnderOne) {
  const int code = RunInChild([] {
    if (!LiftLimit()) return 3;
    const long long before = AddressSpacePages();
    void* block = spkMapPageBlock(kBlock);
    if (block == nullptr) return 5;
    if (!LimitAddressSpace(rlim_t(64) << 20)) return 3;
    spkUnmapPageBlock(block, kBlock);
    return AddressSpacePages() == before ? 0 : 6;
  });
  EXPECT_EQ(code, 0) << "5: no block; 6: address space not given back";
}

constexpr size_t kHuge = size_t(2) << 20;

// Pages of [at, at + bytes) of a block held in memory.
size_t ResidentPages(void* block, size_t at, size_t bytes) {
  std::vector<unsigned char> held(bytes / 4096);
  if (mincore(static_cast<char*>(block) + at, bytes, held.data()) != 0) return SIZE_MAX;
  size_t pages = 0;
  for (const unsigned char page : held) pages += page & 1;
  return pages;
}

// One byte written in a block's part that no huge page backs holds one
// small page, where a huge page would hold 2 MiB of memory: a block less
// than three quarters of a huge page beyond its whole ones, and a block's
// part beyond the arrays its owner called hot. A block all hot holds its
// huge page whole, else the system grants none and there is nothing to see.
TEST(PageBlocks, HugePagesBackOnlyWhatTheyFillAndWhatIsHot) {
  const int code = RunInChild([] {
    if (!LiftLimit()) return 3;
    void* control = spkMapPageBlock(3 * kHuge);
    if (control == nullptr) return 5;
    static_cast<char*>(control)[0] = 1;
    const bool granted = ResidentPages(control, 0, kHuge) == kHuge / 4096;
    spkUnmapPageBlock(control, 3 * kHuge);
    if (!granted) return 0;
    struct Case {
      size_t bytes, hot, touched;
      int code;
    };
    const Case cases[] = {
        {size_t(380) << 10, SIZE_MAX, 0, 10},                                       // a re-check correlator
        {3 * kHuge + (size_t(300) << 10), SIZE_MAX, 3 * kHuge + 4096, 11},          // a search correlator's short tail
        {kHuge + (size_t(1400) << 10), SIZE_MAX, kHuge, 12},                        // a tail just short of the fill
        {3 * kHuge + (size_t(300) << 10), 2 * kHuge + 5000, 2 * kHuge + 8192, 13},  // beyond the hot part
    };
    for (const Case& c : cases) {
      void* block = spkMapPageBlock(c.bytes, c.hot);
      if (block == nullptr) return 5;
      static_cast<char*>(block)[c.touched] = 1;
      const size_t from = c.touched / kHuge * kHuge;
      const size_t held = ResidentPages(block, from, std::min(kHuge, (c.bytes - from + 4095) / 4096 * 4096));
      spkUnmapPageBlock(block, c.bytes);
      if (held != 1) return c.code;
    }
    return 0;
  });
  EXPECT_EQ(code, 0) << "5: no block; 10-13: the case's byte held more than its small page";
}

#endif

}  // namespace
