// bookformat: the bytes of a QZ disc, in one place. The viewer's readers and the book writer take
// every size, offset and code of the disc's files from here.
//
// A disc holds a catalog at its root and a directory per book. A book's text, headings, indexes
// and fonts lie in one book file of 2048-byte blocks, numbered from 1: block n begins at byte
// (n - 1) * 2048. Every number in the disc's files is unsigned and big-endian.
//
// Catalog ("catalog", layout 1; "catalogs", layout 2)
//   header, 16 bytes      book count (2), 14 not used
//   entries               one per book, in catalog order, laid out as kCatalogLayouts says;
//                         texts end at their first NUL or at the end of their field. Layout 1
//                         entries begin with the book's number (a signed byte); in layout 2 a
//                         book's number is its place, from 1.
// Book file
//   header, 16 bytes      block entry count (2), 14 not used
//   block entries, 16 bytes each, from byte 16:
//     0 type code, 1 not used, 2-5 start block, 6-9 block count, 10-14 not used, 15 input code
// Index page, one block
//   0 flags (PageFlag), 1 key length (upper levels), 2-3 entry count, 4-2047 the entries
//   upper-level entry     key (key length bytes of JIS codes, NUL-padded), child block (4)
//   exact-match final level, without the group flag:
//                         L (1), key (L), text position (6), heading position (6)
//   exact-match final level, with the group flag, an id byte (EntryId) first:
//     plain  00           L, key, text position, heading position
//     header 80           L, member count (2), key
//     member C0           L, key, text position, heading position
//   condition final level (id bytes always):
//     plain  00           L, key, text position, second position
//     header 80           L, member count (4), key, 6 bytes not used
//     member C0           text position
//   compound item final level (type A1, id bytes always):
//     plain  00           L, key, text position, second position
//     header 80           L, member count (4), key
//     member C0           text position, 6 bytes not used
//   A text position is a block (4) and a byte offset in it (2).
// Text stream, from a text position on, across block boundaries, in two-byte units:
//   both bytes 0x20-0x7F  a JIS X 0208 character
//   0x1F code             an escape (TextEscape); the tab and the key start carry two more bytes
//   anything else         a gaiji code (first byte 0xA0-0xAF as a rule)
// Gaiji font, from the first byte of its block
//   header, 14 bytes      8 not used, glyph width (1), glyph height (1), first book code (2),
//                         number of gaiji (2)
//   bitmaps               from the next block on, one glyph after the other, rows of width / 8
//                         bytes, top row first, the leftmost dot in the high bit
// Compound search table, from the first byte of its block, read as one stream
//   header, 16 bytes      item count (2), 14 not used
//   items                 item head, 32 bytes: entry count (1), 1 not used, name (30 bytes of
//                         JIS codes); then that many block entries
#pragma once

#include <cstddef>
#include <cstdint>

// --- blocks and numbers --------------------------------------------------------------------

inline constexpr uint32_t kBlockSize = 2048;

// Byte offset of block `block` (from 1) in its file. Block 0 reckons as the last block of the
// 32-bit range, which no file reaches.
inline constexpr uint64_t BlockOffset(uint32_t block) {
    return static_cast<uint64_t>(static_cast<uint32_t>(block - 1)) * kBlockSize;
}

