/*
 * Failed allocations are reported, not fatal. NoteOutOfMemory writes a trace line and notes a
 * Memory refusal, and both page allocators return null after it. AllocatePages is AllocatePagesHot
 * with SIZE_MAX hot bytes.
 */
#include "Vantrel/frontend/FrontEndAlloc.h"

#include "Vantrel/RefusalNote.h"
#include "Vantrel/VantrelTrace.h"
#include "primitives/frame/page_blocks.h"

void NoteOutOfMemory(const char* function, size_t bytes, const char* purpose) {
  VANTREL_TRACE(TRACE_ERRORS | TRACE_ORDINARY, "%s, ERROR: out of memory for %zu bytes\n", function, bytes);
  NoteRefusal(RefusalCode::Memory, function, -1, "out of memory: %zu bytes for %s could not be had", bytes, purpose);
}

void* AllocatePages(size_t bytes, const char* purpose, const std::source_location where) {
  return AllocatePagesHot(bytes, SIZE_MAX, purpose, where);
}

void* AllocatePagesHot(size_t bytes, size_t hot, const char* purpose, const std::source_location where) {
  // A refused allocation skips the mapping and is noted the same way a real failure is.
  void* block = spkAllocationRefused() ? nullptr : spkMapPageBlock(bytes, hot);
  if (block == nullptr) NoteOutOfMemory(where.function_name(), bytes, purpose);
  return block;
}

void FreePages(void*& block, size_t bytes) {
  spkUnmapPageBlock(block, bytes);
  // The caller's pointer is nulled after the unmap.
  block = nullptr;
}
