// The index page reader and the descent through the upper levels: where a page is read from,
// what its header gives, the bounds of the cursor (the program stops rather than read outside
// the page's 2044 bytes of entries), and where IndexPre goes from a page whose entries all sort
// before the key.
#include "indexio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "booktext.h"
#include "catalog.h"
#include "extern.h"
#include "indexpre.h"
#include "platform/console.h"
#include "print.h"

namespace {

using booktext::Bytes;
using booktext::Jis;

// How a call ended: the status it stopped with (-1: it returned) and what reached standard
// error meanwhile.
struct Outcome {
    int status = -1;
    std::string err;
};

Outcome RunCatchingStop(const std::function<void()>& body) {
    ConsoleFlush(kStderr);
    std::unique_ptr<FILE, int (*)(FILE*)> file(tmpfile(), fclose);
    if (file == nullptr) {
        throw std::runtime_error("cannot make a file for standard error");
    }
    Outcome outcome;
    int saved = dup(STDERR_FILENO);
    dup2(fileno(file.get()), STDERR_FILENO);
    try {
        body();
    } catch (const ProgramExit& exit) {
        outcome.status = exit.status;
    }
    ConsoleFlush(kStderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    rewind(file.get());
    for (int c; (c = getc(file.get())) != EOF;) {
        outcome.err += static_cast<char>(c);
    }
    return outcome;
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

// Each test reads a book file of its own; the settings and the error prefix are put back.
class IndexPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedSettings_ = gSettings;
        gSettings = Settings();
        gSettings.programName = "qz";
        SetErrorBookTitle("");
    }
    void TearDown() override {
        CloseBook();
        SetErrorBookTitle("");
        gSettings = savedSettings_;
    }

    void WriteBook(const std::string& bytes) {
        CloseBook();
        qztest::WriteFileBytes(dir_ / "book", bytes);
        gBook.file = DiscFile::Open(dir_ / "book");
        ASSERT_NE(gBook.file, nullptr);
    }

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

private:
    Settings savedSettings_;
};

const std::string kPrefix = "qz: (文献=) ";

TEST_F(IndexPageTest, BlockNIsReadFromByteNMinusOneTimes2048) {
    WriteNumberedPages();
    for (int block : {1, 3, 2, 1}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(IdxPage(block), NumberedByte(block, 0));
        EXPECT_EQ(PageFlags(), NumberedByte(block, 0));
        EXPECT_EQ(PageKeyLength(), NumberedByte(block, 1));
        EXPECT_EQ(PageEntryCount(), NumberedByte(block, 2) << 8 | NumberedByte(block, 3));
        EXPECT_EQ(IdxByte(), NumberedByte(block, 4));  // the cursor starts after the header
        IdxOffset(static_cast<int16_t>(kPageBodySize - 2));
        EXPECT_EQ(IdxByte(), NumberedByte(block, kBlockSize - 1));  // the whole block is the page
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
        EXPECT_EQ(IdxPage(2), c.flags);
        EXPECT_EQ(PageFlags(), c.flags);
        EXPECT_EQ(PageKeyLength(), c.keyLength);
        EXPECT_EQ(PageEntryCount(), c.count);
    }
}

// A page read again, after others or right after itself, is read again: header, bytes and a
// cursor back at the first entry.
TEST_F(IndexPageTest, ReadingAPageAgainResetsTheCursor) {
    WriteBook(Page(0, 0, 0) + Page(0xE0, 0, 2, "\x11\x22\x33\x44") + Page(0xA0, 4, 7, "\x55\x66"));
    EXPECT_EQ(IdxPage(2), 0xE0);
    EXPECT_EQ(IdxWord(), 0x1122);
    EXPECT_EQ(IdxPage(2), 0xE0);
    EXPECT_EQ(IdxLong(), 0x11223344u);
    EXPECT_EQ(IdxPage(3), 0xA0);
    EXPECT_EQ(PageEntryCount(), 7);
    EXPECT_EQ(IdxByte(), 0x55);
    EXPECT_EQ(IdxPage(2), 0xE0);
    EXPECT_EQ(PageEntryCount(), 2);
    EXPECT_EQ(PageKeyLength(), 0);
    EXPECT_EQ(IdxByte(), 0x11);
}

// The cursor may reach the end of the page (2044) and the start (0), but no further.
TEST_F(IndexPageTest, ReadsAndStepsUpToThePageBounds) {
    WriteNumberedPages();
    IdxPage(2);
    EXPECT_EQ(IdxOffset(44), 1);
    std::string rest(kPageBodySize - 44, '\0');
    EXPECT_EQ(IdxString(rest.data(), static_cast<uint16_t>(rest.size())), rest.size());
    EXPECT_EQ(static_cast<uint8_t>(rest.front()), NumberedByte(2, 48));
    EXPECT_EQ(static_cast<uint8_t>(rest.back()), NumberedByte(2, kBlockSize - 1));
    char none[1];
    EXPECT_EQ(IdxString(none, 0), 0);  // at the end: nothing more, but nothing wrong
    EXPECT_EQ(IdxOffset(0), 1);
    EXPECT_EQ(IdxOffset(static_cast<int16_t>(-2044)), 1);
    EXPECT_EQ(IdxByte(), NumberedByte(2, 4));
    EXPECT_EQ(IdxOffset(-1), 1);
    EXPECT_EQ(IdxOffset(static_cast<int16_t>(kPageBodySize)), 1);
    EXPECT_EQ(IdxOffset(-4), 1);
    EXPECT_EQ(IdxLong(), static_cast<uint32_t>(NumberedByte(2, 2044)) << 24 | NumberedByte(2, 2045) << 16 |
                             NumberedByte(2, 2046) << 8 | NumberedByte(2, 2047));
}

// Every step or read that would leave the page stops the program with status 2; the message
// names the call with its argument (the step or the count, not where the cursor would be).
TEST_F(IndexPageTest, LeavingThePageStopsTheProgram) {
    static char large[0x10000];
    struct Case {
        const char* name;
        std::function<void()> act;  // after IdxPage(2)
        std::string message;
    };
    const int16_t end = static_cast<int16_t>(kPageBodySize);
    const std::string beyond = " ブロックを越えた不正なアクセスを行ないました\n";
    const Case cases[] = {
        {"a byte at the end", [=] { IdxOffset(end); IdxByte(); }, "\n■IdxString(buffer, 1)" + beyond},
        {"a word over the end", [=] { IdxOffset(end - 1); IdxWord(); }, "\n■IdxString(buffer, 2)" + beyond},
        {"a long over the end", [=] { IdxOffset(end - 3); IdxLong(); }, "\n■IdxString(buffer, 4)" + beyond},
        {"a string one byte longer than the page", [] { IdxString(large, kPageBodySize + 1); },
         "\n■IdxString(buffer, 2045)" + beyond},
        {"the largest string", [] { IdxString(large, 0xFFFF); }, "\n■IdxString(buffer, 65535)" + beyond},
        {"a step past the end", [=] { IdxOffset(end + 1); }, "\n■IdxOffset(2045)" + beyond},
        {"a step at the end", [=] { IdxOffset(end); IdxOffset(1); }, "\n■IdxOffset(1)" + beyond},
        {"a step back from the start", [] { IdxOffset(-1); }, "\n■IdxOffset(-1)" + beyond},
        {"a step back one further than the cursor", [] { IdxOffset(10); IdxOffset(-11); },
         "\n■IdxOffset(-11)" + beyond},
        {"the longest step back", [=] { IdxOffset(end); IdxOffset(INT16_MIN); }, "\n■IdxOffset(-32768)" + beyond},
        {"the longest step forward", [] { IdxOffset(INT16_MAX); }, "\n■IdxOffset(32767)" + beyond},
    };
    WriteNumberedPages();
    for (const Case& c : cases) {
        Outcome outcome = RunCatchingStop([&] {
            IdxPage(2);
            c.act();
        });
        EXPECT_EQ(outcome.status, kExitFailure) << c.name;
        EXPECT_EQ(outcome.err, kPrefix + c.message) << c.name;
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
    for (const Case& c : cases) {
        Outcome outcome = RunCatchingStop([&] { IdxPage(c.block); });
        EXPECT_EQ(outcome.status, kExitFailure) << c.block;
        EXPECT_EQ(outcome.err, kPrefix + c.message) << c.block;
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
        EXPECT_EQ(IndexPre(KanaKey(c.key), 2, DescentForm::kPlainKana), c.block) << c.key;
    }
}

// A final-level page at the start is where the scan begins, whatever the key.
TEST_F(IndexPageTest, DescentFromAFinalPageEndsThere) {
    WriteBook(ThreeLevels());
    EXPECT_EQ(IndexPre(KanaKey("ン"), 6, DescentForm::kPlainKana), 6u);
}

// A level whose last page is not marked so, and whose pages all sort before the key, makes the
// descent move on past the end of the book file: it stops there rather than read what is not
// a page.
TEST_F(IndexPageTest, DescentPastAnUnmarkedLastPageStopsTheProgram) {
    WriteBook(Page(0, 0, 0) + UpperPage(kFirstBlock, 4, {{Jis("カ"), 3}}));
    Outcome outcome = RunCatchingStop([] { IndexPre(KanaKey("サ"), 2, DescentForm::kPlainKana); });
    EXPECT_EQ(outcome.status, kExitFailure);
    EXPECT_EQ(outcome.err, kPrefix + "インデックスのページ00000003が読めません(本のファイルの外です)．\n");
}

}  // namespace
