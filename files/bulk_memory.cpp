// Large blocks: an anonymous mapping aligned to huge pages and populated at
// once; calloc below the size where that pays.
#include "files/bulk_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Blocks smaller than this come from calloc: the mapping would cost more than
// it saves.
constexpr size_t kBulkMinimum = kHugePage;

size_t mappedSize(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* allocateBulk(size_t bytes)
{
    if (bytes < kBulkMinimum) return std::calloc(bytes ? bytes : 1, 1);
    if (bytes > SIZE_MAX - 2 * kHugePage) return nullptr;
    const size_t size = mappedSize(bytes);
    // One huge page more than needed, so that the block can start on a huge-page boundary.
    void* m = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const uintptr_t start = uintptr_t(m);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) ::munmap(m, aligned - start);
    ::munmap(reinterpret_cast<void*>(aligned + size), start + kHugePage - aligned);
    void* block = reinterpret_cast<void*>(aligned);
    // Both are hints: a kernel without them maps the pages as they are touched.
#ifdef MADV_HUGEPAGE
    ::madvise(block, size, MADV_HUGEPAGE);
#endif
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
    ::madvise(block, size, MADV_POPULATE_WRITE);
    return block;
}

void freeBulk(void* block, size_t bytes)
{
    if (!block) return;
    if (bytes < kBulkMinimum) std::free(block);
    else ::munmap(block, mappedSize(bytes));
}
