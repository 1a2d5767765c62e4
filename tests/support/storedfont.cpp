// storedfont: reads the FONTBOUNDINGBOX line of a font and the ENCODING, DWIDTH, BBX and BITMAP
// lines of each glyph.
#include "storedfont.h"

#include <fstream>
#include <sstream>

namespace qztest {
namespace {

// The box of a FONTBOUNDINGBOX or BBX line, after its keyword.
BdfBox ReadBox(const std::string& numbers) {
    BdfBox box;
    std::istringstream(numbers) >> box.width >> box.height >> box.x >> box.y;
    return box;
}

}  // namespace

BdfFont ReadBdfFont(const std::filesystem::path& font) {
    BdfFont read;
    std::ifstream in(font);
    std::string line;
    BdfGlyph glyph;
    unsigned long encoding = 0;
    bool bitmap = false;
    while (std::getline(in, line)) {
        if (line.rfind("FONTBOUNDINGBOX ", 0) == 0) {
            read.box = ReadBox(line.substr(16));
        } else if (line.rfind("ENCODING ", 0) == 0) {
            encoding = std::stoul(line.substr(9));
        } else if (line.rfind("DWIDTH ", 0) == 0) {
            glyph.advance = std::stoi(line.substr(7));
        } else if (line.rfind("BBX ", 0) == 0) {
            glyph.box = ReadBox(line.substr(4));
        } else if (line == "BITMAP") {
            bitmap = true;
        } else if (line == "ENDCHAR") {
            read.glyphs[encoding] = glyph;
            glyph = BdfGlyph();
            bitmap = false;
        } else if (bitmap) {
            glyph.bitmap.push_back(line);
        }
    }
    return read;
}

std::map<unsigned long, std::vector<unsigned>> StoredGlyphs(const std::filesystem::path& font) {
    std::map<unsigned long, std::vector<unsigned>> glyphs;
    for (const auto& [encoding, glyph] : ReadBdfFont(font).glyphs) {
        std::vector<unsigned>& rows = glyphs[encoding];
        for (const std::string& row : glyph.bitmap) {
            // two hexadecimal digits for each 8 dots, the left ones first
            rows.push_back(std::stoul(row, nullptr, 16) << (16 - 4 * row.size()));
        }
    }
    return glyphs;
}

}  // namespace qztest
