// The glyph store as processes share it: registrations under way at once, each in a process of
// its own, and a process ended by a signal while it writes the font.
#include "platform/glyphstore.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "storedfont.h"
#include "tempdir.h"

namespace qztest {
namespace {

constexpr GlyphFont kFont{"test.bdf", 0xE000, 0xE0FF};

// Starts a process that does `work` with the store below `store` and ends with status 0.
pid_t StartProcess(const std::filesystem::path& store, const std::function<void()>& work) {
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        setenv("XDG_DATA_HOME", store.c_str(), 1);
        work();
        _exit(0);
    }
    return child;
}

// The wait status of `child` once it has ended.
int WaitFor(pid_t child) {
    int status = -1;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

bool ExitedNormally(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Registers `count` glyphs from `first` on, each of one row that holds the low bits of its code
// point; ends the process with status 1 when the store cannot be had.
void Register(char32_t first, int count) {
    GlyphStore store;
    if (!store.Open(kFont)) {
        _exit(1);
    }
    for (char32_t codePoint = first; codePoint < first + count; ++codePoint) {
        const uint8_t row[2] = {static_cast<uint8_t>(codePoint >> 8), static_cast<uint8_t>(codePoint)};
        store.Put(codePoint, kFullGlyphWidth, row, 1);
    }
    store.Close();
}

// The glyphs that Register(first, count) puts in.
std::map<unsigned long, std::vector<unsigned>> Registered(char32_t first, int count) {
    std::map<unsigned long, std::vector<unsigned>> glyphs;
    for (char32_t codePoint = first; codePoint < first + count; ++codePoint) {
        glyphs[codePoint] = {static_cast<unsigned>(codePoint & 0xFFFF)};
    }
    return glyphs;
}

// Eight processes register ten glyphs each at once, each at code points of its own, round after
// round; they are let go together, when every one has been started. Every glyph of every process
// must be in the store after the round.
TEST(GlyphStoreTest, RegistrationsAtOnceLoseNoGlyphs) {
    constexpr int kProcesses = 8;
    constexpr int kGlyphsEach = 10;
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        TempDir store;
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> processes;
        for (int n = 0; n < kProcesses; ++n) {
            processes.push_back(StartProcess(store.path(), [&start, n] {
                close(start[1]);
                char none;
                if (read(start[0], &none, 1) != 0) {  // the end of the pipe, once the test closes it
                    _exit(1);
                }
                Register(kFont.firstCodePoint + n * kGlyphsEach, kGlyphsEach);
            }));
        }
        close(start[0]);
        close(start[1]);
        for (pid_t process : processes) {
            EXPECT_TRUE(ExitedNormally(WaitFor(process))) << "round " << round;
        }
        ASSERT_EQ(StoredGlyphs(store.path() / "qz" / kFont.fileName),
                  Registered(kFont.firstCodePoint, kProcesses * kGlyphsEach))
            << "round " << round;
    }
}

// The signal a process raises when the limit of its file size stops a write (SIGXFSZ), so that
// it arrives while the font's temporary is being written.
int gSignalAtTheLimit = 0;
void RaiseSignalAtTheLimit(int) { raise(gSignalAtTheLimit); }

// A process ended by a signal while it writes the font leaves the store as it was, beside its
// lock file, and no temporary: the limit of the file size stops the write half-way, which ends
// the process with SIGXFSZ or, where it handles that signal, with the signal its handler raises.
TEST(GlyphStoreTest, ASignalWhileTheFontIsWrittenRemovesTheTemporary) {
    for (int ending : {SIGXFSZ, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXCPU}) {
        SCOPED_TRACE(strsignal(ending));
        TempDir store;
        std::filesystem::path font = store.path() / "qz" / kFont.fileName;
        ASSERT_TRUE(ExitedNormally(WaitFor(StartProcess(store.path(), [] { Register(kFont.firstCodePoint, 1); }))));
        ASSERT_EQ(StoredGlyphs(font), Registered(kFont.firstCodePoint, 1));
        int status = WaitFor(StartProcess(store.path(), [ending] {
            prctl(PR_SET_DUMPABLE, 0);  // no core file of the signals that leave one
            const rlimit limit = {1024, 1024};  // a tenth of the font of 100 glyphs
            setrlimit(RLIMIT_FSIZE, &limit);
            if (ending != SIGXFSZ) {
                gSignalAtTheLimit = ending;
                signal(SIGXFSZ, RaiseSignalAtTheLimit);
            }
            Register(kFont.firstCodePoint, 100);
        }));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending) << "wait status " << status;
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(font.parent_path())) {
            names.insert(entry.path().filename().string());
        }
        EXPECT_EQ(names, (std::set<std::string>{"test.bdf", "test.bdf.lock"}));
        EXPECT_EQ(StoredGlyphs(font), Registered(kFont.firstCodePoint, 1));
    }
}

}  // namespace
}  // namespace qztest
