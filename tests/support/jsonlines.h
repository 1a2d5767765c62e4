// jsonlines: the viewer's JSON Lines output read back, and UTF-8 texts counted in code points as
// the offsets of its spans count them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qztest {

// Objects keep their keys in the order written, so that the order can be checked.
using Json = nlohmann::ordered_json;

// Each line of `text` parsed, in order. A line that is not one JSON value, or a last line without
// its line end, adds a description of its fault to `faults`.
std::vector<Json> ParseJsonLines(const std::string& text, std::vector<std::string>& faults);

// The keys of an object, in order.
std::vector<std::string> Keys(const Json& object);

// The number of code points of UTF-8 text.
size_t CodePointCount(std::string_view utf8);

// The code points [start, end) of UTF-8 text; empty when the range does not lie within it.
std::string CodePointSlice(std::string_view utf8, size_t start, size_t end);

// The code point offset of the first `needle` in `utf8` at or after code point `from`; npos when
// it is not there.
size_t CodePointFind(std::string_view utf8, std::string_view needle, size_t from = 0);

}  // namespace qztest
