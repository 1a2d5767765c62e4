// largeblocks: an allocator for arrays that grow large and are filled as they grow (the hits of a
// search and their table).
//
// Every 4 KiB page of fresh memory costs a page fault when it is first written: the system finds a
// page, clears it and maps it (about 4 µs on a virtual machine, so that 100,000 hits cost 4 ms of
// faults). A block of 256 KiB or more is therefore mapped on its own, aligned to 2 MiB and marked
// for the system's huge pages, so that filling it faults once each 2 MiB. Where the system gives
// no huge pages, the block is filled page by page as any other. Smaller blocks come from operator
// new, as every other allocation does.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

// A block of `bytes` (at least kLargeBlock) mapped for huge pages; throws std::bad_alloc when the
// system gives none.
void* AllocateLargeBlock(size_t bytes);
// Hands back a block of AllocateLargeBlock, of the same `bytes`.
void FreeLargeBlock(void* block, size_t bytes) noexcept;

inline constexpr size_t kLargeBlock = size_t{256} << 10;

// Allocates as std::allocator does, but a block of kLargeBlock bytes or more by AllocateLargeBlock.
template <typename T>
struct LargeBlockAllocator {
    using value_type = T;

    LargeBlockAllocator() = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(size_t count) {
        if (count > std::allocator_traits<std::allocator<T>>::max_size(std::allocator<T>())) {
            throw std::bad_alloc();
        }
        if (count * sizeof(T) < kLargeBlock) {
            return std::allocator<T>().allocate(count);
        }
        return static_cast<T*>(AllocateLargeBlock(count * sizeof(T)));
    }

    void deallocate(T* block, size_t count) noexcept {
        if (count * sizeof(T) < kLargeBlock) {
            std::allocator<T>().deallocate(block, count);
            return;
        }
        FreeLargeBlock(block, count * sizeof(T));
    }

    template <typename U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept {
        return true;
    }
};
