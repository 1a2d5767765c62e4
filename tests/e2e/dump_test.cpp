// The viewer's looks at the book file without an index, end to end: -hd (pages in hexadecimal
// beside their text), -sd (pages as a text stream) and -cr (the copyright text).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "book.h"
#include "fixtures.h"

namespace qztest {
namespace {

constexpr char kColumnHeader[] = "Offs -0--1--2--3--4--5--6--7--8--9--A--B--C--D--E--F 0123456789ABCDEF";

// A disc whose book has one area of raw bytes (type `type`), cut after the area's bytes when
// `cut` is set; `page` is the area's first block.
struct AreaDisc {
    std::unique_ptr<DiscDir> disc;
    uint32_t page = 0;
    uint32_t pages = 0;  // of the book file
};

AreaDisc MakeAreaDisc(const std::string& bytes, uint8_t type = 0x05, bool cut = false) {
    mkbook::Book book;
    mkbook::AddArea(book, type, bytes);
    mkbook::BookImage image = mkbook::BuildBook(book);
    AreaDisc area;
    area.page = image.areas[2].startBlock;
    if (cut) {
        image.Truncate(mkbook::FileOffset(area.page, 0) + bytes.size());
    }
    area.pages = static_cast<uint32_t>((image.bytes.size() + kBlockSize - 1) / kBlockSize);
    area.disc = std::make_unique<DiscDir>(OneBookDisc(image.bytes));
    return area;
}

RunResult RunOn(const AreaDisc& area, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-d", area.disc->path()});
    return RunQz(kDosV, arguments);
}

std::string Hex(unsigned long number) { return Format("%lX", number); }

// The hexadecimal columns of a dump line: the offset and each byte, followed by blanks.
std::string HexColumns(size_t offset, const std::string& bytes) {
    std::string columns = Format("%04lX ", offset);
    for (unsigned char byte : bytes) {
        columns += Format("%02lX ", byte);
    }
    return columns + std::string(3 * (16 - bytes.size()), ' ');
}

// The dump of a page: an empty line, the page line, a column header before every 16th line and
// 128 lines with the offsets 0000 to 07F0.
TEST(HexDumpTest, APageIsTheHeaderLinesAndItsHundredAndTwentyEightLines) {
    AreaDisc area = MakeAreaDisc(std::string(kBlockSize, '\x01'));
    for (const Build& build : kBuilds) {
        RunResult result = RunQz(build, {"-d", area.disc->path(), "-hd", Hex(area.page)});
        EXPECT_EQ(result.status, 0);
        std::vector<std::string> lines = Lines(result.out);
        ASSERT_EQ(lines.size(), 2u + 8 + 128) << build.program;
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], Format("Page = %08lX", area.page));
        for (size_t line = 0, at = 2; line < 128; ++line, ++at) {
            if (line % 16 == 0) {
                EXPECT_EQ(lines[at++], kColumnHeader);
            }
            EXPECT_EQ(lines[at], HexColumns(line * 16, std::string(16, '\x01')) + std::string(16, '.'));
        }
    }
}

// The text column: JIS pairs (none across two lines), "::" for a gaiji code with the byte after
// it, printable ASCII, "." for the rest; in QZG mode no pairs.
TEST(HexDumpTest, TheTextColumnReadsPairsGaijiAndSingleBytes) {
    struct Case {
        size_t offset;
        std::string bytes;
        std::string text;
        std::string qzgText;
    };
    const std::string ones(16, '\x01');
    const Case cases[] = {
        {0x120, std::string("\x24\x22\x1F\x0A", 4) + std::string(12, '\0'), "あ" + std::string(14, '.'),
         "$\"" + std::string(14, '.')},
        // two blanks are a JIS pair too
        {0x000, "  " + ones.substr(2), "\xC0\x9E" + std::string(14, '.'), "  " + std::string(14, '.')},
        // a gaiji code takes the byte after it, whatever it is; at the last place it stands alone
        {0x010, "\xA1\x21\xA1" + ones.substr(4) + "\xA1", "::::" + std::string(12, '.'), "::::" + std::string(12, '.')},
        {0x020, "\x01\x7E\x01\x7F\x01\x80\x01\xFF" + ones.substr(8), ".~" + std::string(14, '.'), ".~" + std::string(14, '.')},
        // the halves of a pair on two lines
        {0x030, ones.substr(1) + "\x24", std::string(15, '.') + "$", std::string(15, '.') + "$"},
        {0x040, "\x22" + ones.substr(1), "\"" + std::string(15, '.'), "\"" + std::string(15, '.')},
    };
    std::string page(kBlockSize, '\x01');
    for (const Case& c : cases) {
        page.replace(c.offset, 16, c.bytes);
    }
    AreaDisc area = MakeAreaDisc(page);
    std::vector<std::string> plain = Lines(RunOn(area, {"-hd", Hex(area.page)}).out);
    std::vector<std::string> qzg = Lines(RunOn(area, {"-qzg", "-hd", Hex(area.page)}).out);
    ASSERT_EQ(plain.size(), 138u);
    ASSERT_EQ(qzg.size(), 138u);
    for (const Case& c : cases) {
        size_t line = c.offset / 16;
        size_t at = 2 + line + line / 16 + 1;  // past the page line, the empty one and the headers
        EXPECT_EQ(plain[at], HexColumns(c.offset, c.bytes) + c.text) << Hex(c.offset);
        EXPECT_EQ(qzg[at], HexColumns(c.offset, c.bytes) + c.qzgText) << Hex(c.offset);
    }
}

