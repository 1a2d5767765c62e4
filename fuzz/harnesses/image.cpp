// The disc image harness: the input is an ISO 9660 image of a disc, whose catalog, book file
// and gaiji files are found through its directories and read: listed, searched or drawn.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::PutFile("disc.iso", fuzz::Bytes(data, size));
    static const std::vector<std::vector<std::string>> runs = {
        {"-bc"},
        {"-t", "はし"},
        {"-b", "a", "-mg"},
    };
    fuzz::RunOne(fuzz::Scratch() + "/disc.iso", runs, size, fuzz::kTracedBytesPerByte);
    return 0;
}
