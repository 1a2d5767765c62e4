// The book writer: the bytes it writes (text streams, index pages of every layout, the book file,
// compound search tables, gaiji fonts and their places), the order and grouping of its kana
// indexes, its page breaks, the layouts of other tools, the source compiler and the sample book.
// The searches of multi-level indexes are checked with the viewer's own exact-match search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "book.h"
#include "disc.h"
#include "engine/print.h"
#include "font.h"
#include "format/xlatstr.h"
#include "index.h"
#include "jis.h"
#include "keys.h"
#include "markup.h"
#include "platform/discfile.h"
#include "search/hitlist.h"
#include "search/indexagr.h"
#include "search/indexio.h"
#include "search/indexpre.h"
#include "source.h"
#include "tempdir.h"
#include "text.h"
#include "viewersearch.h"

namespace mkbook {
namespace {

// Builds small books, fonts and disc sources in memory and compares the results with expected
// bytes, so that the tests also spell out the written formats. Most tests fill a Book, hand it to
// BuildBook and read pages, table entries and positions from the returned BookImage, whose blocks
// count from 1. The small helpers here turn numbers and texts into expected bytes. The search
// tests write the image to a temporary file and look keys up in it. The source tests feed text to
// CompileSource and check either the compiled disc or the line and message of a SourceError.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) {
        out += static_cast<char>(b);
    }
    return out;
}

// JisToSjis converts the string in place, so the argument is taken by value and the caller's bytes
// stay as they are. The result makes keys read from a page comparable with UTF-8 literals.
std::string Utf8OfJis(std::string jis) {
    JisToSjis(jis, kWriterQzgMode);
    return Utf8FromSjis(jis);
}

// Block 1 begins at byte 0 of the image, so block 6 begins at 5 * kBlockSize. At the end of a
// truncated image the result is shorter than a block and does not equal a padded page.
std::string Page(const BookImage& image, uint32_t block) {
    return image.bytes.substr(FileOffset(block, 0), kBlockSize);
}

// resize cuts as well as pads, so an expected page must not be longer than one block, or its tail
// would drop out of the comparison.
std::string Padded(std::string page) {
    page.resize(kBlockSize, '\0');
    return page;
}

// JisFromUtf8 refuses ASCII, so letters and digits in these literals have to be full-width ones.
std::string Jis(const char8_t* text) { return JisFromUtf8(U8(text)); }

// A text position's six bytes.
std::string Pos(uint32_t block, uint16_t offset) {
    // The block takes four bytes and the offset two, high byte first: Pos(2, 14) is 00 00 00 02 00
    // 0E. The two leading zeros limit the helper to blocks up to 65535.
    return Bytes({0, 0, static_cast<int>(block >> 8), static_cast<int>(block & 0xFF), offset >> 8, offset & 0xFF});
}

std::string Zeros(size_t count) { return std::string(count, '\0'); }

// --- text streams -------------------------------------------------------------------------

TEST(TextStream, TabParameterHoldsIndentPlusOneInBcd) {
    // Two decimal digits go into each byte: an indent of 1234 becomes 1235 and is stored as 12 35,
    // and 99 becomes 100, stored as 01 00. An indent of -1 is allowed and gives zero.
    struct Case {
        int indent;
        std::string bytes;
    } cases[] = {
        {-1, Bytes({0x00, 0x00})}, {0, Bytes({0x00, 0x01})},    {2, Bytes({0x00, 0x03})},
        {11, Bytes({0x00, 0x12})}, {98, Bytes({0x00, 0x99})},   {99, Bytes({0x01, 0x00})},
        {1234, Bytes({0x12, 0x35})}, {9998, Bytes({0x99, 0x99})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TabParameter(c.indent), c.bytes) << c.indent;
    }
    // Indent plus one must lie between 0 and 9999: -2 would give -1, and 9999 would need a fifth
    // digit.
    EXPECT_THROW(TabParameter(-2), EncodingError);
    EXPECT_THROW(TabParameter(9999), EncodingError);
}

TEST(TextStream, MarkupGivesEveryEscape) {
    // 0x1F begins an escape, and the paired tags write a start and an end code around their text.
    // {key} without digits writes the parameter 00 00, {key 0102} writes its digits as given, and
    // {tab 2} goes through the indent-plus-one rule to 00 03. {raw} copies hexadecimal bytes in
    // either letter case. A doubled opening brace stands for the character itself, while a lone
    // closing brace is ordinary text.
    struct Case {
        const char8_t* markup;
        std::string bytes;
    } cases[] = {
        {u8"あA", Bytes({0x24, 0x22, 0x23, 0x41})},  // ASCII widened to full width
        {u8"{b}あ{/b}", Bytes({0x1F, 0x12, 0x24, 0x22, 0x1F, 0x13})},
        {u8"{sub}あ{/sub}", Bytes({0x1F, 0x06, 0x24, 0x22, 0x1F, 0x07})},
        {u8"{sup}あ{/sup}", Bytes({0x1F, 0x0E, 0x24, 0x22, 0x1F, 0x0F})},
        {u8"{key}あ{/key}", Bytes({0x1F, 0x41, 0x00, 0x00, 0x24, 0x22, 0x1F, 0x61})},
        {u8"{key 0102}{/key}", Bytes({0x1F, 0x41, 0x01, 0x02, 0x1F, 0x61})},
        {u8"{ref}あ{/ref}", Bytes({0x1F, 0x42, 0x24, 0x22, 0x1F, 0x62})},
        {u8"{half}ab{/half}", Bytes({0x1F, 0x04, 0x23, 0x61, 0x23, 0x62, 0x1F, 0x05})},
        {u8"{nobr}あ{/nobr}", Bytes({0x1F, 0x10, 0x24, 0x22, 0x1F, 0x11})},
        {u8"{tab 2}", Bytes({0x1F, 0x09, 0x00, 0x03})},
        {u8"{br}", Bytes({0x1F, 0x0A})},
        {u8"{esc 7E}", Bytes({0x1F, 0x7E})},
        {u8"{raw 1F03 41 0a}", Bytes({0x1F, 0x03, 0x41, 0x0A})},
        {u8"{gaiji A121}", Bytes({0xA1, 0x21})},
        {u8"{{ }", Bytes({0x21, 0x50, 0x21, 0x21, 0x21, 0x51})},  // ｛, full-width space, ｝
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseMarkup(U8(c.markup)).Bytes(), c.bytes) << U8(c.markup);
    }
}

TEST(TextStream, BadMarkupIsRefused) {
    // The faults are tags left open, closed without being opened or closed in the wrong order,
    // unknown or empty names, parameters that are absent, not numbers, out of range or not wanted,
    // hexadecimal digits that do not fill whole bytes, and a tag without its closing brace.
    const char8_t* cases[] = {
        u8"{b}あ",  u8"あ{/b}",   u8"{b}{sup}{/b}{/sup}", u8"{bold}", u8"{tab}",     u8"{tab x}",
        u8"{tab -2}", u8"{gaiji A1}", u8"{esc 1}",        u8"{raw 1}", u8"{b", u8"{}", u8"{br 1}",
    };
    for (const char8_t* markup : cases) {
        EXPECT_THROW(ParseMarkup(U8(markup)), MarkupError) << U8(markup);
    }
    std::string emoji = U8(u8"\U0001F600");
    // The markup is well formed here and the fault lies in the character, which has no JIS code,
    // so the exception is EncodingError and not MarkupError.
    EXPECT_THROW(ParseMarkup(emoji), EncodingError);
}

// A book holds JIS X 0208 codes only, whichever way a text comes in: code page 932 also maps the
// user-defined area and its extensions, whose JIS forms fall outside 0x21-0x7E.
TEST(TextStream, OnlyJisX0208CharactersAreStored) {
    // Each text takes two routes, straight from UTF-8 and by way of Shift-JIS, and both must
    // agree. The ASCII letter is refused here although ParseMarkup accepts it, because ParseMarkup
    // widens ASCII to full width before it asks for the code.
    struct Case {
        const char8_t* text;
        std::string jis;  // empty: refused
    } cases[] = {
        {u8"亜あア　", Bytes({0x30, 0x21, 0x24, 0x22, 0x25, 0x22, 0x21, 0x21})},
        {u8"\uE000", ""},  // user-defined, Shift-JIS F040
        {u8"ⅰ", ""},       // an extension of code page 932, FA40
        {u8"纊", ""},      // FA5C
        {u8"a", ""},        // a one-byte character
    };
    for (const Case& c : cases) {
        std::string text = U8(c.text);
        if (!c.jis.empty()) {
            EXPECT_EQ(JisFromUtf8(text), c.jis) << text;
            EXPECT_EQ(JisFromSjis(SjisFromUtf8(text)), c.jis) << text;
        } else {
            EXPECT_THROW(JisFromUtf8(text), EncodingError) << text;
            // The refusal may come from either of the two conversions; the test asks that the pair
            // of them does not let the character through.
            EXPECT_THROW(JisFromSjis(SjisFromUtf8(text)), EncodingError) << text;
        }
    }
}

TEST(TextStream, ConventionalEntriesAndHeadingsAndTheirPositions) {
    Book book;
    // The empty second body line must still produce a line break of its own, which is why 1F 0A
    // stands twice in a row before the closing 1F 03.
    AddEntry(book, U8(u8"あ"), {U8(u8"い"), ""}, {});
    AddEntry(book, U8(u8"う"), {}, {});
    EXPECT_EQ(book.body.Bytes(), Bytes({0x1F, 0x02, 0x1F, 0x41, 0x00, 0x00, 0x24, 0x22, 0x1F, 0x61, 0x1F, 0x0A,
                                        0x24, 0x24, 0x1F, 0x0A, 0x1F, 0x0A, 0x1F, 0x03,  //
                                        0x1F, 0x02, 0x1F, 0x41, 0x00, 0x00, 0x24, 0x26, 0x1F, 0x61, 0x1F, 0x0A,
                                        0x1F, 0x03}));
    EXPECT_EQ(book.headings.Bytes(), Bytes({0x24, 0x22, 0x1F, 0x0A, 0x24, 0x26, 0x1F, 0x0A}));

    // The header and its table fill block 1, so the body starts in block 2 and the headings in
    // block 3. The first entry takes 12 bytes for the head line, 4 for い, 2 for the empty line and
    // 2 for the closing escape, so the second begins at offset 20. A heading of one character is 4
    // bytes with its line break.
    BookImage image = BuildBook(book);
    EXPECT_EQ(image.entries[0].text, (Position{2, 0}));
    EXPECT_EQ(image.entries[1].text, (Position{2, 20}));
    EXPECT_EQ(image.entries[0].heading, (Position{3, 0}));
    EXPECT_EQ(image.entries[1].heading, (Position{3, 4}));
    // An area that starts in block 7 has byte 4101 two whole blocks and 5 bytes further on, in
    // block 9 at offset 5.
    EXPECT_EQ(PositionIn(7, 2048 * 2 + 5), (Position{9, 5}));
}

// --- the book file ------------------------------------------------------------------------