TEST(HexDumpTest, PagesRunFromTheStartPageForTheLengthUpToTheEndOfTheFile) {
    const std::string ones(32, '\x01');
    const std::string bytes = ones + "\x24\x22\x24\x24\x24";  // the file ends 5 bytes into a line
    AreaDisc area = MakeAreaDisc(bytes, 0x05, true);
    auto pagesIn = [](const RunResult& result) { return LinesStartingWith(result.out, "Page = "); };
    std::string allPages;
    for (uint32_t page = 1; page <= area.pages; ++page) {
        allPages += Format("Page = %08lX\n", page);
    }
    RunResult all = RunOn(area, {"-hd", "1", "FFFFFFFF"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(pagesIn(all), allPages);
    EXPECT_EQ(pagesIn(RunOn(area, {"-hd", "1"})), "Page = 00000001\n");
    EXPECT_EQ(pagesIn(RunOn(area, {"-hd", "1", "2"})), "Page = 00000001\nPage = 00000002\n");

    // The page where the file ends stops with its last byte: blank cells for the bytes it lacks,
    // a text column of the bytes it has. No page begins after it.
    struct Case {
        std::vector<std::string> options;
        std::string lastText;
    };
    const Case cases[] = {{{}, "あい$"}, {{"-qzg"}, "$\"$$$"}};
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-hd", Hex(area.page), "5"});
        RunResult tail = RunOn(area, arguments);
        EXPECT_EQ(tail.status, 0);
        EXPECT_EQ(tail.out, Format("\nPage = %08lX\n", area.page) + kColumnHeader + "\n" +
                                HexColumns(0x00, ones.substr(16)) + std::string(16, '.') + "\n" +
                                HexColumns(0x10, ones.substr(16)) + std::string(16, '.') + "\n" +
                                HexColumns(0x20, bytes.substr(32)) + c.lastText + "\n");
    }
    EXPECT_EQ(RunOn(area, {"-hd", Hex(area.page + 1), "3"}).out, "");
}

TEST(HexDumpTest, NothingForALengthOfZeroAndAnErrorForPageZero) {
    AreaDisc area = MakeAreaDisc("x");
    RunResult none = RunOn(area, {"-hd", "10", "0"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
    for (const char* dump : {"-hd", "-sd"}) {
        RunResult zero = RunOn(area, {dump, "0"});
        EXPECT_EQ(zero.status, 2) << dump;
        EXPECT_EQ(zero.out, "") << dump;
        EXPECT_EQ(zero.err, UsageText(kDosV, "ダンプ開始ページは1以上を指定してください．\n")) << dump;
    }
}

// A dump ends the book's run: a keyword before it is searched but no result is written, and a
// keyword after it is not searched (a word right after the page is its length).
TEST(HexDumpTest, ADumpEndsTheBooksRun) {
    mkbook::Book book;
    mkbook::AddEntry(book, U8(u8"はし"), {U8(u8"箸")}, {.kana = {U8(u8"はし")}});
    book.indexes = {{.type = 0x90}};
    DiscDir disc(OneBookDisc(mkbook::BuildBook(book).bytes));
    RunResult dump = RunQz(kDosV, {"-d", disc.path(), "-hd", "1"});
    for (const std::vector<std::string>& words : {std::vector<std::string>{"はし", "-hd", "1"}, {"-hd", "1", "1", "はし"}}) {
        std::vector<std::string> arguments = {"-d", disc.path()};
        arguments.insert(arguments.end(), words.begin(), words.end());
        RunResult result = RunQz(kDosV, arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, dump.out);
    }
}

// The string dump: JIS characters, gaiji in the width context the half-width escapes set (half
// width to begin with), line ends and tabs as control characters, no parameter bytes taken,
// other escapes to the trace, other units bracketed; it stops at the end of the file.
TEST(StrDumpTest, ThePagesAreReadAsARawTextStream) {
    const std::string stream = std::string("\x24\x22\x24\x24\x1F\x0A", 6) + "\xA1\x21\x1F\x05\xA1\x21\x1F\x04\xA1\x22" +
                               std::string("\x1F\x09\x00\x01\x1F\x02\x05\x06\x24\x26", 10);
    AreaDisc area = MakeAreaDisc(stream, 0x05, true);
    RunResult result = RunOn(area, {"-ug", "-sd", Hex(area.page), "5"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "あい\n[hA121][zA121][hA122]\t[00][01][05][06]う");
    RunResult traced = RunOn(area, {"-v", "-ug", "-sd", Hex(area.page)});
    EXPECT_NE(traced.out.find("\t[00][01][Ctrl:02][05][06]う"), std::string::npos) << traced.out;

    // QZG mode: bytes, a gaiji takes the next byte, an unknown escape code the byte after it
    const std::string bytes = std::string("AB\x1F\x0A\xA1\x21\x1F\x05\xA1\x21\x1F\x77\x33\x01" "C", 15);
    AreaDisc qzgArea = MakeAreaDisc(bytes, 0x05, true);
    EXPECT_EQ(RunOn(qzgArea, {"-qzg", "-ug", "-sd", Hex(qzgArea.page)}).out, "AB\n[hA121][zA121]C");
    RunResult qzgTraced = RunOn(qzgArea, {"-v", "-qzg", "-ug", "-sd", Hex(qzgArea.page)});
    EXPECT_NE(qzgTraced.out.find("[zA121][Ctrl:33]C"), std::string::npos) << qzgTraced.out;
}

// The length bounds the area in bytes (units in QZG mode).
TEST(StrDumpTest, TheLengthBoundsTheArea) {
    std::string twoPages(2 * kBlockSize, '\0');
    for (size_t at = 0; at < twoPages.size(); at += 2) {
        twoPages.replace(at, 2, "\x24\x22");
    }
    AreaDisc area = MakeAreaDisc(twoPages);
    std::string onePage;
    for (size_t n = 0; n < kBlockSize / 2; ++n) {
        onePage += "あ";
    }
    EXPECT_EQ(RunOn(area, {"-sd", Hex(area.page)}).out, onePage);
    EXPECT_EQ(RunOn(area, {"-sd", Hex(area.page), "2"}).out, onePage + onePage);
    EXPECT_EQ(RunOn(area, {"-qzg", "-sd", Hex(area.page)}).out.size(), kBlockSize);
}

// Real books begin their copyright text with a tab to indent 0 (or a key start), whose two
// parameter bytes are passed over; the text ends at a unit of first byte 0 or a second byte not
// 0, and other units are bracketed.
TEST(CopyrightTest, TheCopyrightTextIsShownWhole) {
    struct Case {
        const char* name;
        std::string area;
        std::string shown;
    };
    const std::string text = std::string("\x1F\x09\x00\x01\x24\x22\x24\x24\x1F\x0A\x1F\x41\x00\x00\x24\x26", 16);
    const Case cases[] = {
        {"zero bytes after the text", text + std::string("\x05\x00\x00\x00\x24\x28", 6), "\tあい\nう[05][00]"},
        {"a unit with a second byte", text + "\x05\x01\x24\x28", "\tあい\nう"},
        {"a unit of first byte 0", text + std::string("\x00\x01\x24\x28", 4), "\tあい\nう"},
    };
    for (const Case& c : cases) {
        AreaDisc area = MakeAreaDisc(c.area, kCopyrightType);
        RunResult result = RunOn(area, {"-cr"});
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_EQ(result.out, c.shown) << c.name;
    }
    // QZG mode: bytes; the tab takes no parameter bytes there; a 0 byte ends the text
    AreaDisc qzg = MakeAreaDisc(std::string("AB\x1F\x09\x05\x1F\x77" "C\x00" "D", 10), kCopyrightType);
    EXPECT_EQ(RunOn(qzg, {"-qzg", "-cr"}).out, "AB\t[05]C");
    EXPECT_NE(RunOn(qzg, {"-v", "-qzg", "-cr"}).out.find("[05][Ctrl:77]C"), std::string::npos);
}

TEST(CopyrightTest, ABookWithoutACopyrightTextSaysSo) {
    AreaDisc area = MakeAreaDisc("\x24\x22");
    RunResult result = RunOn(area, {"-cr"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "qz: (文献=小辞典) このＱＺ盤には著作権データが存在しません．\n");
}

}  // namespace
}  // namespace qztest
