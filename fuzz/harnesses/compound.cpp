// The compound search harness: the input is a book file whose compound search tables are listed
// (-pc) and searched through each item.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::vector<std::string>> runs = {
        {"-pc1"},
        {"-v", "-pc2"},
        {"-t", "-pk1", "1", "なべ*"},
        {"-t", "-v", "-pk1", "2", "とうふ", "-pk2", "1", "*ふ"},
    };
    fuzz::RunOne(fuzz::PutDisc(1, fuzz::Bytes(data, size)), runs, size, fuzz::kTracedBytesPerByte);
    return 0;
}
