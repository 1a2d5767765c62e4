// floor: the least a lookup's process has to do with the operating system: read the bytes of the
// book file that the lookup needs and write the lookup's output. speed_bench times it beside the
// viewer, as the floor the viewer's own time is measured against.
//
// Usage: floor BOOK-FILE RANGES OUTPUT
//   BOOK-FILE  the book file the lookup reads;
//   RANGES     lines "START LENGTH" (decimal byte offset and length in the book file);
//   OUTPUT     a file holding the bytes that the lookup wrote to its standard output.
// It opens the book file, reads exactly the ranges' bytes with pread, in file order, ranges that
// touch or overlap merged into one, each merged range in preads of at most 64 KiB into one
// buffer; then it writes the output's bytes to standard output in writes of 64 KiB (the last one
// shorter). The output file is mapped, with its pages entered at once, so that getting its bytes
// costs no copy: the write is the only copy, as it is for the viewer, whose output comes from the
// texts it decodes. Which bytes a lookup needs, and why, is said where speed_bench derives them.
//
// The program uses the C library only, and is linked without the C++ library, so that its start
// costs what the start of the smallest dynamically linked program costs.
// Ends with status 0, or 1 with a message when a file cannot be opened, read or written.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

constexpr size_t kPiece = 64 * 1024;
char buffer[kPiece];

struct Range {
    uint64_t start;
    uint64_t end;
};

[[noreturn]] void Fail(const char* what, const char* name) {
    fprintf(stderr, "floor: %s %s: %s\n", what, name, strerror(errno));
    exit(1);
}

int ByStart(const void* a, const void* b) {
    uint64_t x = static_cast<const Range*>(a)->start, y = static_cast<const Range*>(b)->start;
    return x < y ? -1 : x > y;
}

// The ranges of the file `name`, sorted and merged; `count` receives how many.
Range* ReadRanges(const char* name, size_t& count) {
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        Fail("cannot open", name);
    }
    size_t size = static_cast<size_t>(status.st_size);
    char* text = static_cast<char*>(malloc(size + 1));
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, text + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Fail("cannot read", name);
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    text[size] = '\0';
    size_t lines = 1;
    for (size_t i = 0; i < size; ++i) {
        lines += text[i] == '\n';
    }
    Range* ranges = static_cast<Range*>(malloc(lines * sizeof(Range)));
    count = 0;
    char* at = text;
    for (;;) {
        char* after;
        uint64_t start = strtoull(at, &after, 10);
        if (after == at) {
            break;
        }
        uint64_t length = strtoull(after, &at, 10);
        if (at == after) {
            errno = EINVAL;
            Fail("a line without a length in", name);
        }
        if (length > 0) {
            ranges[count++] = {start, start + length};
        }
    }
    free(text);
    qsort(ranges, count, sizeof(Range), ByStart);
    size_t merged = 0;
    for (size_t i = 0; i < count; ++i) {
        if (merged > 0 && ranges[i].start <= ranges[merged - 1].end) {
            if (ranges[i].end > ranges[merged - 1].end) {
                ranges[merged - 1].end = ranges[i].end;
            }
        } else {
            ranges[merged++] = ranges[i];
        }
    }
    count = merged;
    return ranges;
}

void ReadRange(int fd, const Range& range, const char* name) {
    uint64_t at = range.start;
    while (at < range.end) {
        size_t wanted = range.end - at < kPiece ? static_cast<size_t>(range.end - at) : kPiece;
        ssize_t n = pread(fd, buffer, wanted, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EINVAL;  // a range past the file's end
            }
            Fail("cannot read", name);
        }
        at += static_cast<uint64_t>(n);
    }
}

void WriteAll(const char* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        size_t wanted = size - done < kPiece ? size - done : kPiece;
        ssize_t n = write(1, bytes + done, wanted);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Fail("cannot write", "standard output");
        }
        done += static_cast<size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: floor BOOK-FILE RANGES OUTPUT\n");
        return 1;
    }
    size_t count;
    Range* ranges = ReadRanges(argv[2], count);
    int book = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (book < 0) {
        Fail("cannot open", argv[1]);
    }
    for (size_t i = 0; i < count; ++i) {
        ReadRange(book, ranges[i], argv[1]);
    }
    close(book);

    int output = open(argv[3], O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (output < 0 || fstat(output, &status) != 0) {
        Fail("cannot open", argv[3]);
    }
    size_t size = static_cast<size_t>(status.st_size);
    if (size > 0) {
        void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, output, 0);
        if (bytes == MAP_FAILED) {
            Fail("cannot map", argv[3]);
        }
        WriteAll(static_cast<const char*>(bytes), size);
    }
    close(output);
    return 0;
}
