// storedfont: the glyphs of a BDF font as the user-defined character store keeps it.
#pragma once

#include <filesystem>
#include <map>
#include <vector>

namespace qztest {

// The rows of each code point of the font `font` (none when it cannot be read).
std::map<unsigned long, std::vector<unsigned>> StoredGlyphs(const std::filesystem::path& font);

}  // namespace qztest
