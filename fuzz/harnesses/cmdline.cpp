// The command line harness: the input is the words of a command line, each ended by a NUL byte.
// A word NAME=value whose NAME is one of the viewer's variables (QZDRIVE, QZNAME, QZSKIP,
// QZCONSOLE) or of the language's (LANG, LANGUAGE) sets it instead; QZDRIVE names a disc with a
// book of gaiji unless the input says otherwise. Every one of them is unset after the run, also
// LANGUAGE, which the language of a run other than Japanese sets.
#include <cstdlib>
#include <string_view>

#include "harness.h"

namespace {

constexpr const char* kVariables[] = {"QZDRIVE", "QZNAME", "QZSKIP", "QZCONSOLE", "LANG", "LANGUAGE"};

// Sets the variable that `word` assigns, if it assigns one.
bool SetVariable(std::string_view word) {
    for (const char* name : kVariables) {
        std::string_view prefix = name;
        if (word.size() > prefix.size() && word.substr(0, prefix.size()) == prefix && word[prefix.size()] == '=') {
            setenv(name, std::string(word.substr(prefix.size() + 1)).c_str(), 1);
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setenv("QZDRIVE", fuzz::PutDisc(1, fuzz::DataFile("START")).c_str(), 1);
    std::vector<std::string> words;
    std::string_view rest = fuzz::Bytes(data, size);
    while (!rest.empty()) {
        size_t end = rest.find('\0');
        std::string_view word = rest.substr(0, end);
        if (!SetVariable(word)) {
            words.emplace_back(word);
        }
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    // Whatever the words ask for is read from the fixed book: its dumps and texts at most.
    fuzz::CheckBounded(fuzz::RunViewer(words), size, 8, size_t{1} << 22);
    for (const char* name : kVariables) {
        unsetenv(name);
    }
    return 0;
}
