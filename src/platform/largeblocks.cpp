// largeblocks: a large block is mapped with room for its alignment, the room on either side is
// handed back at once, and what is left is marked MADV_HUGEPAGE. Its size is kept a whole number
// of huge pages, so that its last huge page is all its own.
#include "platform/largeblocks.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t HugePagesFor(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocateLargeBlock(size_t bytes) {
    if (bytes > SIZE_MAX - 2 * kHugePage) {
        throw std::bad_alloc();
    }
    size_t size = HugePagesFor(bytes);
    void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    auto start = reinterpret_cast<uintptr_t>(mapped);
    uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    if (size_t after = start + kHugePage - aligned; after > 0) {
        munmap(reinterpret_cast<void*>(aligned + size), after);
    }
    auto* block = reinterpret_cast<void*>(aligned);
    madvise(block, size, MADV_HUGEPAGE);  // refused where the system has no huge pages: no matter
    return block;
}

void FreeLargeBlock(void* block, size_t bytes) noexcept { munmap(block, HugePagesFor(bytes)); }
