// failing_new: the allocator of the viewer's test build qz_nomem. When the environment variable
// QZTEST_FAIL_ALLOCATION holds a number n, the n-th allocation through operator new fails with
// std::bad_alloc, so that a test can see how the viewer ends at each allocation of a run.
#include <cstdlib>
#include <new>

namespace {

long gAllocations = 0;  // allocations through operator new so far

void* Allocate(std::size_t size) {
    // Read at the first allocation, which may come before any other initialisation.
    static const long failing = [] {
        const char* text = std::getenv("QZTEST_FAIL_ALLOCATION");
        return text != nullptr ? std::atol(text) : 0L;
    }();
    if (++gAllocations == failing) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
