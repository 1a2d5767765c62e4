// font: writes font blocks. The header holds the header's width, height, first book code and
// count; each glyph follows the one before it without a gap, whatever the block boundaries, as
// `height` rows of width / 8 bytes, the leftmost dot of a row in the high bit of its first byte.
#include "font.h"

#include <algorithm>
#include <stdexcept>

#include "format/bookformat.h"

namespace mkbook {

namespace {

constexpr size_t kNumberBits = 16;    // the number that DistinctGlyphs draws

// Claimed values go into the header only: Bitmap and FontBytes keep using the drawing's own size
// and glyphs, so a header can disagree with the bitmaps behind it. Without a claimed count, the
// number of glyphs is cut to 16 bits, so 65536 glyphs would be stored as 0.
std::string Header(const GaijiFont& font) {
    std::string block(kBlockSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(block.data());
    bytes[kFontWidthOffset] = font.headerWidth.value_or(font.width);
    bytes[kFontHeightOffset] = font.headerHeight.value_or(font.height);
    PutBigEndianWord(bytes + kFontFirstCodeOffset, font.firstCode);
    PutBigEndianWord(bytes + kFontCountOffset, font.count.value_or(static_cast<uint16_t>(font.glyphs.size())));
    return block;
}

// Needs a row of at least `width` dots, which Bitmap checks first. Dots beyond the last whole byte
// are dropped: a width of 12 stores one byte, dots 0 to 7.
std::string RowBytes(const std::string& row, size_t width) {
    std::string bytes(width / 8, '\0');
    for (size_t dot = 0; dot < bytes.size() * 8; ++dot) {
        if (row[dot] == kInkedDot) {
            // Dot 10 sets 0x80 >> 2 = 0x20 in byte 1.
            bytes[dot / 8] = static_cast<char>(bytes[dot / 8] | 0x80 >> dot % 8);
        }
    }
    return bytes;
}

std::string Bitmap(const Glyph& glyph, const GaijiFont& font) {
    bool drawn = glyph.size() == font.height && std::all_of(glyph.begin(), glyph.end(), [&](const std::string& row) {
                     return IsGlyphRow(row, font.width);
                 });
    if (!drawn) {
        throw std::invalid_argument("a glyph is drawn as " + std::to_string(font.height) + " rows of " +
                                    std::to_string(font.width) + " dots, '#' inked and '.' blank");
    }
    std::string bytes;
    for (const std::string& row : glyph) {
        bytes += RowBytes(row, font.width);
    }
    return bytes;
}

}  // namespace

uint16_t NthGaijiCode(uint16_t first, size_t n) {
    // Stepping code by code carries over the row ends, which adding `n` would not: 94 steps from
    // A121 give A221.
    for (; n > 0; --n) {
        first = NextJisCode(first);
    }
    return first;
}

bool IsProperGaijiCode(uint16_t code) {
    uint8_t cell = code & 0xFF;
    return IsGaijiFirstByte(code >> 8) && cell >= kFirstCodeCell && cell <= kLastCodeCell;
}

bool IsGlyphRow(std::string_view row, size_t width) {
    return row.size() == width &&
           std::all_of(row.begin(), row.end(), [](char dot) { return dot == kInkedDot || dot == kBlankDot; });
}

std::string FontBytes(const GaijiFont& font) {
    std::string bytes = Header(font);
    for (const Glyph& glyph : font.glyphs) {
        bytes += Bitmap(glyph, font);
    }
    // Rounds up to whole blocks; a size that is already a multiple stays, so a font without glyphs
    // is its header block alone.
    bytes.resize((bytes.size() + kBlockSize - 1) / kBlockSize * kBlockSize, '\0');
    return bytes;
}

std::vector<Glyph> DistinctGlyphs(size_t count, uint8_t width, uint8_t height) {
    // The limits let n + 1 fit in 16 bits, so no two glyphs match, and they rule out a width of 0,
    // by which the loop divides.
    if (static_cast<size_t>(width) * height < kNumberBits || count > 0xFFFF) {
        throw std::invalid_argument("distinct glyphs are at least 16 dots each, and at most 65535 of them");
    }
    std::vector<Glyph> glyphs;
    for (size_t n = 0; n < count; ++n) {
        Glyph glyph(height, std::string(width, kBlankDot));
        for (size_t bit = 0; bit < kNumberBits; ++bit) {
            // For n = 4 the number is 5, binary 101, so bits 13 and 15 are inked: at width 8, dots
            // 5 and 7 of row 1.
            if ((n + 1) >> (kNumberBits - 1 - bit) & 1) {
                glyph[bit / width][bit % width] = kInkedDot;
            }
        }
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

}  // namespace mkbook
