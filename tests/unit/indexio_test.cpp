// The index page reader and the descent through the upper levels: where a page is read from,
// what its header gives, the bounds of the cursor (the program stops rather than read outside
// the page's 2044 bytes of entries), and where IndexPre goes from a page whose entries all sort
// before the key. A stop says its message and status to the caller; nothing of it reaches
// standard error from here.
#include "search/indexio.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "booktext.h"
#include "capture.h"
#include "cli/stopreport.h"
#include "engine/extern.h"
#include "engine/print.h"
#include "platform/discfile.h"
#include "search/indexpre.h"

namespace {

using booktext::Bytes;
using booktext::Jis;

// How a call ended: the status it stopped with (-1: it returned), the stop's kind and message,
// and what reached standard error meanwhile.
struct Outcome {
    int status = -1;
    Stop::Kind kind = Stop::Kind::kQuiet;
    std::string message;
    std::string err;
};

Outcome RunCatchingStop(const std::function<void()>& body) {
    Outcome outcome;
    outcome.err = CaptureConsole(kStderr, [&] {
        try {
            body();
        } catch (const Stop& stop) {
            outcome.status = stop.status;
            outcome.kind = stop.kind;
            outcome.message = stop.message;
        }
    });
    return outcome;
}

// A stop of the run with `message` and status 2, which the program entry writes.
void ExpectFailure(const Outcome& outcome, const std::string& message) {
    EXPECT_EQ(outcome.status, kExitFailure);
    EXPECT_EQ(outcome.kind, Stop::Kind::kMessage);
    EXPECT_EQ(outcome.message, message);
    EXPECT_EQ(outcome.err, "");
}

// A page of 2048 bytes: the header, then `body`, then NUL bytes.
std::string Page(uint8_t flags, uint8_t keyLength, uint16_t count, const std::string& body = "") {
    std::string page = Bytes({flags, keyLength, count >> 8, count & 0xFF}) + body;
    page.resize(kBlockSize, '\0');
    return page;
}

// An upper-level page of `width`-byte keys (JIS codes, NUL-padded) and their child blocks.
std::string UpperPage(uint8_t flags, uint8_t width, const std::vector<std::pair<std::string, uint32_t>>& entries) {
    std::string body;
    for (const auto& [key, child] : entries) {
        std::string field = key;
        field.resize(width, '\0');
        body += field + Bytes({static_cast<int>(child >> 24), static_cast<int>(child >> 16 & 0xFF),
                               static_cast<int>(child >> 8 & 0xFF), static_cast<int>(child & 0xFF)});
    }
    return Page(flags, width, static_cast<uint16_t>(entries.size()), body);
}

// Each test reads a book file of its own through a page reader of its own.
class IndexPageTest : public ::testing::Test {
protected:
    void WriteBook(const std::string& bytes) {
        pages_.reset();
        file_.reset();
        qztest::WriteFileBytes(dir_ / "book", bytes);
        file_ = DiscFile::Open(dir_ / "book");
        ASSERT_NE(file_, nullptr);
        pages_ = std::make_unique<PageReader>(*file_, false, Trace{});
    }

    PageReader& Pages() { return *pages_; }

    // A book of three pages whose every byte tells its block and its place in the block.
    void WriteNumberedPages() {
        std::string bytes;
        for (int block = 1; block <= 3; ++block) {
            for (uint32_t i = 0; i < kBlockSize; ++i) {
                bytes += static_cast<char>(block << 5 | (i * 7 % 31));
            }
        }
        WriteBook(bytes);
    }
    static uint8_t NumberedByte(int block, uint32_t offset) {
        return static_cast<uint8_t>(block << 5 | (offset * 7 % 31));
    }

