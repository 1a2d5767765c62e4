// The block entry table harness: the input is a book file, read for its header and block entry
// table (and the compound tables and fonts they list) and listed with -rc or -v.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::vector<std::string>> listings = {
        {"-rc"},
        {"-v", "-rc"},
        {"-v", "-ug", "-t", "はし"},
    };
    fuzz::RunOne(fuzz::PutDisc(1, fuzz::Bytes(data, size)), listings, size, fuzz::kTracedBytesPerByte);
    return 0;
}
