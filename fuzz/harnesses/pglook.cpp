// The pglook harness: the input's first byte chooses the text column's code (JIS, Shift-JIS,
// EUC or EBCDIC), the rest is the file dumped page by page.
#include <cstdio>
#include <cstdlib>

#include "harness.h"

int PglookMain(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static const char* const modes[] = {"-j", "-s", "-d", "-e"};
    fuzz::PutFile("dumped", fuzz::Bytes(data + 1, size - 1));
    std::string file = fuzz::Scratch() + "/dumped";
    // Two pages more than the file holds: the dump stops at its end.
    std::string pages = std::to_string((size - 1) / 2048 + 2);
    fuzz::Outcome outcome = fuzz::RunProgram(PglookMain, "pglook", {modes[data[0] % 4], file, "1", pages});
    if (outcome.status != 0) {
        fprintf(stderr, "qzfuzz: pglook stopped with status %d on a file it can read\n", outcome.status);
        abort();
    }
    // A line of 16 bytes takes about 80 characters.
    fuzz::CheckBounded(outcome, size, 8);
    return 0;
}
