// storedfont: reads the ENCODING and BITMAP lines of each glyph.
#include "storedfont.h"

#include <fstream>
#include <string>

namespace qztest {

std::map<unsigned long, std::vector<unsigned>> StoredGlyphs(const std::filesystem::path& font) {
    std::map<unsigned long, std::vector<unsigned>> glyphs;
    std::ifstream in(font);
    std::string line;
    unsigned long encoding = 0;
    bool bitmap = false;
    while (std::getline(in, line)) {
        if (line.rfind("ENCODING ", 0) == 0) {
            encoding = std::stoul(line.substr(9));
        } else if (line == "BITMAP") {
            bitmap = true;
        } else if (line == "ENDCHAR") {
            bitmap = false;
        } else if (bitmap) {
            glyphs[encoding].push_back(std::stoul(line, nullptr, 16));
        }
    }
    return glyphs;
}

}  // namespace qztest
