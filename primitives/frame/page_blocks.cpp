#include "primitives/frame/page_blocks.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "primitives/frame/alloc_failure_seam.h"

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kSmallPage = 4096;
// A paged record: the mapped size at the block's start, the record this far
// in, and before it the block's start with its lowest bit set (the aligned
// allocator keeps an even heap pointer there).
constexpr size_t kRecordOffset = 64;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapPages = false;
#else
constexpr bool kMapPages = true;
#endif

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

// Under a limit on the address space the huge pages' rounding and the
// alignment's extra mapping would spend what the limit counts (a 300 kB
// block took 2 MiB, and 4 MiB while it was mapped): blocks then take small
// pages only.
bool AddressSpaceLimited() {
  rlimit limit{};
  return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

// The blocks mapped in small pages under a limit, with their sizes, so that
// each is unmapped as it was mapped whatever the limit is by then (a word in
// the block would fault in a page a block never used). A block that finds
// the table full takes the unlimited sizes.
struct SmallPageBlock {
  void* block;
  size_t mapped;
};
constexpr int kSmallPageBlocks = 256;
std::mutex g_smallPageMutex;
SmallPageBlock g_smallPageBlocks[kSmallPageBlocks];

bool NoteSmallPageBlock(void* block, size_t mapped) {
  std::lock_guard<std::mutex> lock(g_smallPageMutex);
  for (SmallPageBlock& entry : g_smallPageBlocks)
    if (entry.block == nullptr) {
      entry = SmallPageBlock{block, mapped};
      return true;
    }
  return false;
}

// The size a small-page block was mapped with (its entry dropped); 0 for others.
size_t TakeSmallPageBlock(void* block) {
  std::lock_guard<std::mutex> lock(g_smallPageMutex);
  for (SmallPageBlock& entry : g_smallPageBlocks)
    if (entry.block == block) {
      const size_t mapped = entry.mapped;
      entry = SmallPageBlock{};
      return mapped;
    }
  return 0;
}

size_t UnlimitedBlockBytes(size_t bytes) {
  const size_t whole = bytes / kHugePage * kHugePage;
  const size_t tail = bytes - whole;
  return tail < SP_PAGE_BLOCK_HUGE_FILL ? whole + RoundUp(tail, kSmallPage) : RoundUp(bytes, kHugePage);
}

// `bytes` on a huge-page boundary from a mapping of `bytes` plus one huge
// page, whose ends beyond are given back; huge pages back its first
// `hugeBytes`.
void* MapHugeAligned(size_t bytes, size_t hugeBytes) {
  void* raw = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + bytes + kHugePage;
  if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  void* block = reinterpret_cast<void*>(aligned);
  // Only advice: without transparent huge pages the block has small ones.
  // A short tail stays in small pages (spkPageBlockBytes).
  if (hugeBytes > 0) madvise(block, hugeBytes, MADV_HUGEPAGE);
  return block;
}

}  // namespace

size_t spkPageBlockBytes(size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (!kMapPages) return bytes;
  return AddressSpaceLimited() ? RoundUp(bytes, kSmallPage) : UnlimitedBlockBytes(bytes);
}

size_t spkPageBlockSlack() {
  // Without a limit the rounding takes address space only; what the
  // budget counts there, half the physical memory, is what blocks touch.
  return kMapPages && AddressSpaceLimited() ? kSmallPage : 0;
}

void* spkMapPageBlock(size_t bytes, size_t hot) {
  if (bytes == 0) bytes = 1;
  if (!kMapPages) return std::calloc(bytes, 1);
  if (AddressSpaceLimited()) {
    const size_t mapped = RoundUp(bytes, kSmallPage);
    void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    if (NoteSmallPageBlock(block, mapped)) return block;
    munmap(block, mapped);
  }
  const size_t mapped = UnlimitedBlockBytes(bytes);
  const size_t whole = mapped / kHugePage * kHugePage;
  // The hot part's huge pages by the same rule as a block's.
  const size_t huge = std::min(whole, UnlimitedBlockBytes(std::min(hot, bytes)) / kHugePage * kHugePage);
  if (whole > 0) return MapHugeAligned(mapped, huge);
  void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void spkUnmapPageBlock(void* block, size_t bytes) {
  if (block == nullptr) return;
  if (!kMapPages) {
    std::free(block);
    return;
  }
  const size_t small = TakeSmallPageBlock(block);
  munmap(block, small != 0 ? small : UnlimitedBlockBytes(bytes == 0 ? 1 : bytes));
}

void* spkAllocPagedRecord(int64_t bytes) {
  if (bytes <= 0 || uint64_t(bytes) > SIZE_MAX - kRecordOffset) return nullptr;
  if (spkAllocationRefused()) return nullptr;
  const size_t total = size_t(bytes) + kRecordOffset;
  auto* start = static_cast<unsigned char*>(spkMapPageBlock(total));
  if (start == nullptr) return nullptr;
  spkCountAllocation(+1);
  std::memcpy(start, &total, sizeof total);
  unsigned char* record = start + kRecordOffset;
  const uintptr_t mark = reinterpret_cast<uintptr_t>(start) | 1u;
  std::memcpy(record - sizeof mark, &mark, sizeof mark);
  return record;
}

bool spkFreePagedRecord(void* block) {
  if (block == nullptr) return false;
  uintptr_t mark = 0;
  std::memcpy(&mark, static_cast<unsigned char*>(block) - sizeof mark, sizeof mark);
  if ((mark & 1u) == 0) return false;
  void* start = reinterpret_cast<void*>(mark & ~uintptr_t(1));
  size_t total = 0;
  std::memcpy(&total, start, sizeof total);
  spkCountAllocation(-1);
  spkUnmapPageBlock(start, total);
  return true;
}
