// The text harness: the input is a book file whose entries are written by one of the renderers:
// the body as text and as LaTeX, with more entry ends and traced, the heading, the string and
// hexadecimal dumps of its first pages, or the copyright text.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::vector<std::string>> runs = {
        {"はし"},
        {"-to", "はし"},
        {"-v", "-e", "3", "はし"},
        {"-t", "-to", "はし*"},
        {"-sd", "2", "3"},
        {"-qzg", "-sd", "2"},
        {"-hd", "1", "2"},
        {"-cr"},
        {"-v", "-qzg", "-cr"},
    };
    fuzz::RunOne(fuzz::PutDisc(1, fuzz::Bytes(data, size)), runs, size, fuzz::kTracedBytesPerByte);
    return 0;
}
