// harness: what the fuzzing harnesses share. Each harness turns one input into the files of a
// disc in its scratch directory, runs the viewer (or pglook) in-process on them, and checks the
// invariants every run must keep: it stops with one of the program's statuses, and it writes no
// more than its input can account for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The process's own scratch directory in memory (/dev/shm, else TMPDIR or /tmp), made at the
// first call; disc paths below are relative to it.
const std::string& Scratch();

// Writes `bytes` to `path` below the scratch directory, making its directories.
void PutFile(const std::string& path, std::string_view bytes);

// A file of the repository's fuzz data directory (the fixed discs), read once.
const std::string& DataFile(const std::string& name);

// A disc of the catalog layout `layout` in the scratch directory ("disc1", "disc2") with one
// book in directory BOOK: the layout's catalog from the data directory (CATALOG or CATALOGS),
// written once, and `bookFile` (BOOK/START or BOOK/DATA/HONMON). Returns the disc's path.
std::string PutDisc(int layout, std::string_view bookFile);

// What a run left: its status and the bytes it wrote to standard output and standard error.
struct Outcome {
    int status = 0;
    size_t written = 0;
};

// Runs a program's entry as `PROGRAM ARGS...` in the scratch directory, standard output and
// error captured.
Outcome RunProgram(int (*entry)(int, char**), const char* program, const std::vector<std::string>& args);

// Runs the viewer (RunProgram) with an empty glyph store. Aborts unless the status
// is 0, 1 or 2.
Outcome RunViewer(const std::vector<std::string>& args);

// Runs the viewer on the disc `disc` (RunViewer with "-d DISC" first) with one of the lists of
// arguments `runs`, the one that the input's size chooses (modulo the number of lists), so that
// each execution is one run and mutations that grow or shrink an input move it to another, and
// checks the run's output against an input of `inputSize` bytes (CheckBounded, with `extra`
// bytes more allowed).
void RunOne(const std::string& disc, const std::vector<std::vector<std::string>>& runs, size_t inputSize,
            size_t perInputByte, size_t extra = 0);

// The input as bytes.
inline std::string_view Bytes(const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Aborts when a run wrote more than `perInputByte` bytes for each byte of an input of
// `inputSize` bytes, beyond `fixed` bytes of messages and frames that any run may write.
inline constexpr size_t kMessageAllowance = 1 << 16;
// What a traced run (-v) may write for each byte of a book file: a block entry of 16 bytes is
// listed in a line of some 60 bytes, and a damaged table it names adds a trace and a message.
inline constexpr size_t kTracedBytesPerByte = 64;
void CheckBounded(const Outcome& outcome, size_t inputSize, size_t perInputByte, size_t fixed = kMessageAllowance);

}  // namespace fuzz
