// harness: scratch files, in-process runs of the programs with fresh state, and the invariants.
#include "harness.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fuzz {
namespace {

namespace fs = std::filesystem;

std::string MakeScratch() {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/qzfuzz.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        perror("qzfuzz: no scratch directory");
        abort();
    }
    return pattern;
}

// The environment of every run: a Shift-JIS console, no variables of the programs, the glyph
// store in the scratch directory, and a cache that cannot be written, so that a full-text search
// reads every entry of the book, which is where a damaged book meets it, and leaves no index
// behind for each input.
void SetRunEnvironment(const std::string& scratch) {
    setenv("LC_ALL", "C", 1);
    for (const char* name : {"QZDRIVE", "QZNAME", "QZSKIP", "QZCONSOLE", "VAROVU"}) {
        unsetenv(name);
    }
    setenv("XDG_DATA_HOME", (scratch + "/store").c_str(), 1);
    setenv("XDG_CACHE_HOME", "/dev/null", 1);
}

// Standard output and error of the runs: one memory file each, emptied before every run. The
// streams the harness found are kept open to be put back after each run.
struct Capture {
    int memory[2];
    int saved[2];

    Capture() {
        for (int stream = 0; stream < 2; ++stream) {
            memory[stream] = memfd_create(stream == 0 ? "qzfuzz-out" : "qzfuzz-err", 0);
            saved[stream] = dup(stream + 1);
            if (memory[stream] < 0 || saved[stream] < 0) {
                perror("qzfuzz: no memory file");
                abort();
            }
        }
    }

    void Begin() {
        fflush(nullptr);
        for (int stream = 0; stream < 2; ++stream) {
            ftruncate(memory[stream], 0);
            lseek(memory[stream], 0, SEEK_SET);
            dup2(memory[stream], stream + 1);
        }
    }

    size_t End() {
        size_t written = 0;
        for (int stream = 0; stream < 2; ++stream) {
            dup2(saved[stream], stream + 1);
            off_t size = lseek(memory[stream], 0, SEEK_CUR);
            written += static_cast<size_t>(size);
            if (echo) {
                Echo(memory[stream], static_cast<size_t>(size));
            }
        }
        return written;
    }

    // With QZFUZZ_ECHO set, what the runs wrote is shown on standard error, to see what a
    // harness reaches.
    const bool echo = getenv("QZFUZZ_ECHO") != nullptr;

    static void Echo(int fd, size_t size) {
        std::string bytes(size, '\0');
        pread(fd, bytes.data(), size, 0);
        fwrite(bytes.data(), 1, size, stderr);
    }
};

Capture& TheCapture() {
    static Capture capture;
    return capture;
}

}  // namespace

const std::string& Scratch() {
    // Never destroyed: the handler that removes the directory at exit still reads it.
    static const std::string& scratch = *new std::string([] {
        std::string path = MakeScratch();
        SetRunEnvironment(path);
        atexit([] {
            std::error_code ignored;
            fs::remove_all(Scratch(), ignored);
        });
        return path;
    }());
    return scratch;
}

void PutFile(const std::string& path, std::string_view bytes) {
    fs::path full = fs::path(Scratch()) / path;
    int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 && errno == ENOENT) {
        fs::create_directories(full.parent_path());
        fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        perror(full.c_str());
        abort();
    }
    close(fd);
}

const std::string& DataFile(const std::string& name) {
    static std::map<std::string, std::string> files;
    auto found = files.find(name);
    if (found == files.end()) {
        std::ifstream in(std::string(QZ_FUZZ_DATA) + "/" + name, std::ios::binary);
        if (!in) {
            fprintf(stderr, "qzfuzz: no data file %s in %s\n", name.c_str(), QZ_FUZZ_DATA);
            abort();
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        found = files.emplace(name, bytes.str()).first;
    }
    return found->second;
}

std::string PutDisc(int layout, std::string_view bookFile) {
    // The catalogs stay as written by the first call.
    static const bool catalogs = [] {
        PutFile("disc1/CATALOG", DataFile("CATALOG"));
        PutFile("disc2/CATALOGS", DataFile("CATALOGS"));
        return true;
    }();
    (void)catalogs;
    PutFile(layout == 1 ? "disc1/BOOK/START" : "disc2/BOOK/DATA/HONMON", bookFile);
    return Scratch() + "/disc" + std::to_string(layout);
}

Outcome RunProgram(int (*entry)(int, char**), const char* program, const std::vector<std::string>& args) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    Capture& capture = TheCapture();
    capture.Begin();
    Outcome outcome;
    outcome.status = entry(static_cast<int>(words.size()), argv.data());
    outcome.written = capture.End();
    return outcome;
}

void CheckBounded(const Outcome& outcome, size_t inputSize, size_t perInputByte, size_t fixed) {
    if (outcome.written > fixed + perInputByte * inputSize) {
        fprintf(stderr, "qzfuzz: %zu bytes written for an input of %zu bytes\n", outcome.written, inputSize);
        abort();
    }
}

}  // namespace fuzz
