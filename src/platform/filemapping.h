// filemapping: a part of a regular file mapped read-only into memory, so that reading any place
// of it, in any order, costs no system call.
//
// A mapped file can shrink while it is mapped (an image rewritten by another program): touching a
// page beyond its new end raises a bus error. Every copy out of the mapping is guarded: such a
// fault puts zeros in place of the mapping, the copy reports that it failed, and the caller reads
// the file by system calls from then on. The guard is a handler of SIGBUS for the whole process,
// set when the first mapping is made, and a copy costs it two stores; a bus error outside a
// guarded copy goes on to the handler that was there before.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class FileMapping {
public:
    // Maps the `length` bytes of the regular file `fd` from byte `start`, which the file holds
    // (the bytes after a file's end in its last page would read as zeros, where a read of the file
    // finds its end); null when the system will not map them.
    static std::unique_ptr<FileMapping> Map(int fd, uint64_t start, uint64_t length);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    uint64_t Length() const { return length_; }

    // Copies `count` bytes from `position`, which with `count` lies within the mapped length.
    // False when the file no longer holds them: what the buffer holds then is not to be used.
    bool Copy(uint64_t position, void* buffer, size_t count) const;

    // Hands back the pages of the file that the process has touched: they stay in the system's
    // file cache, and a later read maps them again. A lookup over many books lets each book's
    // pages go when its run is done, so that they do not all count in the process at once.
    void ReleasePages() const;

    // Asks the processor to fetch the first bytes from `position` into its cache, so that the
    // wait for them overlaps other work; never faults, whatever the file holds now.
    void Prefetch(uint64_t position) const;

private:
    FileMapping(void* base, size_t mappedLength, size_t lead, uint64_t length);
    friend class BusErrorGuard;  // the handler of SIGBUS, which fails a mapping
    // Fails the mapping and maps zeros in place of all of it, where `address` lies in it; false
    // where it does not, or the system would not map the zeros.
    bool PutZerosFor(void* address) const;

    void* base_;           // the mapping, from the page that holds `start`
    size_t mappedLength_;  // bytes mapped from `base_`
    size_t lead_;          // bytes of the mapping before `start`
    uint64_t length_;      // bytes of the part
    // Set by a bus error in a copy out of the mapping: the file no longer holds all of it.
    mutable std::atomic<bool> failed_ = false;
};
