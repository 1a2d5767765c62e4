// font: the fonts of a book's own characters (gaiji), as a font area of the book file or a gaiji
// file of the book's directory holds them (layout in bookformat.h): a header block, then from the
// next block on the bitmaps, one glyph after the other in the order of their book codes.
//
// Glyphs are drawn as text, a string per row, top row first: '#' an inked dot, '.' a blank one.
// Book codes run in rows of 94 as JIS codes do: after A17E comes A221.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mkbook {

constexpr uint8_t kHalfWidthDots = 8;
constexpr uint8_t kFullWidthDots = 16;
constexpr uint8_t kGlyphHeight = 16;
constexpr uint16_t kFirstGaijiCode = 0xA121;

constexpr char kInkedDot = '#';
constexpr char kBlankDot = '.';

// A glyph's rows, top row first.
using Glyph = std::vector<std::string>;

// A font of gaiji of one width.
struct GaijiFont {
    uint8_t width = kFullWidthDots;  // of the drawing, in dots; each row stores width / 8 bytes
    uint8_t height = kGlyphHeight;   // rows of each glyph
    uint16_t firstCode = kFirstGaijiCode;
    std::vector<Glyph> glyphs{};     // in book-code order from firstCode on
    // What the header claims instead of the drawing's: count, width and height.
    std::optional<uint16_t> count{};
    std::optional<uint8_t> headerWidth{};
    std::optional<uint8_t> headerHeight{};
};

// The two fonts of a book, when it has them.
struct BookFonts {
    std::optional<GaijiFont> halfWidth{};  // 8 x 16 dots
    std::optional<GaijiFont> fullWidth{};  // 16 x 16 dots
};

// The book code of the glyph at place `n` (from 0) of a font whose first code is `first`.
uint16_t NthGaijiCode(uint16_t first, size_t n);

// Whether `code` is a book code as the text stream has them: first byte 0xA0-0xAF, second byte
// 0x21-0x7E.
bool IsProperGaijiCode(uint16_t code);

// Whether `row` is a row of `width` dots, each kInkedDot or kBlankDot.
bool IsGlyphRow(std::string_view row, size_t width);

// The font's bytes, padded to whole blocks: the header block and the bitmaps. Throws
// std::invalid_argument for a glyph that is not `height` rows of `width` dots.
std::string FontBytes(const GaijiFont& font);

// `count` glyphs of `width` x `height` dots that differ from each other: glyph n shows n + 1 as
// a 16-bit binary number in reading order from the top left dot, the highest bit first, and is
// blank below it. Throws std::invalid_argument when a glyph has fewer than 16 dots or `count` is
// above 65535.
std::vector<Glyph> DistinctGlyphs(size_t count, uint8_t width = kFullWidthDots, uint8_t height = kGlyphHeight);

}  // namespace mkbook
