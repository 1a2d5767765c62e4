// filemapping: read-only mappings of files, and the guard that turns a bus error in a copy out of
// one into a failed copy.
#include "platform/filemapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

// The mapping that a copy on this thread is being made out of, which a bus error during it fails.
thread_local const FileMapping* tCopying = nullptr;
struct sigaction gPreviousBusAction;

}  // namespace

bool FileMapping::PutZerosFor(void* address) const {
    auto* at = static_cast<unsigned char*>(address);
    auto* base = static_cast<unsigned char*>(base_);
    if (at < base || at >= base + mappedLength_) {
        return false;
    }
    // Failed before the zeros are there: a copy on another thread that reads them finds it so.
    failed_.store(true);
    // Zeros of the mapping's own extent take its place rather than split it, so that the process
    // has no more mappings than before: the system refuses it only when it has no memory at all.
    return mmap(base_, mappedLength_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
}

// A bus error in a copy out of a mapping fails the mapping and puts zeros in place of all of it,
// so that the access made again when the handler returns reads zeros and the copy runs to its
// end; the copy then reports the failure. A bus error anywhere else goes on to the handler that
// was there before, which the access made again meets. The handler stays set for the rest of the
// process.
class BusErrorGuard {
public:
    static bool Set() {
        struct sigaction action = {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGBUS, &action, &gPreviousBusAction) == 0;
    }

private:
    static void OnBusError(int, siginfo_t* info, void*) {
        const FileMapping* mapping = tCopying;
        if (mapping != nullptr && mapping->PutZerosFor(info->si_addr)) {
            return;
        }
        sigaction(SIGBUS, &gPreviousBusAction, nullptr);
    }
};

std::unique_ptr<FileMapping> FileMapping::Map(int fd, uint64_t start, uint64_t length) {
    uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    uint64_t lead = start % page;
    if (length == 0 || length > SIZE_MAX - lead) {
        return nullptr;
    }
    static const bool guarded = BusErrorGuard::Set();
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
    tCopying = this;
    // The copy stays between the two stores, which the handler reads.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    memcpy(buffer, static_cast<const unsigned char*>(base_) + lead_ + position, count);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tCopying = nullptr;
    return !failed_.load();
}

// Kept out of GCC's analysis between functions: a function that only prefetches has no effect it
// can see, and a call of it would be dropped as if it did nothing. Clang keeps such calls.
#ifndef __clang__
__attribute__((noipa))
#endif
void FileMapping::Prefetch(uint64_t position) const {
    if (position < length_) {
        const unsigned char* at = static_cast<const unsigned char*>(base_) + lead_ + position;
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
    }
}

void FileMapping::ReleasePages() const { madvise(base_, mappedLength_, MADV_DONTNEED); }