    qztest::TempDir dir_;
    std::unique_ptr<DiscFile> file_;
    std::unique_ptr<PageReader> pages_;
};

TEST_F(IndexPageTest, BlockNIsReadFromByteNMinusOneTimes2048) {
    WriteNumberedPages();
    PageReader& p = Pages();
    for (int block : {1, 3, 2, 1}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(p.IdxPage(block), NumberedByte(block, 0));
        EXPECT_EQ(p.PageFlags(), NumberedByte(block, 0));
        EXPECT_EQ(p.PageKeyLength(), NumberedByte(block, 1));
        EXPECT_EQ(p.PageEntryCount(), NumberedByte(block, 2) << 8 | NumberedByte(block, 3));
        EXPECT_EQ(p.IdxByte(), NumberedByte(block, 4));  // the cursor starts after the header
        p.IdxOffset(static_cast<int16_t>(kPageBodySize - 2));
        EXPECT_EQ(p.IdxByte(), NumberedByte(block, kBlockSize - 1));  // the whole block is the page
    }
}

TEST_F(IndexPageTest, HeaderFieldsComeBackAsStored) {
    struct Case {
        uint8_t flags, keyLength;
        uint16_t count;
    };
    const Case cases[] = {
        {0xF0, 0xFF, 0xFFFF},  // the entry count is unsigned
        {0x60, 0x80, 0x8000},
        {0xE0, 0x00, 0x0000},
        {0x01, 0x0C, 0x0102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int{c.flags} << " " << int{c.keyLength} << " " << c.count);
        WriteBook(Page(0, 0, 0) + Page(c.flags, c.keyLength, c.count));
        PageReader& p = Pages();
        EXPECT_EQ(p.IdxPage(2), c.flags);
        EXPECT_EQ(p.PageFlags(), c.flags);
        EXPECT_EQ(p.PageKeyLength(), c.keyLength);
        EXPECT_EQ(p.PageEntryCount(), c.count);
    }
}

// A page read again, after others or right after itself, is read again: header, bytes and a
// cursor back at the first entry.
TEST_F(IndexPageTest, ReadingAPageAgainResetsTheCursor) {
    WriteBook(Page(0, 0, 0) + Page(0xE0, 0, 2, "\x11\x22\x33\x44") + Page(0xA0, 4, 7, "\x55\x66"));
    PageReader& p = Pages();
    EXPECT_EQ(p.IdxPage(2), 0xE0);
    EXPECT_EQ(p.IdxWord(), 0x1122);
    EXPECT_EQ(p.IdxPage(2), 0xE0);
    EXPECT_EQ(p.IdxLong(), 0x11223344u);
    EXPECT_EQ(p.IdxPage(3), 0xA0);
    EXPECT_EQ(p.PageEntryCount(), 7);
    EXPECT_EQ(p.IdxByte(), 0x55);
    EXPECT_EQ(p.IdxPage(2), 0xE0);
    EXPECT_EQ(p.PageEntryCount(), 2);
    EXPECT_EQ(p.PageKeyLength(), 0);
    EXPECT_EQ(p.IdxByte(), 0x11);
}

// The cursor may reach the end of the page (2044) and the start (0), but no further.
TEST_F(IndexPageTest, ReadsAndStepsUpToThePageBounds) {
    WriteNumberedPages();
    PageReader& p = Pages();
    p.IdxPage(2);
    EXPECT_EQ(p.IdxOffset(44), 1);
    std::string rest(kPageBodySize - 44, '\0');
    EXPECT_EQ(p.IdxString(rest.data(), static_cast<uint16_t>(rest.size())), rest.size());
    EXPECT_EQ(static_cast<uint8_t>(rest.front()), NumberedByte(2, 48));
    EXPECT_EQ(static_cast<uint8_t>(rest.back()), NumberedByte(2, kBlockSize - 1));
    char none[1];
    EXPECT_EQ(p.IdxString(none, 0), 0);  // at the end: nothing more, but nothing wrong
    EXPECT_EQ(p.IdxOffset(0), 1);
    EXPECT_EQ(p.IdxOffset(static_cast<int16_t>(-2044)), 1);
    EXPECT_EQ(p.IdxByte(), NumberedByte(2, 4));
    EXPECT_EQ(p.IdxOffset(-1), 1);
    EXPECT_EQ(p.IdxOffset(static_cast<int16_t>(kPageBodySize)), 1);
    EXPECT_EQ(p.IdxOffset(-4), 1);
    EXPECT_EQ(p.IdxLong(), static_cast<uint32_t>(NumberedByte(2, 2044)) << 24 | NumberedByte(2, 2045) << 16 |
                               NumberedByte(2, 2046) << 8 | NumberedByte(2, 2047));
}

// Every step or read that would leave the page stops the program with status 2; the message
// names the call with its argument (the step or the count, not where the cursor would be).
TEST_F(IndexPageTest, LeavingThePageStopsTheProgram) {
    static char large[0x10000];
    struct Case {
        const char* name;
        std::function<void(PageReader&)> act;  // after IdxPage(2)
        std::string message;
    };
    const int16_t end = static_cast<int16_t>(kPageBodySize);
    const std::string beyond = " ブロックを越えた不正なアクセスを行ないました\n";
    const Case cases[] = {
        {"a byte at the end", [=](PageReader& p) { p.IdxOffset(end); p.IdxByte(); },
         "\n■IdxString(buffer, 1)" + beyond},
        {"a word over the end", [=](PageReader& p) { p.IdxOffset(end - 1); p.IdxWord(); },
         "\n■IdxString(buffer, 2)" + beyond},
        {"a long over the end", [=](PageReader& p) { p.IdxOffset(end - 3); p.IdxLong(); },
         "\n■IdxString(buffer, 4)" + beyond},
        {"a string one byte longer than the page", [](PageReader& p) { p.IdxString(large, kPageBodySize + 1); },
         "\n■IdxString(buffer, 2045)" + beyond},
        {"the largest string", [](PageReader& p) { p.IdxString(large, 0xFFFF); },
         "\n■IdxString(buffer, 65535)" + beyond},
        {"a step past the end", [=](PageReader& p) { p.IdxOffset(end + 1); }, "\n■IdxOffset(2045)" + beyond},
        {"a step at the end", [=](PageReader& p) { p.IdxOffset(end); p.IdxOffset(1); },
         "\n■IdxOffset(1)" + beyond},
        {"a step back from the start", [](PageReader& p) { p.IdxOffset(-1); }, "\n■IdxOffset(-1)" + beyond},
        {"a step back one further than the cursor", [](PageReader& p) { p.IdxOffset(10); p.IdxOffset(-11); },
         "\n■IdxOffset(-11)" + beyond},
        {"the longest step back", [=](PageReader& p) { p.IdxOffset(end); p.IdxOffset(INT16_MIN); },
         "\n■IdxOffset(-32768)" + beyond},
        {"the longest step forward", [](PageReader& p) { p.IdxOffset(INT16_MAX); },
         "\n■IdxOffset(32767)" + beyond},
    };
    WriteNumberedPages();
    PageReader& p = Pages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectFailure(RunCatchingStop([&] {
                          p.IdxPage(2);
                          c.act(p);
                      }),
                      c.message);
    }
}