inline constexpr uint16_t BigEndianWord(const unsigned char* bytes) {
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

inline constexpr uint32_t BigEndianLong(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

inline constexpr void PutBigEndianWord(unsigned char* bytes, uint16_t value) {
    bytes[0] = static_cast<unsigned char>(value >> 8);
    bytes[1] = static_cast<unsigned char>(value);
}

inline constexpr void PutBigEndianLong(unsigned char* bytes, uint32_t value) {
    PutBigEndianWord(bytes, static_cast<uint16_t>(value >> 16));
    PutBigEndianWord(bytes + 2, static_cast<uint16_t>(value));
}

// --- the disc's fixed names ------------------------------------------------------------------

inline constexpr char kCatalogName[] = "catalog";     // layout 1
inline constexpr char kCatalogsName[] = "catalogs";   // layout 2
inline constexpr char kStartName[] = "start";         // the book file of layout 1
inline constexpr char kHonmonName[] = "data\\honmon"; // the book file of layout 2
inline constexpr char kHalfWidthGaijiName[] = "gaiji\\ga16half";  // gaiji files of layout 2
inline constexpr char kFullWidthGaijiName[] = "gaiji\\ga16full";

// --- catalog ---------------------------------------------------------------------------------

inline constexpr size_t kCatalogHeaderSize = 16;  // the book count is its first word

struct CatalogLayout {
    size_t entrySize;
    size_t titleOffset;
    size_t titleSize;
    size_t directoryOffset;
    size_t directorySize;
};

// By layout, from 1: kCatalogLayouts[layout - 1].
inline constexpr CatalogLayout kCatalogLayouts[] = {
    {40, 2, 30, 32, 8},
    {164, 2, 80, 82, 8},
};
inline constexpr size_t kLargestCatalogEntry = 164;
inline constexpr size_t kCatalogNumberOffset = 0;  // layout 1 only

// --- book file header and block entries ----------------------------------------------------

inline constexpr size_t kBookHeaderSize = 16;  // the block entry count is its first word

inline constexpr size_t kBlockEntrySize = 16;
inline constexpr size_t kEntryTypeOffset = 0;
inline constexpr size_t kEntryStartOffset = 2;
inline constexpr size_t kEntryCountOffset = 6;
inline constexpr size_t kEntryInputOffset = 15;

// Type codes of block entries. A search index is a kind (high half-byte) plus a key class (low
// half-byte).
enum TypeCode : uint8_t {
    kBodyTextType = 0x00,
    kMenuType = 0x01,
    kCopyrightType = 0x02,
    kConditionHeadingType = 0x03,
    kForwardKanaHeadingType = 0x04,
    kForwardNotationHeadingType = 0x05,
    kBackwardKanaHeadingType = 0x06,
    kBackwardNotationHeadingType = 0x07,
    kOldKanaIndexType = 0x30,
    kOldNotationIndexType = 0x60,
    kBackwardIndexKind = 0x70,
    kConditionIndexKind = 0x80,
    kForwardIndexKind = 0x90,
    kCompoundItemIndexType = 0xA1,  // a compound item's own index
    kFullWidthFontType = 0xF1,
    kHalfWidthFontType = 0xF2,
    kCompoundTableType = 0xFF,
};

// Key classes, the low half-byte of a search index's type code.
enum KeyClassCode : int16_t { kKanaClass = 0, kNotationClass = 1, kAlphabetClass = 2 };
inline constexpr int kKeyClassCount = 3;

// The type code of the search index of `kind` (0x70, 0x80, 0x90) for `keyClass`.
inline constexpr uint8_t IndexType(uint8_t kind, int keyClass) { return static_cast<uint8_t>(kind + keyClass); }

// --- index pages -----------------------------------------------------------------------------

inline constexpr size_t kPageHeaderSize = 4;
inline constexpr size_t kPageFlagsOffset = 0;
inline constexpr size_t kPageKeyLengthOffset = 1;
inline constexpr size_t kPageEntryCountOffset = 2;
inline constexpr size_t kPageBodySize = kBlockSize - kPageHeaderSize;  // 2044 bytes of entries

enum PageFlag : uint8_t {
    kFinalLevel = 0x80,  // the page holds final-level entries; clear: an upper-level page
    kFirstBlock = 0x40,  // first block of its level
    kLastBlock = 0x20,   // last block of its level
    kGroupFlag = 0x10,   // exact-match final level: entries carry id bytes and may form groups
};

enum EntryId : uint8_t { kPlainEntry = 0x00, kGroupHeader = 0x80, kGroupMember = 0xC0 };

inline constexpr size_t kChildSize = 4;      // the child block of an upper-level entry
inline constexpr size_t kPositionSize = 6;   // a text position: block (4), offset (2)
inline constexpr size_t kMaxKeyLength = 255; // a final-level key length is one byte
inline constexpr size_t kAgreementMemberCountSize = 2;
inline constexpr size_t kConditionMemberCountSize = 4;
inline constexpr size_t kConditionHeaderTailSize = 6;  // after a condition group header's key
inline constexpr size_t kCompoundMemberTailSize = 6;   // after a compound item member's position

// --- text stream -----------------------------------------------------------------------------

// The byte range of either half of a JIS character, one wider at each end than the codes.
inline constexpr bool IsJisUnitByte(unsigned byte) { return byte >= 0x20 && byte <= 0x7F; }
inline constexpr bool IsGaijiFirstByte(unsigned byte) { return byte >= 0xA0 && byte <= 0xAF; }

inline constexpr uint8_t kEscapeByte = 0x1F;
inline constexpr size_t kEscapeParameterSize = 2;  // after a tab or a key start

// The second byte of an escape unit.
enum TextEscape : uint8_t {
    kEntryStart = 0x02,
    kEntryEnd = 0x03,
    kHalfWidthStart = 0x04,
    kHalfWidthEnd = 0x05,
    kSubscriptStart = 0x06,
    kSubscriptEnd = 0x07,
    kTab = 0x09,  // two parameter bytes: "indent + 1" as four binary-coded decimal digits
    kLineEnd = 0x0A,
    kSuperscriptStart = 0x0E,
    kSuperscriptEnd = 0x0F,
    kNoBreakStart = 0x10,
    kNoBreakEnd = 0x11,
    kEmphasisStart = 0x12,
    kEmphasisEnd = 0x13,
    kKeyStart = 0x41,  // two parameter bytes, not used by the viewer
    kReferenceStart = 0x42,
    kKeyEnd = 0x61,
    kReferenceEnd = 0x62,
};

// --- gaiji fonts -----------------------------------------------------------------------------

inline constexpr size_t kFontHeaderSize = 14;
inline constexpr size_t kFontWidthOffset = 8;
inline constexpr size_t kFontHeightOffset = 9;
inline constexpr size_t kFontFirstCodeOffset = 10;
inline constexpr size_t kFontCountOffset = 12;

// Book codes of gaiji, like JIS codes and the display codes given to them, run in rows of 94:
// the low byte from 0x21 to 0x7E.
inline constexpr uint8_t kFirstCodeCell = 0x21;
inline constexpr uint8_t kLastCodeCell = 0x7E;

// The code after `code`: the next of its row, or past the row's end the first of the next row.
inline constexpr uint16_t NextJisCode(uint16_t code) {
    if ((code & 0xFF) >= kLastCodeCell) {
        return static_cast<uint16_t>(((code >> 8) + 1) << 8 | kFirstCodeCell);
    }
    return static_cast<uint16_t>(code + 1);
}

// The bytes of one glyph: `height` rows of width / 8 bytes.
inline constexpr size_t GlyphSize(unsigned width, unsigned height) { return static_cast<size_t>(width / 8) * height; }

// --- compound search tables ----------------------------------------------------------------

inline constexpr size_t kCompoundHeaderSize = 16;  // the item count is its first word
inline constexpr size_t kCompoundItemHeadSize = 32;
inline constexpr size_t kItemEntryCountOffset = 0;
inline constexpr size_t kItemNameOffset = 2;
inline constexpr size_t kItemNameSize = 30;
