// The gaiji table harness: the input is a gaiji table file, of CODE=text lines and lines of the
// Unicode map form, read for a book with gaiji. Odd sizes are read on a UTF-8 console, even ones
// on a Shift-JIS console.
#include <cstdlib>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string disc = fuzz::PutDisc(1, fuzz::DataFile("START"));
    fuzz::PutFile("tables/FUZZ.EGn", fuzz::Bytes(data, size));
    fuzz::PutFile("tables/FUZZ.EGt", fuzz::Bytes(data, size));
    setenv("VAROVU", (fuzz::Scratch() + "/tables").c_str(), 1);
    if (size % 2 == 1) {
        setenv("QZCONSOLE", "utf-8", 1);
    }
    static const std::vector<std::vector<std::string>> runs = {
        {"-v", "-tg", "FUZZ", "はし"},
        {"-tg", "FUZZ", "-to", "はし"},
        {"-tg", "FUZZ", "-cr"},
    };
    fuzz::RunOne(disc, runs, size, 16);
    unsetenv("QZCONSOLE");
    unsetenv("VAROVU");
    return 0;
}
