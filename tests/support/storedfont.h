// storedfont: the glyphs of a BDF font as the user-defined character store keeps it.
#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace qztest {

// A box of a BDF font (FONTBOUNDINGBOX, BBX): its width and height in dots, and the place of
// its lower left corner from the origin.
struct BdfBox {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    bool operator==(const BdfBox&) const = default;
};

// Names a box in test messages as its line writes it, "16 16 0 -2".
inline void PrintTo(const BdfBox& box, std::ostream* os) {
    *os << box.width << " " << box.height << " " << box.x << " " << box.y;
}

// A glyph as its lines give it.
struct BdfGlyph {
    int advance = 0;  // DWIDTH's x
    BdfBox box;       // BBX
    std::vector<std::string> bitmap;  // its BITMAP lines
};

// A font as its lines give it.
struct BdfFont {
    BdfBox box;  // FONTBOUNDINGBOX
    std::map<unsigned long, BdfGlyph> glyphs;  // by ENCODING
};

// The font `font` (empty when it cannot be read).
BdfFont ReadBdfFont(const std::filesystem::path& font);

// The rows of each code point of the font `font`, as rows of 16 dots, the left dot the highest
// bit, whatever the glyph's width (none when it cannot be read).
std::map<unsigned long, std::vector<unsigned>> StoredGlyphs(const std::filesystem::path& font);

}  // namespace qztest
