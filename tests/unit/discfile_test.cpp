// Reading a disc file at positions: a small file goes through the block cache, a large one is
// mapped, and both read the same bytes, stop at the file's end and read nothing beyond it. A file
// that shrinks while it is open (an image rewritten meanwhile) reads to its new end and no
// further, instead of bringing the program down. Only a regular file opens as a disc file.
#include "platform/discfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class DiscFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() / ("discfile_test_" + std::to_string(getpid()));
    }
    void TearDown() override { std::filesystem::remove_all(path_); }

    // A file of `size` bytes, byte i holding i * 7 + i / 4096 (no two blocks alike).
    void Write(size_t size) {
        std::ofstream out(path_, std::ios::binary);
        for (size_t i = 0; i < size; ++i) {
            out.put(ByteAt(i));
        }
    }
    static char ByteAt(size_t i) { return static_cast<char>(i * 7 + i / 4096); }

    std::string Read(DiscFile& file, uint64_t position, size_t count) {
        std::string bytes(count, '\0');
        bytes.resize(file.ReadAt(position, bytes.data(), count));
        return bytes;
    }
    static std::string Expected(size_t position, size_t count) {
        std::string bytes;
        for (size_t i = position; i < position + count; ++i) {
            bytes += ByteAt(i);
        }
        return bytes;
    }

    std::filesystem::path path_;
};

TEST_F(DiscFileTest, ReadsTheSameBytesCachedAndMapped) {
    for (size_t size : {size_t{70000}, size_t{3} << 20}) {
        SCOPED_TRACE(size);
        Write(size);
        std::unique_ptr<DiscFile> file = DiscFile::Open(path_);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Size(), size);
        struct Case {
            uint64_t position;
            size_t count;
            size_t expected;
        };
        const Case cases[] = {
            {0, 2, 2},                        // the first bytes
            {16383, 2, 2},                    // across a run of the cache
            {size / 3, 30000, 30000},         // more than a run, away from the last place
            {12, 2048, 2048},                 // back near the start
            {size / 2, 64, 64},               // reads going on forward, as texts one after another:
            {size / 2 + 14, 64, 64},          //   a copy of what follows, read from it
            {size / 2 + 4090, 64, 64},        //   across its end
            {size - 90, 64, 64},              // going on to the end of the file
            {size - 80, 64, 64},
            {size - 40, 64, 40},              //   cut by it
            {size - 3, 64, 3},                // cut by the end
            {size, 2, 0},                     // at the end
            {uint64_t{1} << 62, 2, 0},        // far beyond it
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.position);
            EXPECT_TRUE(Read(*file, c.position, c.count) == Expected(c.position, c.expected));
        }
    }
}

TEST_F(DiscFileTest, AFileThatShrinksWhileOpenReadsToItsNewEnd) {
    Write(size_t{4} << 20);
    std::unique_ptr<DiscFile> file = DiscFile::Open(path_);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(Read(*file, 3000000, 16), Expected(3000000, 16));
    std::filesystem::resize_file(path_, 1000000);
    // Goes on from the read before, so it copies a window, which spans two pages the file lost.
    EXPECT_EQ(Read(*file, 3000100, 16), "");
    EXPECT_EQ(Read(*file, 3000000, 16), "");
    EXPECT_EQ(Read(*file, 999990, 64), Expected(999990, 10));
    EXPECT_EQ(Read(*file, 500000, 16), Expected(500000, 16));
}

// The guard of the copies takes only their own bus errors: one anywhere else, after a file was
// mapped, still ends the program as it would have.
TEST_F(DiscFileTest, ABusErrorOutsideACopyIsNotTaken) {
    Write(size_t{4} << 20);
    std::unique_ptr<DiscFile> file = DiscFile::Open(path_);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(Read(*file, 3000000, 16), Expected(3000000, 16));
    int fd = open(path_.c_str(), O_RDONLY);
    void* mapped = mmap(nullptr, 1 << 20, PROT_READ, MAP_SHARED, fd, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    std::filesystem::resize_file(path_, 0);
    // The handler before it ends the program: the system's by the signal, a sanitizer's by its report.
    EXPECT_DEATH(_exit(static_cast<volatile const char*>(mapped)[100000]), "");
    munmap(mapped, 1 << 20);
    close(fd);
}

// A directory, a FIFO and a device open for reading, but none is a disc file: each is refused
// with its reason. The FIFO has a writer, so that even an open that waits for one returns.
TEST_F(DiscFileTest, OnlyARegularFileOpens) {
    std::filesystem::create_directory(path_);
    const std::string fifo = path_ / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {{path_, EISDIR}, {fifo, EINVAL}, {"/dev/null", EINVAL}};
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(DiscFile::Open(c.path), nullptr) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
    }
    close(writer);
}

}  // namespace
