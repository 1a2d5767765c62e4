// The query stream harness: the input is a stream of queries, run on the fixed disc of one book in
// one process, in text or as JSON Lines by the input's size. What one query leaves in the books
// opened for the stream (their tables, gaiji files, page reads) is what the next one starts from.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string stream = fuzz::Scratch() + "/queries";
    static const std::vector<std::vector<std::string>> runs = {
        {"--queries", stream},
        {"--json", "--queries", stream},
        {"-b", "a", "--queries", stream},
        {"-ug", "-t", "--json", "--queries", stream},
    };
    fuzz::PutFile("queries", fuzz::Bytes(data, size));
    // Each line may write the fixed book's longest answer: every entry with its followers.
    fuzz::RunOne(fuzz::PutDisc(1, fuzz::DataFile("START")), runs, size, 8192);
    return 0;
}
