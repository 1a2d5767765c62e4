// honmon: writes an entry's body text from its text position, plain or as LaTeX; and reads the
// book's text stream, which headings share.
//
// The text stream is a run of two-byte units in the book file, read on across block boundaries
// (blocks of 2048 bytes, numbered from 1; a text position is a block and a byte offset in it):
//   b1 and b2 both 0x20-0x7F  a JIS X 0208 character;
//   0x1F nn                   an escape (codes below); the tab 0x1F09 and the key start 0x1F41
//                             carry two more bytes, all other escapes are the unit alone;
//   anything else             a gaiji code (as a rule b1 0xA0-0xAF).
#pragma once

#include <cstdint>

constexpr uint8_t kEscapeByte = 0x1F;

// The second byte of an escape unit.
enum TextEscape : uint8_t {
    kEntryStart = 0x02,
    kEntryEnd = 0x03,
    kHalfWidthStart = 0x04,
    kHalfWidthEnd = 0x05,
    kSubscriptStart = 0x06,
    kSubscriptEnd = 0x07,
    kTab = 0x09,
    kLineEnd = 0x0A,
    kSuperscriptStart = 0x0E,
    kSuperscriptEnd = 0x0F,
    kNoBreakStart = 0x10,
    kNoBreakEnd = 0x11,
    kEmphasisStart = 0x12,
    kEmphasisEnd = 0x13,
    kKeyStart = 0x41,
    kReferenceStart = 0x42,
    kKeyEnd = 0x61,
    kReferenceEnd = 0x62,
};

// Both bytes of a JIS character lie in 0x20-0x7F.
inline bool IsJisByte(int byte) { return byte >= 0x20 && byte <= 0x7F; }

// Places the book file at a text position. Block 0 and positions the file cannot reach give
// false: there is no text to read.
bool SeekText(uint32_t block, uint16_t offset);

// The next two bytes of the text; false at the end of the file or on a failed read.
bool ReadTextPair(uint8_t& b1, uint8_t& b2);

// Reads the book's text stream from `block` (from 1) and `offset` and writes it to standard
// output until the entry ends (the end mark count of -e decides how many entry ends that takes),
// or the book file ends. Always returns 1.
int RenderBody(uint32_t block, uint16_t offset);
