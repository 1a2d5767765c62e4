// viewerrun: the viewer run in-process again and again. Each run's state lives in its own
// objects, so nothing of one run reaches the next but the glyph store, which is emptied so that
// registrations of one run do not slow the next.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/print.h"
#include "harness.h"

// The viewer's program entry, compiled under this name for the harnesses.
int ViewerMain(int argc, char** argv);

namespace fuzz {
namespace {

void EmptyGlyphStore() {
    std::error_code ignored;
    std::filesystem::remove_all(Scratch() + "/store", ignored);
}

}  // namespace

Outcome RunViewer(const std::vector<std::string>& args) {
    EmptyGlyphStore();
    Outcome outcome = RunProgram(ViewerMain, "qz", args);
    if (outcome.status < kExitNormal || outcome.status > kExitFailure) {
        fprintf(stderr, "qzfuzz: the viewer stopped with status %d\n", outcome.status);
        abort();
    }
    return outcome;
}

void RunOne(const std::string& disc, const std::vector<std::vector<std::string>>& runs, size_t inputSize,
            size_t perInputByte, size_t extra) {
    std::vector<std::string> args = runs[inputSize % runs.size()];
    args.insert(args.begin(), {"-d", disc});
    CheckBounded(RunViewer(args), inputSize, perInputByte, kMessageAllowance + extra);
}

}  // namespace fuzz