TEST(BookFile, HeaderTableAndAreasLieWhereTheLayoutSays) {
    Book book;
    AddEntry(book, U8(u8"あ"), {}, {.kana = {U8(u8"あ")}});
    // 3000 bytes need two blocks: 2048 in the first and 952 in the second, with NUL bytes after
    // them. The last argument comes back as the final byte of the area's table entry.
    AreaId raw = AddArea(book, 0xF1, std::string(3000, '\x55'), 4);
    book.indexes.push_back({.type = 0x90});
    book.extraEntries.push_back({.type = 0x30, .startBlock = 0x01020304, .blockCount = 9, .input = 7});
    BookImage image = BuildBook(book);

    // body (block 2), headings (3), the raw area (4-5), the index (6), the added entry.
    EXPECT_EQ(image.bytes.substr(0, 16), Bytes({0x00, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A table entry has 16 bytes: the type, a zero, the start block in four bytes, the block count
    // in four, five zeros and the input byte. The entries begin at byte 16, after a header that
    // opens with their number, here five.
    std::string table = image.bytes.substr(16, 5 * 16);
    EXPECT_EQ(table.substr(0, 16), Bytes({0x00, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(table.substr(16, 16), Bytes({0x04, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(table.substr(32, 16), Bytes({0xF1, 0, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 0, 0, 4}));
    EXPECT_EQ(table.substr(48, 16), Bytes({0x90, 0, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(table.substr(64, 16), Bytes({0x30, 0, 1, 2, 3, 4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 7}));
    EXPECT_EQ(image.bytes.size(), 6u * kBlockSize);
    EXPECT_EQ(image.areas[static_cast<size_t>(raw)].startBlock, 4u);
    EXPECT_EQ(image.areas[static_cast<size_t>(raw)].blockCount, 2u);
    // The last of the 3000 bytes is at offset 951 of the area's second block; offset 952 is the
    // first byte of padding.
    EXPECT_EQ(image.ByteAt(5, 3000 - 2049), 0x55);
    EXPECT_EQ(image.ByteAt(5, 3000 - 2048), 0x00);
    EXPECT_EQ(image.indexes[0].startBlock, 6u);

    // entryCount replaces the counted number in the header, so a test can make a book whose header
    // disagrees with its table. 300 is 0x012C, written as 01 and 2C.
    book.entryCount = 300;
    image = BuildBook(book);
    EXPECT_EQ(image.ByteAt(1, 0), 0x01);
    EXPECT_EQ(image.ByteAt(1, 1), 0x2C);
    // SetByte and ByteAt take a block and an offset. Byte 0 of block 6 is the first byte of the
    // index page, which lies at 5 * kBlockSize in the image.
    image.SetByte(6, 0, 0x00);
    EXPECT_EQ(static_cast<uint8_t>(image.bytes[5 * kBlockSize]), 0x00);
    // Truncate leaves the given number of bytes, which lets a test cut a book in the middle of a
    // block.
    image.Truncate(5 * kBlockSize + 10);
    EXPECT_EQ(image.bytes.size(), 5u * kBlockSize + 10);
}

TEST(BookFile, ALargeTableTakesFurtherBlocks) {
    Book book;
    AddEntry(book, U8(u8"あ"), {}, {});
    // The extra entries are copied into the table without any area behind them. With the entries
    // of the body and the headings the table has 202, which is 3248 bytes with the header and so
    // more than one block.
    book.extraEntries.assign(200, {.type = 0x01, .startBlock = 1, .blockCount = 1});
    BookImage image = BuildBook(book);
    EXPECT_EQ(image.tableBlocks, 2u);  // 16 + 16 * 202 bytes
    // A longer table pushes the areas back, so the body begins in block 3 instead of block 2.
    EXPECT_EQ(image.entries[0].text, (Position{3, 0}));
}

// --- index pages --------------------------------------------------------------------------

TEST(IndexPages, PlainFinalPage) {
    Book book;
    // Items given by hand take the place of keys collected from entries, so this book needs no
    // entries. Place::At gives positions that are written as they stand, even though no such
    // blocks exist in the image.
    book.indexes.push_back({.type = 0x91,
                            .items = std::vector<IndexItem>{
                                {.key = U8(u8"橋"), .text = Place::At({5, 0x10}), .heading = Place::At({9, 0x20})},
                                {.key = U8(u8"箸"), .text = Place::At({5, 0x30}), .heading = Place::At({9, 0x40})},
                            }});
    BookImage image = BuildBook(book);
    ASSERT_EQ(image.indexes[0].levels.size(), 1u);
    // A page opens with a flag byte, a key length and a two-byte entry count. On a final page that
    // key length is zero, because an entry carries its own: length, key, text position, heading
    // position. With a two-byte key that makes 1 + 2 + 12 = 15 bytes.
    std::string expected = Bytes({0xE0, 0x00, 0x00, 0x02,                                //
                                  0x02, 0x36, 0x36, 0, 0, 0, 5, 0x00, 0x10, 0, 0, 0, 9, 0x00, 0x20,  //
                                  0x02, 0x48, 0x24, 0, 0, 0, 5, 0x00, 0x30, 0, 0, 0, 9, 0x00, 0x40});
    expected.resize(kBlockSize, '\0');
    EXPECT_EQ(Page(image, image.indexes[0].startBlock), expected);
}

TEST(IndexPages, GroupedFinalPage) {
    Book book;
    // The list mixes a header with its two members and two items outside a group, one of them with
    // an id of its own, so that the four shapes of an entry stand on one page.
    book.indexes.push_back({.type = 0x90,
                            .grouped = true,
                            .items = std::vector<IndexItem>{
                                {.kind = ItemKind::kHeader, .key = U8(u8"ハシ"), .memberCount = 2},
                                {.kind = ItemKind::kMember, .key = U8(u8"はし"), .text = Place::At({3, 1}),
                                 .heading = Place::At({4, 2})},
                                {.kind = ItemKind::kMember, .key = U8(u8"ばし"), .text = Place::At({3, 5}),
                                 .heading = Place::At({4, 6})},
                                {.key = U8(u8"か"), .text = Place::At({3, 9}), .heading = Place::At({4, 10})},
                                {.key = U8(u8"き"), .text = Place::At({3, 11}), .heading = Place::At({4, 12}), .id = 0x40},
                            }});
    BookImage image = BuildBook(book);
    // The count of 5 includes the header. A header is 80, the key length, a two-byte member count
    // and the key, without positions. A member is C0, and an item outside a group has the id it
    // was given, or 00; both are followed by length, key and two positions. The flag byte is F0
    // instead of E0 on this grouped page.
    std::string expected = Bytes({0xF0, 0x00, 0x00, 0x05,                                        //
                                  0x80, 0x04, 0x00, 0x02, 0x25, 0x4F, 0x25, 0x37,                 //
                                  0xC0, 0x04, 0x24, 0x4F, 0x24, 0x37, 0, 0, 0, 3, 0, 1, 0, 0, 0, 4, 0, 2,  //
                                  0xC0, 0x04, 0x24, 0x50, 0x24, 0x37, 0, 0, 0, 3, 0, 5, 0, 0, 0, 4, 0, 6,  //
                                  0x00, 0x02, 0x24, 0x2B, 0, 0, 0, 3, 0, 9, 0, 0, 0, 4, 0, 10,              //
                                  0x40, 0x02, 0x24, 0x2D, 0, 0, 0, 3, 0, 11, 0, 0, 0, 4, 0, 12});
    expected.resize(kBlockSize, '\0');
    EXPECT_EQ(Page(image, image.indexes[0].startBlock), expected);
}

TEST(IndexPages, UpperPageOverTwoFinalPages) {
    Book book;
    // A plain entry weighs 1 + key + 12 bytes: a fill of 17 puts each on a page of its own.
    book.indexes.push_back({.type = 0x91,
                            .fill = 17,
                            .items = std::vector<IndexItem>{
                                {.key = U8(u8"アア"), .text = Place::At({7, 0})},
                                {.key = U8(u8"イ"), .text = Place::At({7, 2})},
                            }});
    BookImage image = BuildBook(book);
    const IndexLayout& index = image.indexes[0];
    // levels[0] is the top page and levels.back() the final level. The top page is written first,
    // in block 2, so startBlock is where a descent begins, and the final pages follow in blocks 3
    // and 4.
    ASSERT_EQ(index.levels.size(), 2u);
    EXPECT_EQ(index.startBlock, 2u);
    EXPECT_EQ(index.levels[0].firstBlock, 2u);
    EXPECT_EQ(index.levels[0].blockCount, 1u);
    EXPECT_EQ(index.levels[1].firstBlock, 3u);
    EXPECT_EQ(index.levels[1].blockCount, 2u);
    EXPECT_EQ(index.blockCount, 3u);

    // An upper page has one key width for the whole page, 4 here, in its second byte. Its entries
    // are a key padded to that width and a four-byte block number, 8 bytes in all.
    std::string top = Bytes({0x60, 0x04, 0x00, 0x02,                        //
                             0x25, 0x22, 0x25, 0x22, 0x00, 0x00, 0x00, 0x03,  // アア -> block 3
                             0x25, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}); // イ (NUL-padded) -> 4
    top.resize(kBlockSize, '\0');
    EXPECT_EQ(Page(image, 2), top);
    // The flag bytes add up from the page's place: 80 for the final level, 40 for the first page
    // of a level and 20 for the last. So the two final pages have C0 and A0, and a single upper
    // page has 60.
    EXPECT_EQ(Page(image, 3).substr(0, 6), Bytes({0xC0, 0x00, 0x00, 0x01, 0x04, 0x25}));
    EXPECT_EQ(Page(image, 4).substr(0, 6), Bytes({0xA0, 0x00, 0x00, 0x01, 0x02, 0x25}));
}

TEST(IndexPages, EmptyIndexIsOneEmptyFinalPage) {
    // The third argument is the block at which the index is placed, and the levels report their
    // blocks from there.
    IndexImage image = BuildIndex({}, {}, 10);
    ASSERT_EQ(image.levels.size(), 1u);
    EXPECT_EQ(image.levels[0].firstBlock, 10u);
    // The one page is both first and last of its level, hence E0, and its count is zero. An index
    // without keys thus still has a page to point to.
    EXPECT_EQ(image.bytes.substr(0, 4), Bytes({0xE0, 0x00, 0x00, 0x00}));
}

// Condition and compound item indexes order their keys by katakana form, whatever the class:
// はし and ハシ form one group, and ばか (plain-kana form ハカ) comes after them.
TEST(IndexPages, ConditionAndCompoundItemFinalPages) {
    Book book;
    // The keys are entered out of order on purpose: entry 0 has ばか, which must come last, while はし
    // and ハシ of entries 1 and 2 share the katakana form ハシ.
    for (const char8_t* key : {u8"ばか", u8"はし", u8"ハシ"}) {
        AddEntry(book, U8(u8"あ"), {}, {.kana = {U8(key)}});
    }
    // Entries begin at 2:0, 2:14, 2:28, their headings at 3:0, 3:4, 3:8.
    std::string hashi = Jis(u8"はし"), baka = Jis(u8"ばか");
    // These are the bytes of the three entries in index order, without ids. A body entry takes 14
    // bytes and a heading 4, which gives the offsets 0, 14, 28 and 0, 4, 8.
    std::string plain[] = {Bytes({0x04}) + hashi + Pos(2, 14) + Pos(3, 4),
                           Bytes({0x04}) + Jis(u8"ハシ") + Pos(2, 28) + Pos(3, 8),
                           Bytes({0x04}) + baka + Pos(2, 0) + Pos(3, 0)};
    // In these index types a page has an id byte before the key length even when nothing is
    // grouped, and it is 00 then.
    std::string withIds = Bytes({0x00}) + plain[0] + Bytes({0x00}) + plain[1] + Bytes({0x00}) + plain[2];
    // A condition header is longer than an exact-match one: the member count has four bytes, and
    // six zero bytes follow the key. With a four-byte key it takes 16 bytes.
    std::string conditionHashi = Bytes({0x80, 0x04, 0, 0, 0, 2}) + hashi + Zeros(6);
    std::string conditionBaka = Bytes({0x80, 0x04, 0, 0, 0, 1}) + baka + Zeros(6);
    // A member stores its text position and neither key nor heading position, since the key stands
    // in the header before it. In a condition index that makes 7 bytes.
    std::string member0 = Bytes({0xC0}) + Pos(2, 0), member1 = Bytes({0xC0}) + Pos(2, 14),
                member2 = Bytes({0xC0}) + Pos(2, 28);
    // Items given by hand are written without a check that groups are complete, so a member may
    // stand without a header and a header may claim members that are not there.
    std::vector<IndexItem> byHand = {
        {.kind = ItemKind::kMember, .key = U8(u8"か"), .text = Place::At({9, 1})},  // before any header
        {.kind = ItemKind::kHeader, .key = U8(u8"か"), .memberCount = 0x10203},      // its members elsewhere
        {.key = U8(u8"き"), .text = Place::At({9, 3}), .heading = Place::At({9, 4}), .id = 0x40},
    };
    // With a fill of 25, a header of 16 bytes and one member of 7 make 23; a second member would
    // make 30. The group therefore goes on to the next page, where its header is repeated, and
    // each header counts the members on its own page, 1 instead of 2. Compound item indexes differ
    // in two ways: their headers lack the six zero bytes, and their members have six zero bytes
    // after the text position. Without ids a grouped index falls back to plain entries and the
    // flag byte E0.
    struct Case {
        const char* name;
        BookIndex index;
        std::vector<std::string> pages;  // the final level
    } cases[] = {
        {"condition", {.type = 0x80}, {Bytes({0xE0, 0, 0, 3}) + withIds}},
        {"condition, grouped",
         {.type = 0x80, .grouped = true},
         {Bytes({0xF0, 0, 0, 5}) + conditionHashi + member1 + member2 + conditionBaka + member0}},
        {"condition, a group reopened on the next page",
         {.type = 0x80, .grouped = true, .fill = 25},
         {Bytes({0xD0, 0, 0, 2}) + Bytes({0x80, 0x04, 0, 0, 0, 1}) + hashi + Zeros(6) + member1,
          Bytes({0x90, 0, 0, 2}) + Bytes({0x80, 0x04, 0, 0, 0, 1}) + hashi + Zeros(6) + member2,
          Bytes({0xB0, 0, 0, 2}) + conditionBaka + member0}},
        {"condition by hand",
         {.type = 0x80, .grouped = true, .items = byHand},
         {Bytes({0xF0, 0, 0, 3, 0xC0}) + Pos(9, 1) + Bytes({0x80, 0x02, 0, 1, 2, 3}) + Jis(u8"か") + Zeros(6) +
          Bytes({0x40, 0x02}) + Jis(u8"き") + Pos(9, 3) + Pos(9, 4)}},
        {"condition without ids",
         {.type = 0x80, .grouped = true, .foreign = {.noIds = true}},
         {Bytes({0xE0, 0, 0, 3}) + plain[0] + plain[1] + plain[2]}},
        {"compound item", {.type = 0xA1, .keyClasses = {kKanaClass}}, {Bytes({0xE0, 0, 0, 3}) + withIds}},
        {"compound item, grouped",
         {.type = 0xA1, .grouped = true, .keyClasses = {kKanaClass}},
         {Bytes({0xF0, 0, 0, 5, 0x80, 0x04, 0, 0, 0, 2}) + hashi + member1 + Zeros(6) + member2 + Zeros(6) +
          Bytes({0x80, 0x04, 0, 0, 0, 1}) + baka + member0 + Zeros(6)}},
    };
    for (const Case& c : cases) {
        // The entries stay the same through the cases and the index definition alone is replaced,
        // so a difference between pages comes from the index options.
        book.indexes = {c.index};
        BookImage image = BuildBook(book);
        // The final level alone is compared; with a low fill there are upper pages before it,
        // which is why its first block is taken from the layout.
        const LevelLayout& final = image.indexes[0].levels.back();
        ASSERT_EQ(final.blockCount, c.pages.size()) << c.name;
        for (uint32_t page = 0; page < final.blockCount; ++page) {
            EXPECT_EQ(Page(image, final.firstBlock + page), Padded(c.pages[page])) << c.name << ", page " << page;
        }
    }
    // An exact-match header counts its members in two bytes.
    book.indexes = {{.type = 0x90, .grouped = true, .items = byHand}};
    // The header made by hand claims 0x10203 members, which is 66051 and above the 65535 that two
    // bytes can hold. In the condition index the same item was accepted.
    EXPECT_THROW(BuildBook(book), std::invalid_argument);
}

// --- compound search tables ----------------------------------------------------------------

std::string TableEntry(int type, int startBlock, int blockCount, int input) {
    // The start block and the block count go into the lowest of their four bytes, so the helper
    // serves for values below 256.
    return Bytes({type, 0, 0, 0, 0, startBlock, 0, 0, 0, blockCount, 0, 0, 0, 0, 0, input});
}

TEST(CompoundTable, HeadsNamesAndTheBlockEntriesOfTheItemsIndexes) {
    Book book;
    AddEntry(book, U8(u8"あ"), {}, {});
    std::string fifteen = U8(u8"あいうえおかきくけこさしすせそ");  // 30 bytes of JIS: no NUL after it
    CompoundSearch search;
    search.items = {
        {.name = U8(u8"料理名"), .keys = {{0, U8(u8"鍋")}}, .indexes = {{.type = 0x91}, {.type = 0x71}}},
        {.name = fifteen},
        {.name = "AB", .indexes = {{.type = 0xA1, .input = 5}}},
    };
    book.compounds = {search};
    // The book's own table gets one entry of type FF for the compound search. The indexes of its
    // items are written before that table and are listed in it, not in the book's table.
    BookImage image = BuildBook(book);

    // body 2, headings 3, the items' indexes 4-6, the table 7
    EXPECT_EQ(image.bytes.substr(16, 3 * 16), TableEntry(0x00, 2, 1, 0) + TableEntry(0x04, 3, 1, 0) +
                                                  TableEntry(0xFF, 7, 1, 0));
    ASSERT_EQ(image.compounds.size(), 1u);
    const CompoundLayout& layout = image.compounds[0];
    EXPECT_EQ(layout.startBlock, 7u);
    EXPECT_EQ(layout.blockCount, 1u);
    ASSERT_EQ(layout.items.size(), 3u);
    // The layouts are kept by item and then by index, so [0][1] is the second index of the first
    // item. An item without indexes keeps an empty list, which leaves the later items at their
    // numbers.
    EXPECT_EQ(layout.items[0][1].startBlock, 5u);
    EXPECT_TRUE(layout.items[1].empty());
    EXPECT_EQ(layout.items[2][0].type, 0xA1);
    // The table starts with 16 bytes that hold the number of items. An item then has a head of 32
    // bytes, two for its number of indexes and 30 for the name padded with NUL bytes, and 16 bytes
    // for each index. 料理名 takes 6 bytes and leaves 24 zeros; AB is widened, takes 4 and leaves 26.
    std::string table = Bytes({0, 3}) + Zeros(14) +                              //
                        Bytes({2, 0}) + Jis(u8"料理名") + Zeros(24) +            //
                        TableEntry(0x91, 4, 1, 0) + TableEntry(0x71, 5, 1, 0) +  //
                        Bytes({0, 0}) + JisFromUtf8(fifteen) +                   //
                        Bytes({1, 0}) + Jis(u8"ＡＢ") + Zeros(26) +              //
                        TableEntry(0xA1, 6, 1, 5);
    EXPECT_EQ(Page(image, 7), Padded(table));
    // the item's own index over its key, 鍋
    EXPECT_EQ(Page(image, 4), Padded(Bytes({0xE0, 0, 0, 1, 0x02}) + Jis(u8"鍋") + Pos(2, 0) + Pos(3, 0)));

    // itemCount and entryCount change what the table claims and nothing else: the same three items
    // and the same indexes are written.
    book.compounds[0].itemCount = 9;
    book.compounds[0].items[1].entryCount = 4;
    image = BuildBook(book);
    table[1] = 9;
    // The offset passes the table's first 16 bytes, the first item's head of 32 and its two index
    // entries of 16, which makes 80.
    table[16 + 32 + 2 * 16] = 4;  // the head of the item without indexes
    EXPECT_EQ(Page(image, 7), Padded(table));

    // A sixteenth character makes the name 32 bytes long, two more than the field holds, and it is
    // refused rather than cut.
    book.compounds[0].items[1].name = fifteen + U8(u8"ん");
    EXPECT_THROW(BuildBook(book), std::invalid_argument);
    book.compounds[0].items[1].name = fifteen;
    // Entries count from 0 and the book has one, so a key that points to entry 1 has no position
    // to give.
    book.compounds[0].items[0].keys[0].entry = 1;
    EXPECT_THROW(BuildBook(book), std::invalid_argument);
}

// The table is one stream: an item's head and entries run on into the next block.
TEST(CompoundTable, ItemsRunOverBlockBoundaries) {
    Book book;
    CompoundSearch& search = book.compounds.emplace_back();
    // One index for each item keeps the sizes regular: 32 bytes of head and 16 of index entry make
    // 48 per item, and the item numbers can be read from the names.
    for (int i = 0; i < 50; ++i) {
        search.items.push_back({.name = U8(u8"項目") + std::to_string(i), .indexes = {{.type = 0xA1}}});
    }
    BookImage image = BuildBook(book);
    // the items' indexes take blocks 2-51; 16 + 50 * 48 bytes of table, blocks 52 and 53
    const CompoundLayout& layout = image.compounds[0];
    EXPECT_EQ(layout.startBlock, 52u);
    EXPECT_EQ(layout.blockCount, 2u);
    EXPECT_EQ(image.bytes.size(), 53u * kBlockSize);
    size_t item42 = 16 + 42 * 48;  // from 2032: its head ends in block 53
    // Item 42 begins 16 bytes before the end of the block, so the comparison covers both sides of
    // the boundary. Its index is the 43rd from block 2 on, in block 44. The digits are widened, so
    // the name has four characters, 8 bytes, and 22 zeros fill the field.
    EXPECT_EQ(image.bytes.substr(FileOffset(52, 0) + item42, 48),
              Bytes({1, 0}) + Jis(u8"項目４２") + Zeros(22) + TableEntry(0xA1, 44, 1, 0));
}

// --- gaiji fonts ------------------------------------------------------------------------------

// Bytes padded with NUL bytes to whole blocks.
std::string Blocks(std::string bytes) {
    // The size is rounded up to a multiple of the block size: 1 byte becomes 2048, 2048 stays, and
    // nothing stays nothing. Padded, in contrast, would turn an empty string into a block of
    // zeros.
    bytes.resize((bytes.size() + kBlockSize - 1) / kBlockSize * kBlockSize, '\0');
    return bytes;
}

std::string FontHeader(int width, int height, int firstCode, int count) {
    // Eight zeros come first, then width and height in one byte each, then the first code and the
    // number of glyphs in two bytes each, high byte first. The caller pads this to a block.
    return Zeros(8) + Bytes({width, height, firstCode >> 8, firstCode & 0xFF, count >> 8, count & 0xFF});
}

// A glyph of `width` dots whose top rows are `top`, blank below them.
Glyph Drawn(std::vector<std::string> top, size_t width) {
    // The rows added have the right width by themselves; the rows passed in `top` must have
    // `width` dots too, or the font refuses the glyph.
    top.resize(kGlyphHeight, std::string(width, kBlankDot));
    return top;
}

TEST(GaijiFont, HeaderBlockThenBitmapsFromTheNextBlock) {
    Glyph half = Drawn({"#.......", ".......#", "##..#.#.", "########"}, 8);
    // A dot '#' is a 1 bit, so the third row ##..#.#. is 11001010, or CA. Four rows are drawn and
    // the 12 others are blank, one byte each.
    std::string halfBits = Bytes({0x80, 0x01, 0xCA, 0xFF}) + Zeros(12);
    // the left byte of a row first, the leftmost dot in its high bit
    Glyph full = Drawn({"#..............#", "........#.......", ".......#........", "##.#...........#"}, 16);
    // At 16 dots a row has two bytes: ##.#...........# gives D0 and 01. Four rows take 8 bytes,
    // which leaves 24 zeros of the glyph's 32.
    std::string fullBits = Bytes({0x80, 0x01, 0x00, 0x80, 0x01, 0x00, 0xD0, 0x01}) + Zeros(24);
    // The fields count, headerWidth and headerHeight change the header and leave the bitmaps as
    // the glyphs give them. At a width of 12 a row is 12 / 8 = 1 byte, so its last four dots are
    // not stored and a full row becomes FF. A font without glyphs is its header block alone.
    struct Case {
        const char* name;
        GaijiFont font;
        std::string header;
        std::string bitmaps;
    } cases[] = {
        {"a half-width glyph", {.width = 8, .glyphs = {half}}, FontHeader(8, 16, 0xA121, 1), halfBits},
        {"a full-width glyph", {.glyphs = {full}}, FontHeader(16, 16, 0xA121, 1), fullBits},
        {"glyphs one after the other",
         {.firstCode = 0xA221, .glyphs = {full, Drawn({}, 16), full}},
         FontHeader(16, 16, 0xA221, 3),
         fullBits + Zeros(32) + fullBits},
        {"no glyph", {.width = 8, .firstCode = 0xAF7E}, FontHeader(8, 16, 0xAF7E, 0), ""},
        {"a header claiming another count, width and height",
         {.glyphs = {full}, .count = 900, .headerWidth = 0, .headerHeight = 255},
         FontHeader(0, 255, 0xA121, 900),
         fullBits},
        {"a header claiming a width of 200", {.width = 8, .glyphs = {half}, .headerWidth = 200},
         FontHeader(200, 16, 0xA121, 1), halfBits},
        {"rows of width / 8 bytes", {.width = 12, .glyphs = {Drawn({"############"}, 12)}},
         FontHeader(12, 16, 0xA121, 1), Bytes({0xFF}) + Zeros(15)},
        {"glyphs of another height", {.width = 8, .height = 2, .glyphs = {{"#.......", "......##"}}},
         FontHeader(8, 2, 0xA121, 1), Bytes({0x80, 0x03})},
    };
    for (const Case& c : cases) {
        // The two parts are padded separately because the bitmaps start on a block of their own,
        // however short the header is.
        EXPECT_EQ(FontBytes(c.font), Padded(c.header) + Blocks(c.bitmaps)) << c.name;
    }
}

// Glyphs are not aligned to blocks: at 24 dots a glyph takes 48 bytes, and glyph 42 begins 32
// bytes before the end of the first bitmap block.
TEST(GaijiFont, GlyphsRunOnAcrossBlocks) {
    // Three bytes a row and 16 rows make 48 bytes a glyph. Fifty glyphs take 2400 bytes, so two
    // blocks of bitmaps follow the header block.
    std::string bytes = FontBytes({.width = 24, .glyphs = DistinctGlyphs(50, 24)});
    ASSERT_EQ(bytes.size(), 3 * kBlockSize);
    // Glyph 42 shows the number 43 in the first 16 dots of its top row, which gives the bytes 00
    // and 43; the last 8 dots are blank. Its first 32 bytes lie in one block and the other 16 in
    // the next.
    EXPECT_EQ(bytes.substr(kBlockSize + 42 * 48, 48), Bytes({0x00, 43, 0x00}) + Zeros(45));
    EXPECT_EQ(bytes.substr(kBlockSize + 50 * 48), Zeros(2 * kBlockSize - 50 * 48));
}

TEST(GaijiFont, DistinctGlyphsShowTheirNumberInBinary) {
    std::vector<Glyph> full = DistinctGlyphs(900);
    // A set drops equal glyphs, so its size proves that the 900 differ from one another. Tests
    // rely on that to tell which glyph was read.
    EXPECT_EQ(std::set<Glyph>(full.begin(), full.end()).size(), 900u);
    EXPECT_EQ(full[0], Drawn({"...............#"}, 16));
    // 0x0384 is 0000 0011 1000 0100 in binary, which is the row of dots from left to right. Glyph
    // n, counted from 0, shows n + 1, so no glyph is blank.
    EXPECT_EQ(full[899], Drawn({"......###....#.."}, 16));  // 900 = 0x0384
    std::vector<Glyph> half = DistinctGlyphs(0x1234, 8);
    // A row of 8 dots holds half of the number, so it goes on in the second row: 0x12 is 00010010
    // above and 0x34 is 00110100 below.
    EXPECT_EQ(half.back(), Drawn({"...#..#.", "..##.#.."}, 8));
    // The last of 0x10000 glyphs would have to show 0x10000, which needs a seventeenth bit.
    EXPECT_THROW(DistinctGlyphs(0x10000), std::invalid_argument);
    EXPECT_THROW(DistinctGlyphs(1, 8, 1), std::invalid_argument);
}

TEST(GaijiFont, GlyphsNotDrawnAtTheFontsSizeAreRefused) {
    Glyph good = Drawn({}, 16);
    std::vector<Glyph> bad(5, good);
    bad[0][3].pop_back();       // a row of 15 dots
    bad[1][3] += kBlankDot;     // of 17
    bad[2][0][5] = 'o';         // neither inked nor blank
    bad[3].pop_back();          // 15 rows
    bad[4].push_back(good[0]);  // 17
    for (const Glyph& glyph : bad) {
        // The wrong glyph comes second, after one that is right, so a check of the first glyph
        // alone would not be enough.
        EXPECT_THROW(FontBytes({.glyphs = {good, glyph}}), std::invalid_argument);
    }
    // A glyph can be sound in itself and still not fit: its rows have 16 dots where the font's
    // width is 8.
    EXPECT_THROW(FontBytes({.width = 8, .glyphs = {good}}), std::invalid_argument);
    Book book;
    // BuildBook must refuse such a font too, instead of placing bitmaps that would be read out of
    // step.
    book.fonts.halfWidth = GaijiFont{.width = 8, .glyphs = {good}};
    EXPECT_THROW(BuildBook(book), std::invalid_argument);
}

TEST(GaijiCodes, RunInRowsOfNinetyFour) {
    // The low byte runs from 21 to 7E, 94 codes, and then the high byte goes up by one. 899 is 9
    // rows of 94 and 53 more, so from A121 it leads to AA and 21 + 35 hexadecimal, AA56. The step
    // from AF7E to B021 shows that counting on is not limited to the gaiji range.
    struct Case {
        uint16_t first;
        size_t n;
        uint16_t code;
    } cases[] = {
        {0xA121, 0, 0xA121}, {0xA121, 1, 0xA122},   {0xA17D, 1, 0xA17E}, {0xA17E, 1, 0xA221},
        {0xA121, 93, 0xA17E}, {0xA121, 94, 0xA221}, {0xA150, 94, 0xA250}, {0xA121, 899, 0xAA56},
        {0xAF7E, 1, 0xB021},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NthGaijiCode(c.first, c.n), c.code) << std::hex << c.first << " + " << std::dec << c.n;
        // A step of one must be the same whether it is counted by NthGaijiCode or by NextJisCode,
        // and the row ends are among these cases.
        if (c.n == 1) {
            EXPECT_EQ(NextJisCode(c.first), c.code) << std::hex << c.first;
        }
    }
    // The codes lie at the edges of what is accepted: a first byte from A0 to AF and a second from
    // 21 to 7E. The list after it goes one step beyond each edge.
    for (uint16_t code : {0xA021, 0xA17E, 0xAF7E, 0xAF21}) {
        EXPECT_TRUE(IsProperGaijiCode(code)) << std::hex << code;
    }
    for (uint16_t code : {0xA120, 0xA17F, 0xB021, 0x9F7E, 0x2121}) {
        EXPECT_FALSE(IsProperGaijiCode(code)) << std::hex << code;
    }
}

TEST(GaijiFont, FontsAreAreasOfTypesF1AndF2AfterTheAddedAreas) {
    Book book;
    AddEntry(book, U8(u8"あ"), {}, {.kana = {U8(u8"あ")}});
    AddArea(book, 0x02, "c");
    GaijiFont full{.glyphs = DistinctGlyphs(900)};  // 28800 bytes of bitmaps: 1 + 15 blocks
    GaijiFont half{.width = 8, .firstCode = 0xA221, .glyphs = DistinctGlyphs(3, 8)};
    // The half-width font is named first here, yet the full-width one is placed before it in the
    // book. Three half-width glyphs take 48 bytes, so that font is one header block and one block
    // of bitmaps.
    book.fonts = {.halfWidth = half, .fullWidth = full};
    book.indexes.push_back({.type = 0x90});
    BookImage image = BuildBook(book);

    // body 2, headings 3, the added area 4, the full-width font 5-20, the half-width font 21-22,
    // the index 23
    EXPECT_EQ(image.ByteAt(1, 1), 6);
    EXPECT_EQ(image.bytes.substr(16, 6 * 16), TableEntry(0x00, 2, 1, 0) + TableEntry(0x04, 3, 1, 0) +
                                                  TableEntry(0x02, 4, 1, 0) + TableEntry(0xF1, 5, 16, 0) +
                                                  TableEntry(0xF2, 21, 2, 0) + TableEntry(0x90, 23, 1, 1));
    ASSERT_TRUE(image.fullWidthFont && image.halfWidthFont);
    EXPECT_EQ(image.fullWidthFont->type, 0xF1);
    EXPECT_EQ(image.fullWidthFont->startBlock, 5u);
    EXPECT_EQ(image.fullWidthFont->blockCount, 16u);
    EXPECT_EQ(image.halfWidthFont->type, 0xF2);
    EXPECT_EQ(image.halfWidthFont->startBlock, 21u);
    EXPECT_EQ(image.bytes.substr(FileOffset(5, 0), 16 * kBlockSize), FontBytes(full));
    EXPECT_EQ(image.bytes.substr(FileOffset(21, 0), 2 * kBlockSize), FontBytes(half));
    EXPECT_EQ(image.indexes[0].startBlock, 23u);

    // Without the full-width font the half-width one moves up to block 5 and the index to block 7,
    // so the places follow from what is there and are not reserved.
    book.fonts.fullWidth.reset();
    image = BuildBook(book);
    EXPECT_FALSE(image.fullWidthFont);
    EXPECT_EQ(image.bytes.substr(16 + 3 * 16, 2 * 16), TableEntry(0xF2, 5, 2, 0) + TableEntry(0x90, 7, 1, 1));

    // 127 entries fill the table's block; the fonts' entries take the table into a second one
    Book full127;
    AddEntry(full127, U8(u8"あ"), {}, {});
    // With the body and the headings that makes 127 entries, and 16 + 127 * 16 is exactly 2048
    // bytes. Two fonts add two entries, the table grows to a second block and the body moves to
    // block 3.
    full127.extraEntries.assign(125, {.type = 0x01, .startBlock = 1, .blockCount = 1});
    EXPECT_EQ(BuildBook(full127).tableBlocks, 1u);
    full127.fonts = {.halfWidth = half, .fullWidth = full};
    image = BuildBook(full127);
    EXPECT_EQ(image.tableBlocks, 2u);
    EXPECT_EQ(image.entries[0].text, (Position{3, 0}));
}

std::string FileBytes(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty string here and no exception, so an absent file
    // shows up as a failed comparison.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GaijiFont, GaijiFilesLieInTheBooksDirectoryInTheDiscsNameStyle) {
    std::string half = FontBytes({.width = 8, .glyphs = DistinctGlyphs(2, 8)});
    std::string full = FontBytes({.glyphs = DistinctGlyphs(3)});
    struct Case {
        // The style applies to the names inside a book's directory: lower case to directories and
        // files, the version suffix ;1 to files alone. The directory of the book itself keeps the
        // spelling given in the disc.
        NameStyle names;
        const char* halfName;
        const char* fullName;
        const char* bookName;
    } cases[] = {
        {{}, "GAIJI/GA16HALF", "GAIJI/GA16FULL", "DATA/HONMON"},
        {{.lowerCase = true, .versionSuffix = true}, "gaiji/ga16half;1", "gaiji/ga16full;1", "data/honmon;1"},
    };
    for (const Case& c : cases) {
        // A new root for each case keeps the files of one name style from satisfying the checks of
        // the other.
        qztest::TempDir root;
        Disc disc{.layout = Layout::kCatalogs, .names = c.names};
        disc.books.push_back({.directory = "KIT", .bookFile = "b", .halfWidthGaiji = half, .fullWidthGaiji = full});
        // This book has no half-width gaiji, so that its file must be absent: an empty font must
        // not leave an empty file behind.
        disc.books.push_back({.directory = "TWO", .bookFile = "c", .fullWidthGaiji = full});
        WriteDisc(disc, root.path());
        EXPECT_EQ(FileBytes(root.path() / "KIT" / c.halfName), half) << c.halfName;
        EXPECT_EQ(FileBytes(root.path() / "KIT" / c.fullName), full) << c.fullName;
        EXPECT_EQ(FileBytes(root.path() / "KIT" / c.bookName), "b") << c.bookName;
        EXPECT_EQ(FileBytes(root.path() / "TWO" / c.fullName), full) << c.fullName;
        EXPECT_FALSE(std::filesystem::exists(root.path() / "TWO" / c.halfName)) << c.halfName;
    }
}

// --- layouts of other tools -------------------------------------------------------------------

// The keys of each final page and of the top page, of an index without id bytes of two levels at
// most, in UTF-8.
struct PlainIndexView {
    std::vector<std::vector<std::string>> pages;
    std::vector<std::string> upper;
    bool operator==(const PlainIndexView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PlainIndexView& view) {
    // googletest prints the two sides of a failed comparison through this operator, so the keys
    // appear as readable text: the pages in brackets, then the upper keys.
    for (const auto& page : view.pages) {
        out << "[";
        for (const std::string& key : page) {
            out << key << " ";
        }
        out << "] ";
    }
    out << "upper:";
    for (const std::string& key : view.upper) {
        out << " " << key;
    }
    return out;
}

size_t EntryCount(const std::string& page) {
    // The count is stored high byte first in the page's header, and the number of entries cannot
    // be found in another way, as the rest of the page is zeros.
    return BigEndianWord(reinterpret_cast<const unsigned char*>(page.data()) + kPageEntryCountOffset);
}

PlainIndexView ViewOfIndex(const BookImage& image, const IndexLayout& index) {
    PlainIndexView view;
    const LevelLayout& final = index.levels.back();
    for (uint32_t block = final.firstBlock; block < final.firstBlock + final.blockCount; ++block) {
        std::string page = Page(image, block);
        // The reference stays good for this turn of the loop alone, because the next emplace_back
        // may move the page lists.
        std::vector<std::string>& keys = view.pages.emplace_back();
        for (size_t at = kPageHeaderSize, n = 0; n < EntryCount(page); ++n) {
            size_t length = static_cast<unsigned char>(page[at]);
            keys.push_back(Utf8OfJis(page.substr(at + 1, length)));
            // The step is the length byte, the key and two positions: a key of two characters
            // takes 1 + 4 + 12 = 17 bytes. An id byte before the length would throw the reading
            // out of step.
            at += 1 + length + 2 * kPositionSize;
        }
    }
    // An index with one level has its final page as top page, and reading that as an upper page
    // would give nonsense; `upper` stays empty then.
    if (index.levels.size() > 1) {
        std::string top = Page(image, index.levels[0].firstBlock);
        size_t width = static_cast<unsigned char>(top[kPageKeyLengthOffset]);
        for (size_t n = 0; n < EntryCount(top); ++n) {
            std::string key = top.substr(kPageHeaderSize + n * (width + kChildSize), width);
            // Keys narrower than the page's width are filled with NUL bytes, which are cut off
            // here. When a key fills the width, find returns npos and substr keeps the whole key.
            view.upper.push_back(Utf8OfJis(key.substr(0, key.find('\0'))));
        }
    }
    return view;
}

TEST(ForeignLayouts, OrderUpperKeysAndKeyClassesAsOtherToolsWriteThem) {
    Book book;
    // A plain entry weighs 1 + key + 12 bytes: あ, カキ and かく 15, じゃひ 19, じゃひこう 23.
    for (const char8_t* key : {u8"じゃひこう", u8"じゃひ", u8"あ", u8"カキ", u8"かく"}) {
        AddEntry(book, U8(key), {}, {.kana = {U8(key)}});
    }
    // The entry of じゃひこう gets a notation key as well. The kana indexes leave it out, and the last
    // case, which takes both classes, puts the kanji after the kana.
    book.entries[0].keys.notation = {U8(u8"蛇")};
    std::vector<std::string> none;
    // With a fill of 42, あ and カキ take 15 + 17 = 32 and かく would make 49, so it starts a page.
    // After かく and じゃひ, 36, the key じゃひこう does not fit either; since じゃひ is its beginning, the
    // writer's own break moves before じゃひ, and the two fill a page with 19 + 23 = 42. With stored
    // upper keys the break stays at the fill. An upper key is the last key of its page, as compare
    // form or as stored.
    struct Case {
        const char* name;
        BookIndex index;
        PlainIndexView expected;
    } cases[] = {
        {"the writer's own: the break moves before the prefix",
         {.type = 0x90, .fill = 42},
         {{{U8(u8"あ"), U8(u8"カキ")}, {U8(u8"かく")}, {U8(u8"じゃひ"), U8(u8"じゃひこう")}},
          {U8(u8"カキ"), U8(u8"カク"), U8(u8"シヤヒコウ")}}},
        {"upper keys as stored, breaks at the fill",
         {.type = 0x90, .fill = 42, .foreign = {.storedUpperKeys = true}},
         {{{U8(u8"あ"), U8(u8"カキ")}, {U8(u8"かく"), U8(u8"じゃひ")}, {U8(u8"じゃひこう")}},
          {U8(u8"カキ"), U8(u8"じゃひ"), U8(u8"じゃひこう")}}},
        {"raw JIS order: hiragana before katakana",
         {.type = 0x90, .foreign = {.rawOrder = true}},
         {{{U8(u8"あ"), U8(u8"かく"), U8(u8"じゃひ"), U8(u8"じゃひこう"), U8(u8"カキ")}}, none}},
        {"kana and notation keys in one notation index, by katakana form",
         {.type = 0x91, .keyClasses = {kKanaClass, kNotationClass}},
         {{{U8(u8"あ"), U8(u8"カキ"), U8(u8"かく"), U8(u8"じゃひ"), U8(u8"じゃひこう"), U8(u8"蛇")}}, none}},
    };
    for (const Case& c : cases) {
        book.indexes = {c.index};
        BookImage image = BuildBook(book);
        EXPECT_EQ(ViewOfIndex(image, image.indexes[0]), c.expected) << c.name;
    }
}

// --- order and groups of kana indexes ------------------------------------------------------

struct ItemView {
    // The comparison covers kind, key and number together, so an item at the right place but from
    // another entry is still found out.
    ItemKind kind;
    std::string key;  // UTF-8
    int number;       // members and plain entries: the entry (text block); headers: member count
    bool operator==(const ItemView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ItemView& v) {
    return out << static_cast<int>(v.kind) << ' ' << v.key << ' ' << v.number;
}

std::vector<ItemView> ViewOf(const std::vector<const char8_t*>& keys, uint8_t type, bool grouped) {
    std::vector<KeyedEntry> keyed;
    for (size_t i = 0; i < keys.size(); ++i) {
        // The index of a key in the list serves as its block number. These positions are never
        // written to a book, they only show afterwards which key an item came from.
        keyed.push_back({NormalKey(U8(keys[i])), {static_cast<uint32_t>(i), 0}, {}});
    }
    std::vector<ItemView> view;
    for (const FinalItem& item : ItemsFromKeys(keyed, KindOf(type), grouped)) {
        // A header has no text of its own to point to, so its number is the member count; for the
        // other items it is the block number that was set from the list.
        int number = item.kind == ItemKind::kHeader ? item.memberCount : static_cast<int>(item.text.block);
        view.push_back({item.kind, Utf8OfJis(item.key), number});
    }
    return view;
}

constexpr ItemKind H = ItemKind::kHeader;
constexpr ItemKind M = ItemKind::kMember;
constexpr ItemKind P = ItemKind::kPlain;

TEST(KanaIndex, SortedByPlainKanaThenKatakanaAndGroupedByPlainKana) {
    std::vector<const char8_t*> keys = {u8"ばし", u8"らあめん", u8"がっこう", u8"はし", u8"ラーメン",
                                        u8"かっこう", u8"はじ", u8"はし"};
    // かっこう and がっこう share the plain form カツコウ, in which voicing is dropped and small kana are
    // written large; within the group カ sorts before ガ. The two はし, numbers 3 and 7, keep their
    // order and come before はじ and ばし. ラーメン and らあめん meet in ラアメン, and the long-vowel mark sorts
    // before ア.
    std::vector<ItemView> expected = {
        {H, U8(u8"カツコウ"), 2}, {M, U8(u8"かっこう"), 5}, {M, U8(u8"がっこう"), 2},
        {H, U8(u8"ハシ"), 4},     {M, U8(u8"はし"), 3},     {M, U8(u8"はし"), 7},
        {M, U8(u8"はじ"), 6},     {M, U8(u8"ばし"), 0},
        {H, U8(u8"ラアメン"), 2}, {M, U8(u8"ラーメン"), 4}, {M, U8(u8"らあめん"), 1},
    };
    EXPECT_EQ(ViewOf(keys, 0x90, true), expected);

    std::vector<ItemView> plain;
    // The ungrouped index must have the same keys in the same order, so its expected list is made
    // from the grouped one: the headers go and members become plain entries.
    for (const ItemView& v : expected) {
        if (v.kind != H) {
            plain.push_back({P, v.key, v.number});
        }
    }
    EXPECT_EQ(ViewOf(keys, 0x90, false), plain);
}

TEST(KanaIndex, BackwardKeysAreReversedAndGroupedByTheReversedPlainKanaForm) {
    // The plain-kana form of ラーメン is ラアメン: reversed, ンメアラ. (The plain-kana form of the
    // reversed key, ンメーラ, would be ンメエラ, which is not what the viewer searches for.)
    std::vector<const char8_t*> keys = {u8"らーめん", u8"がめん", u8"ためん", u8"かめん"};
    // A header holds the reversed plain form, while members are the reversed keys as written,
    // voicing and long-vowel mark included. かめん and がめん become んめか and んめが and share ンメカ, where か
    // comes before が.
    std::vector<ItemView> expected = {
        {H, U8(u8"ンメアラ"), 1}, {M, U8(u8"んめーら"), 0},
        {H, U8(u8"ンメカ"), 2},   {M, U8(u8"んめか"), 3},  {M, U8(u8"んめが"), 1},
        {H, U8(u8"ンメタ"), 1},   {M, U8(u8"んめた"), 2},
    };
    EXPECT_EQ(ViewOf(keys, 0x70, true), expected);
}

TEST(KanaIndex, NotationAndAlphabetKeysSortByKatakanaFormAndAreStoredUpperCase) {
    // The katakana form decides the order and not the script in which a key is written: はし goes
    // before ハジ because シ comes before ジ. The kanji sorts after both, and the keys are stored in
    // their own script.
    EXPECT_EQ(ViewOf({u8"ハジ", u8"はし", u8"橋"}, 0x91, false),
              (std::vector<ItemView>{{P, U8(u8"はし"), 1}, {P, U8(u8"ハジ"), 0}, {P, U8(u8"橋"), 2}}));
    // Half-width letters are widened and small ones made capital before sorting, so three
    // spellings can be compared: ＢＡＧ, ＢＡＴＨ, ＢＲＩＤＧＥ. The full-width key must not fall apart from
    // the others.
    EXPECT_EQ(ViewOf({u8"bridge", u8"Bath", u8"ＢＡＧ"}, 0x92, false),
              (std::vector<ItemView>{{P, U8(u8"ＢＡＧ"), 2}, {P, U8(u8"ＢＡＴＨ"), 1}, {P, U8(u8"ＢＲＩＤＧＥ"), 0}}));
}

// --- page breaks ----------------------------------------------------------------------------

TEST(PageBreaks, APageNeverEndsWithAPrefixOfTheNextKey) {
    // In the run case, five units of 5 with a fill of 15, カキク would start page two. カキ begins it
    // and カ begins カキ, so the break moves back to unit 1; three units fit again, and サ starts page
    // three. In the chain case there is no earlier place to go, so the break stays at 3. Upper
    // pages count the widest key plus 4 for every entry: three entries of 14 are 42, above 30.
    // They hold two entries at least, or a level would have as many pages as the one below.
    struct Case {
        const char* name;
        std::vector<const char8_t*> orders;
        std::vector<size_t> sizes;
        size_t fill;
        bool upper;
        std::vector<size_t> starts;
    } cases[] = {
        {"fits", {u8"ア", u8"イ", u8"ウ"}, {10, 10, 10}, 30, false, {0}},
        {"plain break", {u8"ア", u8"イ", u8"ウ"}, {10, 10, 10}, 20, false, {0, 2}},
        {"prefix moves the break earlier", {u8"ア", u8"カ", u8"カキ"}, {10, 10, 10}, 20, false, {0, 1}},
        {"equal keys stay together", {u8"ア", u8"ハシ", u8"ハシ"}, {10, 10, 10}, 20, false, {0, 1}},
        {"break moves back over a run", {u8"ア", u8"カ", u8"カキ", u8"カキク", u8"サ"}, {5, 5, 5, 5, 5}, 15, false, {0, 1, 4}},
        {"a chain breaks at the latest proper prefix", {u8"カ", u8"カキ", u8"カキ", u8"カキク"}, {5, 5, 5, 5}, 15, false, {0, 3}},
        {"a run of equal keys breaks at the fill", {u8"ハシ", u8"ハシ", u8"ハシ"}, {10, 10, 10}, 20, false, {0, 2}},
        {"a unit above the fill takes a page alone", {u8"ア", u8"イ"}, {30, 5}, 20, false, {0, 1}},
        {"upper pages weigh the widest key plus 4", {u8"ア", u8"イ", u8"ウ"}, {2, 2, 10}, 30, true, {0, 2}},
        {"an upper page holds two entries whatever the fill", {u8"ア", u8"イ", u8"ウ"}, {2, 2, 2}, 1, true, {0, 2}},
        {"upper pages follow the rule too", {u8"ア", u8"イ", u8"カ", u8"カキ"}, {2, 2, 2, 4}, 20, true, {0, 2}},
    };
    for (const Case& c : cases) {
        std::vector<PageUnit> units;
        for (size_t i = 0; i < c.orders.size(); ++i) {
            // A unit is its size, the key that decides about prefixes, and whether it must start a
            // page. The sizes are made up for the test and do not come from the keys.
            units.push_back({c.sizes[i], JisFromUtf8(U8(c.orders[i])), false});
        }
        EXPECT_EQ(PageStarts(units, c.fill, c.upper), c.starts) << c.name;
    }
}

TEST(PageBreaks, ACallerCanStartAPage) {
    // Fifteen bytes are far below the fill of 2044, a block less its 4 bytes of page header, so
    // the break before the second unit comes from its flag alone.
    std::vector<PageUnit> units = {{5, "a", false}, {5, "b", true}, {5, "c", false}};
    EXPECT_EQ(PageStarts(units, 2044, false), (std::vector<size_t>{0, 1}));
}

// --- the viewer's search over written indexes -----------------------------------------------

// Keys full of prefixes, homophones and voiced pairs; with a low fill their indexes get several
// pages on two or more upper levels.
const std::vector<const char8_t*> kSearchKeys = {
    u8"か", u8"かき", u8"かきく", u8"かきくけ", u8"かきくけこ", u8"かさ", u8"がさ", u8"かざ", u8"はし", u8"はし",
    u8"はし", u8"はじ", u8"ばし", u8"ぱし", u8"はしご", u8"はしら", u8"らーめん", u8"らあめん", u8"めん", u8"かめん",
    u8"がめん", u8"さ", u8"ささ", u8"さささ", u8"ささささ", u8"あ", u8"あい", u8"あいう", u8"いぬ", u8"うし",
    u8"えき", u8"おか", u8"きく", u8"くき", u8"けさ", u8"こけ", u8"たこ", u8"だこ", u8"ちず", u8"つき",
    u8"づき", u8"てら", u8"とし", u8"どし", u8"なし", u8"にし", u8"ぬの", u8"ねこ", u8"のり", u8"ひし",
    u8"びし", u8"ふじ", u8"ぶし", u8"へそ", u8"ほし", u8"ぼし", u8"まめ", u8"みみ", u8"むし", u8"もも",
    u8"やま", u8"ゆき", u8"よる", u8"りす", u8"るす", u8"れい", u8"ろば", u8"わに", u8"をん", u8"んん",
};

class ViewerSearch : public ::testing::Test {
protected:
    // Notation keys are the kana keys behind a kanji, so that they are searched as notation
    // (a keyword of kana alone goes to the kana index).
    static inline const std::string kNotation = U8(u8"漢");

    void SetUp() override {
        // Entry i is made from key i, so the entry numbers that a search reports can be compared
        // directly with places in kSearchKeys. はし occurs three times, and a search for it has to
        // find three entries.
        for (size_t i = 0; i < kSearchKeys.size(); ++i) {
            std::string key = U8(kSearchKeys[i]);
            AddEntry(book_, key, {}, {.kana = {key}, .notation = {kNotation + key}});
        }
    }
    void Build(std::vector<BookIndex> indexes) {
        book_.indexes = std::move(indexes);
        image_ = BuildBook(book_);
        // The file of the previous build is closed before it is written over. Tests call Build
        // several times on the same path, and a reader left open would belong to the old image.
        file_.reset();
        qztest::WriteFileBytes(dir_ / "book", image_.bytes);
        file_ = DiscFile::Open(dir_ / "book");
        // A fatal assertion leaves Build but not the test that called it.
        ASSERT_NE(file_, nullptr);
    }

    // The entries that the viewer's exact-match search finds for `word` (UTF-8, with "*") in the
    // book's index `index`.
    std::set<size_t> Search(const std::string& word, size_t index) { return SearchIn(word, image_.indexes[index]); }

    // ... in the index that lies at `layout`.
    std::set<size_t> SearchIn(const std::string& word, const IndexLayout& layout) {
        KeyEntry entry = viewersearch::Keyword(word, kAgreementSearch);
        // A backward index stores its keys reversed, so the keyword has to be turned round before
        // the descent. Both of its forms are reversed, the key and the plain kana, since the
        // descent may use either.
        if (entry.inc == kBackwardMatch) {
            ReverseKey(entry.key, false);
            ReverseKey(entry.seion, false);
        }
        PageReader pages(*file_, false, Trace{});
        HitSet current;
        HitSet previous;
        // The scan works with two hit sets; this search has no earlier keyword to combine with, so
        // `previous` stays as made and the result is read from `current`.
        KeywordScan scan{pages, entry, current, previous};
        // The descent starts at the top page of the index, and the index type decides in which
        // form the keyword is compared on the way down.
        IndexAgr(scan, layout.startBlock, AgreementDescentForm(entry, layout.type));
        return viewersearch::EntriesHit(image_, current);
    }

    // The entries whose key is `word`, begins with it (forward) or ends with it (backward).
    static std::set<size_t> Expected(const std::string& word, int mode) {
        // The expected result comes from the list of keys and not from the index, so a fault in
        // the writer cannot hide in it. The mode is 0 for the whole word, 1 for a beginning and -1
        // for an ending.
        std::vector<std::string> keys;
        for (const char8_t* key : kSearchKeys) {
            keys.push_back(U8(key));
        }
        return viewersearch::KeysMatching(keys, word, mode);
    }

    Book book_;
    BookImage image_;
    qztest::TempDir dir_;
    std::unique_ptr<DiscFile> file_;
};

TEST_F(ViewerSearch, EveryKeyIsFoundInMultiLevelIndexes) {
    for (size_t fill : {60, 1}) {  // 1: every final item on a page of its own
        // The second index needs 6 * 17 = 102 bytes to hold はし three times, はじ, ばし and ぱし on a
        // page, so a fill of 110 is enough. The other three take the fill of the loop.
        Build({{.type = 0x90, .grouped = true, .fill = fill},
               {.type = 0x90, .fill = 110},  // a plain index keeps the six keys of ハシ on one page
               {.type = 0x91, .fill = fill},
               {.type = 0x70, .grouped = true, .fill = fill}});
        for (size_t index = 0; index < 4; ++index) {
            // Without this check a change of sizes could leave the indexes with one or two levels,
            // and the searches would pass without trying a descent through several.
            ASSERT_GE(image_.indexes[index].levels.size(), 3u) << index;
        }
        for (const char8_t* key : kSearchKeys) {
            std::string word = U8(key);
            EXPECT_EQ(Search(word, 0), Expected(word, 0)) << word << " (grouped kana) fill " << fill;
            EXPECT_EQ(Search(word, 1), Expected(word, 0)) << word << " (plain kana)";
            EXPECT_EQ(Search(kNotation + word, 2), Expected(word, 0)) << word << " (notation) fill " << fill;
            EXPECT_EQ(Search("*" + word, 3), Expected(word, -1)) << "*" << word << " fill " << fill;
        }
    }
}

TEST_F(ViewerSearch, ForwardMatchesFindEveryEntryInAGroupedKanaIndex) {
    Build({{.type = 0x90, .grouped = true, .fill = 60}, {.type = 0x91, .fill = 60}});
    // が and ば are filed under the plain forms カ and ハ, among keys without voicing, so a search for
    // them passes through groups of which it may take a part. Some prefixes, such as か and はし, are
    // keys themselves.
    for (const char8_t* prefix : {u8"か", u8"かき", u8"が", u8"は", u8"ば", u8"はし", u8"さ", u8"ら", u8"あい"}) {
        std::string word = U8(prefix);
        EXPECT_EQ(Search(word + "*", 0), Expected(word, 1)) << word << "* (kana)";
        EXPECT_EQ(Search(kNotation + word + "*", 1), Expected(word, 1)) << word << "* (notation)";
    }
}

// A compound item's forward and backward indexes are built from the item's keys, which point to
// the entries that give them.
TEST_F(ViewerSearch, ACompoundItemsIndexesFindTheEntriesOfItsKeys) {
    CompoundItem item{.name = U8(u8"見出し")};
    for (size_t i = 0; i < kSearchKeys.size(); ++i) {
        // A key of a compound item names its entry by number. The keys have the kanji in front, as
        // in the notation index, although they are not taken from the entries' own notation keys.
        item.keys.push_back({i, kNotation + U8(kSearchKeys[i])});
    }
    item.indexes = {{.type = 0x91, .grouped = true, .fill = 60}, {.type = 0x71, .fill = 60}};
    book_.compounds = {{.items = {item}}};
    // The book gets no ordinary index, so what is found can come from the item's two indexes
    // alone.
    Build({});
    const std::vector<IndexLayout>& indexes = image_.compounds[0].items[0];
    ASSERT_GE(indexes[0].levels.size(), 3u);
    for (const char8_t* key : kSearchKeys) {
        std::string word = U8(key);
        EXPECT_EQ(SearchIn(kNotation + word, indexes[0]), Expected(word, 0)) << word;
        // The stored keys are the kanji and the kana reversed, which puts the ending first; the
        // kanji comes last and does not hinder a search by ending.
        EXPECT_EQ(SearchIn("*" + word, indexes[1]), Expected(word, -1)) << "*" << word;
    }
}

// --- the source compiler --------------------------------------------------------------------

TEST(Source, CompilesDiscBooksEntriesAndIndexes) {
    std::string source = U8(u8R"(# a two-book disc
[disc]
layout = catalogs
names = lower
version-suffix = yes

[book]
title = 台所のことば
directory = KIT
pad-directory = yes
page-fill = 100
index = forward-kana grouped
index = backward-notation fill=50
copyright = 見本{b}の{/b}本
copyright = 二行目

[entry]
head = はし【箸】
heading = 箸
kana = はし
kana = おはし
notation = 箸
alphabet = chopsticks
> 食べ物を{b}はさむ{/b}棒。
>
> {tab 1}→{ref}さいばし{/ref}

[book]
title = Second
directory = TWO
[entry]
head = いぬ
kana = いぬ
alphabet = dog
)");
    CompiledSource compiled = CompileSource(source);
    ASSERT_EQ(compiled.disc.books.size(), 2u);
    EXPECT_EQ(compiled.disc.layout, Layout::kCatalogs);
    EXPECT_TRUE(compiled.disc.names.lowerCase);
    EXPECT_TRUE(compiled.disc.names.versionSuffix);
    // pad-directory fills the name with spaces to the catalog's eight characters. The directory on
    // the disc is still plain KIT, as the paths checked at the end show.
    EXPECT_EQ(compiled.disc.books[0].directory, "KIT     ");
    // ASCII in a title is widened, as it is in markup.
    EXPECT_EQ(compiled.disc.books[1].title, U8(u8"Ｓｅｃｏｎｄ"));

    const CompiledBook& kit = compiled.books[0];
    ASSERT_EQ(kit.book.indexes.size(), 2u);
    EXPECT_EQ(kit.book.indexes[0].type, 0x90);
    EXPECT_TRUE(kit.book.indexes[0].grouped);
    // This index has no fill of its own and takes the book's page-fill of 100; the second one sets
    // fill=50, which goes before it.
    EXPECT_EQ(kit.book.indexes[0].fill, 100u);
    EXPECT_EQ(kit.book.indexes[1].type, 0x71);
    EXPECT_EQ(kit.book.indexes[1].fill, 50u);
    EXPECT_EQ(kit.book.entries[0].keys.kana, (std::vector<std::string>{U8(u8"はし"), U8(u8"おはし")}));
    EXPECT_EQ(kit.book.headings.Bytes(), JisFromUtf8(U8(u8"箸")) + Bytes({0x1F, 0x0A}));
    // The head line comes between the opening escapes and a line break, and a body line ends with
    // a break too. The bare > gives a break alone, so two stand together before the tab, and {tab
    // 1} is written as 00 02.
    std::string body = Bytes({0x1F, 0x02, 0x1F, 0x41, 0, 0}) + JisFromUtf8(U8(u8"はし【箸】")) +
                       Bytes({0x1F, 0x61, 0x1F, 0x0A}) + JisFromUtf8(U8(u8"食べ物を")) + Bytes({0x1F, 0x12}) +
                       JisFromUtf8(U8(u8"はさむ")) + Bytes({0x1F, 0x13}) + JisFromUtf8(U8(u8"棒。")) +
                       Bytes({0x1F, 0x0A, 0x1F, 0x0A, 0x1F, 0x09, 0x00, 0x02}) + JisFromUtf8(U8(u8"→")) +
                       Bytes({0x1F, 0x42}) + JisFromUtf8(U8(u8"さいばし")) + Bytes({0x1F, 0x62, 0x1F, 0x0A, 0x1F, 0x03});
    EXPECT_EQ(kit.book.body.Bytes(), body);

    ASSERT_EQ(kit.image.areas.size(), 3u);  // body, headings, copyright
    EXPECT_EQ(kit.image.areas[2].type, 0x02);
    EXPECT_EQ(kit.book.areas[0].bytes, JisFromUtf8(U8(u8"見本")) + Bytes({0x1F, 0x12}) + JisFromUtf8(U8(u8"の")) +
                                           Bytes({0x1F, 0x13}) + JisFromUtf8(U8(u8"本")) + Bytes({0x1F, 0x0A}) +
                                           JisFromUtf8(U8(u8"二行目")) + Bytes({0x1F, 0x0A}));

    // Without index lines a book has the forward index of each class its keys use.
    const CompiledBook& two = compiled.books[1];
    // The second book has kana and alphabet keys and no notation key, so it gets the types 0x90
    // and 0x92 and nothing for 0x91.
    ASSERT_EQ(two.book.indexes.size(), 2u);
    EXPECT_EQ(two.book.indexes[0].type, 0x90);
    EXPECT_EQ(two.book.indexes[1].type, 0x92);

    qztest::TempDir root;
    WriteDisc(compiled.disc, root.path());
    // The compiled disc is written out to see that names = lower and version-suffix reach the
    // files: names are in lower case, and ;1 is added to files but not to the directory data.
    EXPECT_TRUE(std::filesystem::exists(root.path() / "catalogs;1"));
    EXPECT_TRUE(std::filesystem::exists(root.path() / "KIT" / "data" / "honmon;1"));
    EXPECT_EQ(std::filesystem::file_size(root.path() / "TWO" / "data" / "honmon;1"), two.image.bytes.size());
}

TEST(Source, CompilesConditionIndexesCompoundSearchesAndForeignLayouts) {
    std::string source = U8(u8R"([book]
directory = A
page-fill = 100
index = condition-kana grouped
index = condition-notation fill=50 no-ids
index = forward-notation keys=kana,notation raw-order stored-upper-keys
compound-item = 1 料理名 forward fill=40 backward grouped
compound-item = 1 材料 own grouped
compound-item = 2 空
compound-item = 1 道具

[entry]
head = 鍋
kana = なべ
compound-key = 1 料理名 鍋料理
compound-key = 1 材料 だし

[entry]
head = 土鍋
compound-key = 1 材料 土 鍋
)");
    CompiledSource compiled = CompileSource(source);
    const Book& book = compiled.books[0].book;
    ASSERT_EQ(book.indexes.size(), 3u);
    EXPECT_EQ(book.indexes[0].type, 0x80);
    EXPECT_TRUE(book.indexes[0].grouped);
    // page-fill stands before the index lines and is the fill of those that give none; the line
    // with fill=50 keeps its own.
    EXPECT_EQ(book.indexes[0].fill, 100u);
    EXPECT_EQ(book.indexes[1].type, 0x81);
    EXPECT_EQ(book.indexes[1].fill, 50u);
    EXPECT_TRUE(book.indexes[1].foreign.noIds);
    // An option belongs to the line on which it stands: no-ids of the second index and raw-order
    // of the third must not spread to each other.
    EXPECT_FALSE(book.indexes[1].foreign.rawOrder);
    EXPECT_EQ(book.indexes[2].keyClasses, (std::vector<int>{kKanaClass, kNotationClass}));
    EXPECT_TRUE(book.indexes[2].foreign.rawOrder);
    EXPECT_TRUE(book.indexes[2].foreign.storedUpperKeys);
    EXPECT_FALSE(book.indexes[2].foreign.noIds);

    ASSERT_EQ(book.compounds.size(), 2u);
    const std::vector<CompoundItem>& items = book.compounds[0].items;
    // The items of compound search 1 are 料理名, 材料 and 道具. The last of them comes after the line for
    // search 2 in the source and still joins search 1, as its number says.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, U8(u8"料理名"));
    EXPECT_EQ(items[2].name, U8(u8"道具"));
    ASSERT_EQ(items[0].indexes.size(), 2u);
    EXPECT_EQ(items[0].indexes[0].type, 0x91);
    // On a compound-item line fill and grouped apply to the index word before them: forward has a
    // fill of 40 and is not grouped, while backward is grouped and has the page-fill of 100.
    EXPECT_EQ(items[0].indexes[0].fill, 40u);
    EXPECT_FALSE(items[0].indexes[0].grouped);
    EXPECT_EQ(items[0].indexes[1].type, 0x71);
    EXPECT_EQ(items[0].indexes[1].fill, 100u);
    EXPECT_TRUE(items[0].indexes[1].grouped);
    ASSERT_EQ(items[1].indexes.size(), 1u);
    // The word own stands for the item's index of type A1, apart from forward and backward, which
    // give the notation types 91 and 71.
    EXPECT_EQ(items[1].indexes[0].type, 0xA1);
    EXPECT_TRUE(items[2].indexes.empty());
    ASSERT_EQ(items[1].keys.size(), 2u);
    EXPECT_EQ(items[0].keys[0].entry, 0u);
    EXPECT_EQ(items[0].keys[0].key, U8(u8"鍋料理"));
    EXPECT_EQ(items[1].keys[1].entry, 1u);
    // The key is the rest of the line after the item name, so the space inside it is kept and does
    // not start another key.
    EXPECT_EQ(items[1].keys[1].key, U8(u8"土 鍋"));
    EXPECT_EQ(book.compounds[1].items[0].name, U8(u8"空"));

    const BookImage& image = compiled.books[0].image;
    ASSERT_EQ(image.compounds.size(), 2u);
    EXPECT_EQ(image.compounds[0].items[1][0].type, 0xA1);
    EXPECT_EQ(image.ByteAt(image.compounds[1].startBlock, 1), 1);  // one item
}

TEST(Source, BadSourcesNameTheLineAndTheFault) {
    // A fault of a whole section is reported at the line that opens it, such as a book without a
    // directory or an entry without a head, although it shows only when the section ends. A fault
    // of one attribute has the line of that attribute, and for something given twice this is the
    // second place. Directories on the disc are compared after their path is simplified, so ./A/
    // collides with A, and B/../../X is refused because it leads out of the disc.
    struct Case {
        const char8_t* source;
        int line;
        const char* message;
    } cases[] = {
        {u8"", 0, "no [book]"},  // line 0: the source as a whole
        {u8"\uFEFF", 0, "no [book]"},
        {u8"# a comment\n[disc]\nlayout = catalog\n", 0, "no [book]"},
        {u8"\uFEFF[chapter]\n", 1, "unknown section [chapter] ("},
        {u8"[book]\ndirectory = A\ntitle = \x91\xE4\x8F\x8A\n", 3, "the source is not UTF-8"},  // Shift-JIS
        {u8"# \x82\xA0\n[book]\ndirectory = A\n", 1, "the source is not UTF-8"},
        {u8"[book]\ndirectory = A\n[entry]\nhead = \xED\xA0\x80\n", 4, "the source is not UTF-8"},  // a surrogate
        {u8"[book]\ndirectory = A\n[entry]\nhead = \xE3\x81", 4, "the source is not UTF-8"},  // cut short
        {u8"[entry]\n", 1, "before any [book]"},
        {u8"[chapter]\n", 1, "unknown section"},
        {u8"title = x\n", 1, "outside any section"},
        {u8"[disc]\nlayout = cdrom\n", 2, "catalog or catalogs"},
        {u8"[book]\ndirectory = A\n[disc]\n", 3, "before the first [book]"},
        {u8"[book]\ntitle = x\n", 1, "without a directory"},
        {u8"[book]\ndirectory = TOOLONGNAME\n", 2, "at most 8"},
        {u8"[book]\ndirectory = A\nnumber = 300\n", 3, "-128 to 127"},
        {u8"[book]\ndirectory = A\npage-fill = 3000\n", 3, "1 to 2044"},
        {u8"[book]\ndirectory = A\nindex = forward-kanji\n", 3, "unknown index"},
        {u8"[book]\ndirectory = A\nindex = forward-kana sorted\n", 3, "unknown index option"},
        {u8"[book]\ndirectory = A\nindex = forward-kana\nindex = forward-kana\n", 4, "twice"},
        {u8"[book]\ndirectory = A\ncolour = red\n", 3, "unknown book attribute"},
        {u8"[book]\ndirectory = A\n> text\n", 3, "outside an [entry]"},
        {u8"[book]\ndirectory = A\n[entry]\nkana = はし\n[entry]\nhead = x\n", 3, "without a head"},
        {u8"[book]\ndirectory = A\n[entry]\n[book]\ndirectory = B\n", 3, "without a head"},
        {u8"[book]\ndirectory = A\n[entry]\nkana = か\n", 3, "without a head"},
        {u8"[book]\ndirectory = A\n[entry]\nhead = x\nkana = 😀\n", 5, "cannot be stored"},
        {u8"[book]\ndirectory = A\n[entry]\nhead = x\nkana =\n", 5, "has no value"},
        {u8"[book]\ndirectory = A\n[entry]\nhead = x\n> {b}強調\n", 5, "{b} is not closed"},
        {u8"[book]\ndirectory = A\n[entry]\nhead = {tab x}\n", 4, "indent"},
        {u8"[book]\ndirectory = A\n[entry]\nhead = x\njust words\n", 5, "expected 'name = value'"},
        {u8"[book]\ntitle = とても長い題名でカタログに入りきらない\ndirectory = A\n", 2, "longer than the catalog"},
        {u8"[book]\ndirectory = A\nindex = condition-kanji\n", 3, "unknown index"},
        {u8"[book]\ndirectory = A\nindex = condition-kana\nindex = condition-kana grouped\n", 4, "twice"},
        {u8"[book]\ndirectory = A\nindex = forward-notation keys=kana,kanji\n", 3, "keys= takes"},
        {u8"[book]\ndirectory = A\ncompound-item = 0 料理名\n", 3, "numbered from 1"},
        {u8"[book]\ndirectory = A\ncompound-item = 2 料理名\n", 3, "numbered from 1"},
        {u8"[book]\ndirectory = A\ncompound-item = 1\n", 3, "an item name"},
        {u8"[book]\ndirectory = A\ncompound-item = 1 あいうえおかきくけこさしすせそた\n", 3, "cannot be stored"},
        {u8"[book]\ndirectory = A\ncompound-item = 1 料理名 grouped forward\n", 3, "no index of a compound item"},
        {u8"[book]\ndirectory = A\ncompound-item = 1 料理名 forward keys=kana\n", 3, "no index of a compound item"},
        {u8"[book]\ndirectory = A\ncompound-item = 1 料理名 condition\n", 3, "no index of a compound item"},
        {u8"[book]\ndirectory = A\ncompound-item = 1 料理名 own fill=0\n", 3, "1 to 2044"},
        {u8"[book]\ndirectory = A\ncompound-item = 1 料理名 own own\n", 3, "given twice"},
        {u8"[book]\ndirectory = A\ncompound-item = 1 料理名\ncompound-item = 1 料理名\n", 4, "given twice"},
        {u8"[book]\ndirectory = A\n[entry]\nhead = x\ncompound-key = 1 料理名 鍋\n", 5, "before any compound-item"},
        {u8"[book]\ndirectory = A\ncompound-item = 1 料理名\n[entry]\nhead = x\ncompound-key = 2 料理名 鍋\n", 6,
         "numbered from 1"},
        {u8"[book]\ndirectory = A\ncompound-item = 1 料理名\n[entry]\nhead = x\ncompound-key = 1 材料 鍋\n", 6,
         "one of its item names"},
        {u8"[book]\ndirectory = A\ncompound-item = 1 料理名\n[entry]\nhead = x\ncompound-key = 1 料理名\n", 6,
         "has no key"},
        {u8"[book]\ndirectory = A\ncompound-item = 1 料理名\n[entry]\nhead = x\ncompound-key = 1 料理名 😀\n", 6,
         "cannot be stored"},
        {u8"[book]\ndirectory = A\ndirectory-on-disc = ../X\n", 3, "a name inside the disc directory"},
        {u8"[book]\ndirectory = A\ndirectory-on-disc = /tmp/X\n", 3, "a name inside the disc directory"},
        {u8"[book]\ndirectory = A\ndirectory-on-disc = B/../../X\n", 3, "a name inside the disc directory"},
        {u8"[book]\ndirectory = A\n[book]\ndirectory = B\n[book]\ndirectory = A\n", 6,
         "the book of line 1 has the directory A too"},
        {u8"[book]\ndirectory = A\n[book]\ndirectory = B\ndirectory-on-disc = ./A/\n", 5,
         "the book of line 1 is written into the directory A too"},
        {u8"[book]\ndirectory = A\ndirectory-on-disc = C\n[book]\ndirectory-on-disc = C\ndirectory = B\n", 5,
         "the book of line 1 is written into the directory C too"},
        {u8"[book]\ntitle = x\ndirectory = A\ntitle = y\n", 4, "'title' is given twice in one section, first on line 2"},
        {u8"[book]\ndirectory = A\n[entry]\nhead = x\nkana = か\nhead = y\n", 6, "'head' is given twice"},
        {u8"[disc]\nlayout = catalogs\nlayout = catalog\n[book]\ndirectory = A\n", 3, "'layout' is given twice"},
    };
    for (const Case& c : cases) {
        std::string source = U8(c.source);
        try {
            // When the source is accepted, control goes on to the next line and the test notes a
            // failure, so a case cannot pass without an exception.
            CompileSource(source);
            ADD_FAILURE() << "accepted: " << source;
        } catch (const SourceError& error) {
            EXPECT_EQ(error.line, c.line) << source;
            // A part of the message is enough, so the wording around it may change; the line
            // number has to match exactly.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << source << "\n" << error.what();
        }
    }
}

// A disc of `count` books, B1 on, in `layout`; the [book] of book n is line 2n + 1.
std::string Shelf(const char* layout, size_t count) {
    std::string source = std::string("[disc]\nlayout = ") + layout + "\n";
    for (size_t n = 1; n <= count; ++n) {
        source += "[book]\ndirectory = B" + std::to_string(n) + "\n";
    }
    return source;
}

// The catalog counts its books in 16 bits, and the catalog layout numbers them in a signed byte:
// books by place up to 127, any number of them given their own numbers.
TEST(Source, BooksTheCatalogCannotNumberAreRefused) {
    // The number = -1 is added to the end of the source and so belongs to book 128, which then no
    // longer needs its place as number and is accepted. The catalogs layout has no such number and
    // takes 128 books, but 65536 is one more than 16 bits can count.
    struct Case {
        std::string source;
        int line;  // where it is refused; 0: compiled
    } cases[] = {
        {Shelf("catalog", 127), 0},
        {Shelf("catalog", 128), 257},
        {Shelf("catalog", 128) + "number = -1\n", 0},
        {Shelf("catalogs", 128), 0},
        {Shelf("catalogs", 65536), 131073},
    };
    for (const Case& c : cases) {
        try {
            CompiledSource compiled = CompileSource(c.source);
            EXPECT_EQ(c.line, 0) << "accepted, book count " << compiled.disc.books.size();
        } catch (const SourceError& error) {
            EXPECT_EQ(error.line, c.line) << error.what();
        }
    }
}

// A title fills the catalog entry's field at most, 15 characters in the catalog layout and 40 in
// the catalogs layout, ASCII counted widened; a longer one is refused at its own line.
TEST(Source, TitlesLongerThanTheCatalogHoldsAreRefusedAtTheirLine) {
    // A widened letter takes two bytes, so 15 characters are 30 bytes and 40 are 80. The cases
    // stand at the limit and one character above it.
    struct Case {
        const char* layout;
        size_t characters;
        int line;  // where it is refused; 0: compiled
    } cases[] = {
        {"catalog", 15, 0},
        {"catalog", 16, 4},
        {"catalogs", 40, 0},
        {"catalogs", 41, 4},
    };
    for (const Case& c : cases) {
        std::string source = std::string("[disc]\nlayout = ") + c.layout + "\n[book]\ntitle = " +
                             std::string(c.characters, 'a') + "\ndirectory = A\n[entry]\nhead = x\n";
        try {
            CompileSource(source);
            EXPECT_EQ(c.line, 0) << c.layout << " " << c.characters;
        } catch (const SourceError& error) {
            EXPECT_EQ(error.line, c.line) << c.layout << " " << c.characters << ": " << error.what();
        }
    }
}

// An editor's byte-order mark before the text is no part of the source.
TEST(Source, AByteOrderMarkBeforeTheSourceIsSkipped) {
    // The sample is used as a source that is known to be long and varied; QZ_SOURCE_DIR comes from
    // the build and makes the test independent of the working directory.
    std::string sample = FileBytes(std::filesystem::path(QZ_SOURCE_DIR) / "samples" / "kitchen.src");
    CompiledSource plain = CompileSource(sample);
    CompiledSource marked = CompileSource("\xEF\xBB\xBF" + sample);
    EXPECT_EQ(CatalogBytes(marked.disc), CatalogBytes(plain.disc));
    // The loop below indexes both lists with one counter, so the test has to stop here if their
    // lengths differ.
    ASSERT_EQ(marked.disc.books.size(), plain.disc.books.size());
    for (size_t n = 0; n < plain.disc.books.size(); ++n) {
        EXPECT_EQ(marked.disc.books[n].bookFile, plain.disc.books[n].bookFile) << "book " << n + 1;
    }
}

// A [gaiji] section of a source: its width, its code and the rows of `glyph`.
std::string GaijiSection(const std::string& width, const std::string& code, const Glyph& glyph) {
    // Three lines come before the rows, so a section with 16 rows has 19 lines, and row k is on
    // line k + 2 after the one that opens the section. The tests of bad gaiji count on this.
    std::string section = "[gaiji]\nwidth = " + width + "\ncode = " + code + "\n";
    for (const std::string& row : glyph) {
        section += "> " + row + "\n";
    }
    return section;
}

TEST(Source, CompilesGaijiIntoTheFontsThatTheLayoutPlaces) {
    // Both fonts have the codes A17E and A221, which follow each other over the end of a row. The
    // sections of the two widths alternate and an entry stands between them, and the entry already
    // uses A221 before it is drawn.
    std::vector<Glyph> full = DistinctGlyphs(2), half = DistinctGlyphs(2, 8);
    // Each width's codes follow each other, over the end of a row, whatever lies between them.
    std::string gaiji = GaijiSection("full", "A17E", full[0]) + GaijiSection("half", "A17E", half[0]) +
                        "[entry]\nhead = " + U8(u8"ほっけ{gaiji A17E}") + "\n> {half}{gaiji A221}{/half}\n" +
                        GaijiSection("full", "A221", full[1]) + GaijiSection("half", "A221", half[1]);
    std::string fullBytes = FontBytes({.firstCode = 0xA17E, .glyphs = full});
    std::string halfBytes = FontBytes({.width = 8, .firstCode = 0xA17E, .glyphs = half});
    struct Case {
        const char* layout;
        bool inBookFile;
    } cases[] = {{"catalog", true}, {"catalogs", false}};
    for (const Case& c : cases) {
        // The two cases differ in the layout line alone, so the same gaiji go into the book file
        // in one and into files of their own in the other.
        std::string source =
            "[disc]\nlayout = " + std::string(c.layout) + "\nnames = lower\n[book]\ndirectory = KIT\n" + gaiji;
        CompiledSource compiled = CompileSource(source);
        const CompiledBook& kit = compiled.books[0];
        // The compiled fonts are kept with the book in both layouts; where they are written is
        // decided later.
        ASSERT_TRUE(kit.fonts.fullWidth && kit.fonts.halfWidth) << c.layout;
        EXPECT_EQ(kit.fonts.fullWidth->width, kFullWidthDots);
        EXPECT_EQ(kit.fonts.fullWidth->firstCode, 0xA17E);
        EXPECT_EQ(kit.fonts.fullWidth->glyphs, full);
        EXPECT_EQ(kit.fonts.halfWidth->width, kHalfWidthDots);
        EXPECT_EQ(kit.fonts.halfWidth->glyphs, half);

        qztest::TempDir root;
        WriteDisc(compiled.disc, root.path());
        const BookImage& image = kit.image;
        // In the catalog layout the fonts are areas of the book file and no gaiji directory
        // appears; in the catalogs layout it is the other way round. Both sides are checked, so
        // fonts written twice would be noticed.
        EXPECT_EQ(image.fullWidthFont.has_value(), c.inBookFile) << c.layout;
        EXPECT_EQ(image.halfWidthFont.has_value(), c.inBookFile) << c.layout;
        EXPECT_EQ(std::filesystem::exists(root.path() / "KIT" / "gaiji"), !c.inBookFile) << c.layout;
        if (c.inBookFile) {
            // The comparison starts at the font's first block and has the length of the expected
            // bytes, which include the header block, so the codes and the number of glyphs are
            // covered as well.
            size_t fullAt = FileOffset(image.fullWidthFont->startBlock, 0);
            size_t halfAt = FileOffset(image.halfWidthFont->startBlock, 0);
            EXPECT_EQ(image.bytes.substr(fullAt, fullBytes.size()), fullBytes);
            EXPECT_EQ(image.bytes.substr(halfAt, halfBytes.size()), halfBytes);
        } else {
            EXPECT_EQ(FileBytes(root.path() / "KIT" / "gaiji" / "ga16full"), fullBytes);
            EXPECT_EQ(FileBytes(root.path() / "KIT" / "gaiji" / "ga16half"), halfBytes);
        }
    }
}

TEST(Source, BadGaijiNameTheLineAndTheFault) {
    const std::string book = "[book]\ndirectory = A\n";  // lines 1-2
    Glyph full = DistinctGlyphs(1)[0], half = DistinctGlyphs(1, 8)[0];
    std::string first = GaijiSection("full", "A121", full);  // lines 3-21
    std::vector<Glyph> bad(4, full);
    bad[0][2][3] = 'o';         // row 3, line 8
    bad[1][4].pop_back();       // row 5, line 10
    bad[2].pop_back();          // 15 rows
    bad[3].push_back(full[0]);  // 17
    // A row of the wrong length or with a strange character is reported at its own line, a wrong
    // number of rows at the line of the section, because it is known only at the section's end.
    // After A121 the next code must be A122, and after A17E it is A221; the two widths count
    // separately. An entry between two sections moves the lines by two but does not start the
    // codes afresh.
    struct Case {
        std::string source;
        int line;
        const char* message;
    } cases[] = {
        {"[gaiji]\n", 1, "[gaiji] before any [book]"},
        {book + "[gaiji]\nwidth = double\n", 4, "half (8 dots) or full (16 dots)"},
        {book + "[gaiji]\ncolour = red\n", 4, "unknown gaiji attribute"},
        {book + "[gaiji]\ncode = A1\n", 4, "four hexadecimal digits"},
        {book + "[gaiji]\ncode = B021\n", 4, "A021 to AF7E"},
        {book + "[gaiji]\ncode = A17F\n", 4, "A021 to AF7E"},
        {book + "[gaiji]\ncode = A120\n", 4, "A021 to AF7E"},
        {book + "[gaiji]\ncode = A121\n> ........\n", 3, "without a width"},
        {book + "[gaiji]\nwidth = full\n[entry]\nhead = x\n", 3, "without a code"},
        {book + "[gaiji]\nwidth = full\ncode = A121\nwidth = half\n", 6, "'width' is given twice"},
        {book + GaijiSection("full", "A121", bad[0]), 8, "16 dots, '#' inked and '.' blank, not '...o"},
        {book + GaijiSection("full", "A121", bad[1]), 10, "16 dots"},
        {book + GaijiSection("half", "A121", full), 6, "a row of the half-width gaiji A121 is 8 dots"},
        {book + GaijiSection("full", "A121", bad[2]), 3, "has 15 rows instead of 16"},
        {book + GaijiSection("full", "A121", bad[3]) + "[book]\ndirectory = B\n", 3, "has 17 rows instead of 16"},
        {book + first + GaijiSection("full", "A123", full), 24,
         "full-width gaiji A123 does not follow A121, the full-width gaiji before it"},
        {book + first + GaijiSection("full", "A121", full), 24, "so this one is A122"},
        {book + GaijiSection("full", "A17E", full) + GaijiSection("full", "A222", full), 24, "so this one is A221"},
        {book + GaijiSection("half", "A122", half) + GaijiSection("half", "A121", half), 24,
         "half-width gaiji A121 does not follow A122"},
        {book + first + "[entry]\nhead = x\n" + GaijiSection("full", "A123", full), 26, "does not follow A121"},
    };
    for (const Case& c : cases) {
        try {
            CompileSource(c.source);
            ADD_FAILURE() << "accepted: " << c.source;
        } catch (const SourceError& error) {
            EXPECT_EQ(error.line, c.line) << c.source;
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.source << "\n" << error.what();
        }
    }
}

// --- the sample book ----------------------------------------------------------------------

// The gaiji of a text stream: "h" in a half-width run or "z", and the code's four digits.
std::set<std::string> GaijiOfStream(const std::string& stream) {
    std::set<std::string> found;
    // The same code can mean a glyph in either font, so the scan has to remember which width is in
    // force; it starts with full width.
    bool halfWidth = false;
    // Text codes and escapes both have two bytes, so the scan goes by pairs. The condition on at +
    // 1 keeps an odd byte at the end from being read as half of a pair.
    for (size_t at = 0; at + 1 < stream.size(); at += 2) {
        unsigned first = static_cast<unsigned char>(stream[at]);
        unsigned second = static_cast<unsigned char>(stream[at + 1]);
        if (first == kEscapeByte) {
            // A start code switches to half width and an end code back; other escapes leave the
            // width as it was. The stream 1F 04 A1 21 1F 05 A2 21 therefore gives hA121 and zA221.
            halfWidth = second == kHalfWidthStart || (halfWidth && second != kHalfWidthEnd);
            // Tab and key start have parameter bytes after them, which are skipped so that they
            // are not taken for characters or escapes. For other escapes nothing is added.
            at += second == kTab || second == kKeyStart ? kEscapeParameterSize : 0;
        } else if (IsGaijiFirstByte(first)) {
            // One letter, four hexadecimal digits and the closing NUL fill the six bytes exactly.
            char code[6];
            std::snprintf(code, sizeof code, "%c%02X%02X", halfWidth ? 'h' : 'z', first, second);
            found.insert(code);
        }
    }
    return found;
}

void AddFontCodes(std::set<std::string>& codes, const std::optional<GaijiFont>& font, char width) {
    // A book may lack the font of one width; the test of `font` in the condition then ends the
    // loop before it starts. The codes are written in the same form as those of GaijiOfStream, so
    // the sets can be compared.
    for (size_t n = 0; font && n < font->glyphs.size(); ++n) {
        char code[6];
        std::snprintf(code, sizeof code, "%c%04X", width, NthGaijiCode(font->firstCode, n));
        codes.insert(code);
    }
}

// Whether a map line's code points are "-" or uXXXX (or uXXXXX) joined by ",".
bool IsCodePointList(const std::string& list) {
    // The dash is a whole entry by itself and cannot be mixed with code points in a list.
    if (list == "-") {
        return true;
    }
    std::istringstream in(list);
    size_t count = 0;
    for (std::string point; std::getline(in, point, ','); ++count) {
        // For an empty point std::min keeps the start of the range from passing its end; such a
        // point is refused by the length check that follows. A point is u and four or five digits,
        // so its length is 5 or 6.
        bool hex = std::all_of(point.begin() + std::min<size_t>(1, point.size()), point.end(),
                               [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
        if (point.size() < 5 || point.size() > 6 || point[0] != 'u' || !hex) {
            return false;
        }
    }
    // getline gives no empty field after a final comma, so that comma is looked for here. An empty
    // list has a count of 0, and the test stops before back() is called on an empty string.
    return count > 0 && list.back() != ',';
}

// Every gaiji that the sample's texts use is drawn in the font of its width, and kitchen.map
// gives every drawn gaiji one well-formed line.
TEST(SampleBook, EveryGaijiItUsesIsDrawnAndMapped) {
    const std::filesystem::path samples = std::filesystem::path(QZ_SOURCE_DIR) / "samples";
    CompiledSource compiled = CompileSource(FileBytes(samples / "kitchen.src"));
    const CompiledBook& kitchen = compiled.books[0];
    std::set<std::string> used = GaijiOfStream(kitchen.book.body.Bytes());
    // Headings can use gaiji that no body text has, so their stream is scanned as well and its
    // codes are added to the same set.
    used.merge(GaijiOfStream(kitchen.book.headings.Bytes()));
    std::set<std::string> drawn;
    AddFontCodes(drawn, kitchen.fonts.halfWidth, 'h');
    AddFontCodes(drawn, kitchen.fonts.fullWidth, 'z');
    // If the scan found nothing, the loop after it would pass without checking a single code.
    EXPECT_FALSE(used.empty());
    for (const std::string& code : used) {
        // This direction is enough here: a glyph may be drawn without being used, but a used one
        // needs a drawing in the font of its width.
        EXPECT_TRUE(drawn.count(code)) << code << " is used but not drawn";
    }

    std::istringstream map(FileBytes(samples / "kitchen.map"));
    std::set<std::string> mapped;
    for (std::string line; std::getline(map, line);) {
        // Empty lines and lines that begin with # carry no mapping and are passed over before the
        // fields are counted.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '\t');) {
            fields.push_back(field);
        }
        // The test stops at a line with fewer than two fields, because fields[0] and fields[1] are
        // read next. A third field is allowed and its content is not checked.
        ASSERT_GE(fields.size(), 2u) << line;
        EXPECT_LE(fields.size(), 3u) << line;
        EXPECT_TRUE(IsCodePointList(fields[1])) << line;
        // insert reports false in its second member when the code is already there, which is how a
        // repeated line is found; the set alone would hide it.
        EXPECT_TRUE(mapped.insert(fields[0]).second) << fields[0] << " is mapped twice";
    }
    // The two sets must be equal, so a drawn gaiji without a line fails as well as a line for a
    // gaiji that is not drawn.
    EXPECT_EQ(mapped, drawn);
}

}  // namespace
}  // namespace mkbook
