// jsonlines: parsing JSON Lines with nlohmann/json, and code point arithmetic on UTF-8.
#include "jsonlines.h"

namespace qztest {

namespace {

// The top two bits of a continuation byte are 10, so the mask 0xC0 leaves 0x80.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The byte offset of code point `index` (the size of the text for its end); npos past the end.
size_t ByteOffset(std::string_view utf8, size_t index) {
    // Each round steps over one lead byte and its continuation bytes. In "aあb", of 1, 3 and 1
    // bytes, the indexes 0 to 3 give 0, 1, 4 and 5, and index 4 gives npos.
    size_t at = 0;
    for (size_t n = 0; n < index; ++n) {
        if (at >= utf8.size()) {
            return std::string_view::npos;
        }
        ++at;
        while (at < utf8.size() && IsContinuation(static_cast<unsigned char>(utf8[at]))) {
            ++at;
        }
    }
    return at;
}

}  // namespace

std::vector<Json> ParseJsonLines(const std::string& text, std::vector<std::string>& faults) {
    std::vector<Json> values;
    size_t start = 0;
    int number = 1;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            faults.push_back("line " + std::to_string(number) + " has no line end");
            // The unfinished line is still parsed; start then becomes size + 1, which ends the
            // loop.
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        try {
            values.push_back(Json::parse(line));
        } catch (const Json::exception& e) {
            // A faulty line, an empty one included, adds no value, so positions in the result
            // match line numbers only while there are no faults.
            faults.push_back("line " + std::to_string(number) + " is no JSON value (" + e.what() + "): " + line);
        }
        start = end + 1;
        ++number;
    }
    return values;
}

std::vector<std::string> Keys(const Json& object) {
    std::vector<std::string> keys;
    if (object.is_object()) {
        for (const auto& item : object.items()) {
            keys.push_back(item.key());
        }
    }
    return keys;
}

size_t CodePointCount(std::string_view utf8) {
    size_t count = 0;
    for (char c : utf8) {
        count += !IsContinuation(static_cast<unsigned char>(c));
    }
    return count;
}

std::string CodePointSlice(std::string_view utf8, size_t start, size_t end) {
    size_t from = ByteOffset(utf8, start);
    size_t to = ByteOffset(utf8, end);
    // Checked before the subtraction below, since to - from would wrap round for a reversed range.
    if (start > end || from == std::string_view::npos || to == std::string_view::npos) {
        return "";
    }
    return std::string(utf8.substr(from, to - from));
}

size_t CodePointFind(std::string_view utf8, std::string_view needle, size_t from) {
    size_t byteFrom = ByteOffset(utf8, from);
    if (byteFrom == std::string_view::npos) {
        return std::string_view::npos;
    }
    size_t at = utf8.find(needle, byteFrom);
    // Turns the byte position back into code points: "b" in "aあb" is found at byte 4, and the 4
    // bytes before it hold 2 code points.
    return at == std::string_view::npos ? at : CodePointCount(utf8.substr(0, at));
}

}  // namespace qztest
