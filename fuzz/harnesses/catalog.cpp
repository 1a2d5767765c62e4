// The catalog harness: the input's first byte chooses the layout (odd: the second), the rest is
// the disc's catalog file, listed (-bc) or searched for its books, each in turn or by name.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    int layout = data[0] & 1 ? 2 : 1;
    std::string disc = fuzz::PutDisc(layout, fuzz::DataFile(layout == 1 ? "START" : "HONMON"));
    fuzz::PutFile(layout == 1 ? "disc1/CATALOG" : "disc2/CATALOGS", fuzz::Bytes(data + 1, size - 1));
    static const std::vector<std::vector<std::string>> runs = {
        {"-bc"},
        {"-b", "a", "-t", "はし"},
        {"-b", "BOO", "-bs", "2,3", "-t", "はし"},
    };
    // The listing frames every entry in a line of rule characters.
    fuzz::RunOne(disc, runs, size, 16);
    return 0;
}
