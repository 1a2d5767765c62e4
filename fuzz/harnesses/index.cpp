// The index harness: the input is a book file, searched by one of the searches below (its size
// chooses), so that its index pages go through the descent of the upper levels and each
// final-level scan: exact, forward and backward matches, plain and grouped, condition searches
// and the items of compound search 1, in every key class; and full-text searches, which read the
// final level of every index and every entry's text.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::vector<std::string>> searches = {
        {"-t", "はし"},
        {"-t", "-v", "はし*"},
        {"-t", "*し"},
        {"-t", "箸"},
        {"-t", "EDGE*"},
        {"-t", "-ck", "はし", "-ck", "なべ*"},
        {"-t", "-v", "-ck", "SALT"},
        {"-t", "-pk1", "1", "なべ*", "-pk1", "2", "しお"},
        {"-t", "-v", "-pk1", "2", "*ふ"},
        {"-t", "--fulltext", "なべ 鍋"},
        {"--fulltext", "し", "-ck", "はし"},
    };
    fuzz::RunOne(fuzz::PutDisc(1, fuzz::Bytes(data, size)), searches, size, fuzz::kTracedBytesPerByte);
    return 0;
}
