// Blocks of fresh zeroed pages mapped apart from the heap, for large arrays
// that live long (a plan's tables, the front end's rings and correlators):
// faulted in once, kept until they are given back, and in transparent huge
// pages where they fill them (SP_PAGE_BLOCK_HUGE_FILL) and the system
// grants them. On a virtual machine a fault of a small page was seen to
// cost 20 us and a huge one 0.2-0.3 us per 4 kB it clears, so a block of
// 2 MiB in small pages costs ten times what one huge page does. Under the
// address sanitizer they come from the C heap, where it sees overruns.
#pragma once

#include <cstddef>
#include <cstdint>

// From this size on a block is mapped in huge pages where it fills them
// (SP_PAGE_BLOCK_HUGE_FILL); plan records take pages of their own.
constexpr size_t SP_PAGE_BLOCK_HUGE_FROM = size_t(256) << 10;
// A block's part beyond its whole huge pages (all of a block under 2 MiB)
// takes a huge page only when it fills this much of it, 1.5 MiB: a fault
// clears the whole huge page, and a 380 kB correlator in one held 2 MiB
// of memory (the re-check's three such blocks 6 MiB for 1.3 MB). Less
// takes small pages, whose dearer faults come only where it is touched.
constexpr size_t SP_PAGE_BLOCK_HUGE_FILL = size_t(1536) << 10;

// The bytes a block of `bytes` takes. Under a limit on the address space
// (RLIMIT_AS) blocks take small pages only, whatever their size.
size_t spkPageBlockBytes(size_t bytes);
// The most address space a block takes beyond its bytes under a limit on
// the address space (its last page's rest), for plans that must fit the
// limit; 0 without one.
size_t spkPageBlockSlack();
// A zeroed block of spkPageBlockBytes(bytes), on a page boundary; null when
// the system refuses. Does not ask the allocators' failure seam. Huge pages
// back only its first `hot` bytes (by the same rule as a whole block): an
// owner whose last arrays often stay untouched keeps them in small pages,
// where a huge page shared with the touched ones would be cleared whole.
void* spkMapPageBlock(size_t bytes, size_t hot = SIZE_MAX);
// Gives back a block of spkMapPageBlock of that size; null is ignored.
void spkUnmapPageBlock(void* block, size_t bytes);

// A plan record's block of `bytes` (zero, on a 64-byte boundary) in pages of
// its own, asking and counting with the failure seam as the aligned
// allocator does; null when refused. The word before it marks it, so that
// spkFreePagedRecord tells it from a block of the aligned allocator.
void* spkAllocPagedRecord(int64_t bytes);
// Gives back a block of spkAllocPagedRecord and returns true; returns false,
// doing nothing, for any other block.
bool spkFreePagedRecord(void* block);
