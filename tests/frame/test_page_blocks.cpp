// Blocks of pages of their own under a limit on the address space: they
// take small pages only, so that the room a plan counted holds them, and
// each goes back whole whatever the limit is by then.
#include <gtest/gtest.h>
#include <sys/resource.h>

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

#endif

}  // namespace