TEST_F(IndexPageTest, PageOutsideTheBookFileStopsTheProgram) {
    struct Case {
        uint32_t block;
        std::string message;
    };
    const Case cases[] = {
        {4, "インデックスのページ00000004が読めません(本のファイルの外です)．\n"},
        {3, "インデックスのページ00000003が読めません(本のファイルの外です)．\n"},  // cut short
        {0, "インデックスのページ00000000が読めません(本のファイルの外です)．\n"},
    };
    WriteBook(Page(0xE0, 0, 0) + Page(0xE0, 0, 0) + std::string(kBlockSize - 1, '\0'));
    PageReader& p = Pages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        ExpectFailure(RunCatchingStop([&] { p.IdxPage(c.block); }), c.message);
    }
}

// What the program entry writes for such a stop, before any book is named: the error prefix and
// the message.
TEST_F(IndexPageTest, TheProgramWritesTheStopWithTheErrorPrefix) {
    WriteBook(Page(0xE0, 0, 0));
    try {
        Pages().IdxPage(2);
        FAIL() << "page 2 was read";
    } catch (const Stop& stop) {
        EXPECT_EQ(CaptureConsole(kStderr, [&] { ReportStop(stop, "qz", kOnCommandLine); }),
                  "qz: (文献=) インデックスのページ00000002が読めません(本のファイルの外です)．\n");
    }
}

