// filemapping: read-only mappings of files, and the guard that turns a bus error in a copy out of
// one into a failed copy.
#include "platform/filemapping.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

// The guarded copy under way on this thread, where a bus error returns to.
thread_local sigjmp_buf* tCopyGuard = nullptr;
struct sigaction gPreviousBusAction;

void OnBusError(int, siginfo_t*, void*) {
    if (sigjmp_buf* guard = tCopyGuard) {
        tCopyGuard = nullptr;
        siglongjmp(*guard, 1);
    }
    // Not a copy out of a mapping: the access is made again when the handler returns, and the
    // handler that was there before takes it.
    sigaction(SIGBUS, &gPreviousBusAction, nullptr);
}

// The handler stays set for the rest of the process. SA_NODEFER leaves SIGBUS unblocked after the
// jump out of the handler, which restores no signal mask.
bool SetGuard() {
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &gPreviousBusAction) == 0;
}

}  // namespace

std::unique_ptr<FileMapping> FileMapping::Map(int fd, uint64_t start, uint64_t length) {
    uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    uint64_t lead = start % page;
    if (length == 0 || length > SIZE_MAX - lead) {
        return nullptr;
    }
    static const bool guarded = SetGuard();
    if (!guarded) {
        return nullptr;
    }
    size_t mappedLength = static_cast<size_t>(lead + length);
    void* base = mmap(nullptr, mappedLength, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start - lead));
    if (base == MAP_FAILED) {
        return nullptr;
    }
    return std::unique_ptr<FileMapping>(new FileMapping(base, mappedLength, static_cast<size_t>(lead), length));
}

FileMapping::FileMapping(void* base, size_t mappedLength, size_t lead, uint64_t length)
    : base_(base), mappedLength_(mappedLength), lead_(lead), length_(length) {}

FileMapping::~FileMapping() { munmap(base_, mappedLength_); }

bool FileMapping::Copy(uint64_t position, void* buffer, size_t count) const {
    sigjmp_buf guard;
    if (sigsetjmp(guard, 0) != 0) {
        return false;
    }
    tCopyGuard = &guard;
    // The copy stays between the two stores to the guard, which the handler reads.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    memcpy(buffer, static_cast<const unsigned char*>(base_) + lead_ + position, count);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tCopyGuard = nullptr;
    return true;
}

// Kept out of the optimizer's analysis between functions: a function that only prefetches has no
// effect it can see, and a call of it would be dropped as if it did nothing.
__attribute__((noipa)) void FileMapping::Prefetch(uint64_t position) const {
    if (position < length_) {
        const unsigned char* at = static_cast<const unsigned char*>(base_) + lead_ + position;
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
    }
}

void FileMapping::ReleasePages() const { madvise(base_, mappedLength_, MADV_DONTNEED); }