// --- the descent through the upper levels ---------------------------------------------------

// A kana key of an agreement search; its plain-kana form is the same katakana.
KeyEntry KanaKey(const std::string& katakana) {
    KeyEntry entry;
    entry.ref = kAgreementSearch;
    entry.lng = kKanaClass;
    entry.key = katakana;
    entry.seion = katakana;
    return entry;
}

// Block 2: the top page, カ -> 3 and ハ -> 5.
// Blocks 3-5: the second level, one entry a page: カア -> 6 (first page), カン -> 7, ハア -> 8
// (last page).
// Blocks 6-8: the final level.
std::string ThreeLevels() {
    return Page(0, 0, 0) +
           UpperPage(kFirstBlock | kLastBlock, 4, {{Jis("カ"), 3}, {Jis("ハ"), 5}}) +
           UpperPage(kFirstBlock, 4, {{Jis("カア"), 6}}) +
           UpperPage(0, 4, {{Jis("カン"), 7}}) +
           UpperPage(kLastBlock, 4, {{Jis("ハア"), 8}}) +
           Page(kFinalLevel | kFirstBlock, 0, 0) + Page(kFinalLevel, 0, 0) + Page(kFinalLevel | kLastBlock, 0, 0);
}

TEST_F(IndexPageTest, DescentMovesOnOrEndsAfterAPageOfSmallerKeys) {
    struct Case {
        const char* key;  // katakana
        uint32_t block;   // where IndexPre ends; 0: after every entry
    };
    const Case cases[] = {
        {"ア", 6},      // before カ, before カア
        {"カア", 6},    // agrees with カ and カア
        {"カキ", 7},    // after カア, the last entry of block 3, which is not the last of its level
        {"カン", 7},
        {"カンキ", 7},  // cut to the key width: agrees with カン
        {"ハア", 8},    // after カ: the top page's next entry
        {"ハイ", 0},    // after ハア, the last entry of the level's last page
        {"マ", 0},      // after ハ, the last entry of the top page, which is the last of its level
    };
    WriteBook(ThreeLevels());
    for (const Case& c : cases) {
        EXPECT_EQ(IndexPre(Pages(), KanaKey(c.key), 2, DescentForm::kPlainKana), c.block) << c.key;
    }
}

// A final-level page at the start is where the scan begins, whatever the key.
TEST_F(IndexPageTest, DescentFromAFinalPageEndsThere) {
    WriteBook(ThreeLevels());
    EXPECT_EQ(IndexPre(Pages(), KanaKey("ン"), 6, DescentForm::kPlainKana), 6u);
}

// A level whose last page is not marked so, and whose pages all sort before the key, makes the
// descent move on past the end of the book file: it stops there rather than read what is not
// a page.
TEST_F(IndexPageTest, DescentPastAnUnmarkedLastPageStopsTheProgram) {
    WriteBook(Page(0, 0, 0) + UpperPage(kFirstBlock, 4, {{Jis("カ"), 3}}));
    ExpectFailure(RunCatchingStop([&] { IndexPre(Pages(), KanaKey("サ"), 2, DescentForm::kPlainKana); }),
                  "インデックスのページ00000003が読めません(本のファイルの外です)．\n");
}

}  // namespace
