// Condition searches end to end: keywords run on the book's condition index, whole-word, forward
// and leading-"*" (compared as a prefix, not reversed); the groups of its final level, whose
// members carry no key; the rule that only a second page without a match ends the scan; the
// trace; and condition pages that other authoring tools write without id bytes.
#include <gtest/gtest.h>

#include "book.h"
#include "fixtures.h"

namespace qztest {
namespace {

using mkbook::Layout;

struct Word {
    const char8_t* head;
    const char8_t* kana;
    const char8_t* notation;
};

const Word kWords[] = {
    {u8"がっこう【学校】", u8"がっこう", u8"学校"}, {u8"かっこう【格好】", u8"かっこう", u8"格好"},
    {u8"がくせい【学生】", u8"がくせい", u8"学生"}, {u8"はし【橋】", u8"はし", u8"橋"},
    {u8"はし【箸】", u8"はし", u8"箸"},             {u8"はじ【恥】", u8"はじ", u8"恥"},
    {u8"だいがく【大学】", u8"だいがく", u8"大学"}, {u8"おんがく【音楽】", u8"おんがく", u8"音楽"},
};

struct ConditionShape {
    Layout layout;
    bool grouped;      // the kana condition index
    bool withoutIds;   // its pages written as other authoring tools write them: no id bytes
};

std::string ShapeName(const ConditionShape& shape) {
    return std::string(shape.layout == Layout::kCatalog ? "Catalog" : "Catalogs") +
           (shape.grouped ? "Grouped" : shape.withoutIds ? "WithoutIds" : "Plain");
}

void PrintTo(const ConditionShape& shape, std::ostream* os) { *os << ShapeName(shape); }

// Every entry with its keys; a kana condition index, a plain notation condition index, and the
// forward indexes for agreement keywords.
mkbook::Book Glossary(const ConditionShape& shape) {
    mkbook::Book book;
    for (const Word& w : kWords) {
        mkbook::AddEntry(book, U8(w.head), {}, {.kana = {U8(w.kana)}, .notation = {U8(w.notation)}});
    }
    book.indexes = {{.type = 0x80, .grouped = shape.grouped, .foreign = {.noIds = shape.withoutIds}},
                    {.type = 0x81},
                    {.type = 0x90, .grouped = true},
                    {.type = 0x91}};
    return book;
}

class ConditionSearchTest : public testing::TestWithParam<ConditionShape> {
protected:
    ConditionSearchTest() : disc_(OneBookDisc(mkbook::BuildBook(Glossary(GetParam())).bytes, GetParam().layout)) {}
    RunResult Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-d", disc_.path()});
        return RunQz(kDosV, arguments);
    }
    DiscDir disc_;
};

// In a grouped kana index a header matches by its plain-kana form, so the homophones that differ
// only in voicing come with it; plain entries match by katakana form. (Whole entries, not
// headings: a condition search collects text positions whatever -t says, so with -t it would
// share no hit with an agreement keyword, which collects heading positions then.)
TEST_P(ConditionSearchTest, KeywordsFindTheirEntriesInIndexOrder) {
    struct Case {
        std::vector<std::string> arguments;
        std::string grouped, plain;  // what the two kinds of kana index find
    };
    const Case cases[] = {
        {{"-ck", "がっこう"}, "かっこう【格好】\nがっこう【学校】\n", "がっこう【学校】\n"},
        {{"-ck", "はし"}, "はし【橋】\nはし【箸】\nはじ【恥】\n", "はし【橋】\nはし【箸】\n"},
        {{"-ck", "はじ"}, "はし【橋】\nはし【箸】\nはじ【恥】\n", "はじ【恥】\n"},
        {{"-ck", "が*"}, "かっこう【格好】\nがくせい【学生】\nがっこう【学校】\n", "がくせい【学生】\nがっこう【学校】\n"},
        // a leading "*" is a prefix too: the condition index is not read backwards
        {{"-ck", "*がく"}, "がくせい【学生】\n", "がくせい【学生】\n"},
        {{"-ck", "学校"}, "がっこう【学校】\n", "がっこう【学校】\n"},
        {{"-ck", "学*"}, "がっこう【学校】\nがくせい【学生】\n", "がっこう【学校】\nがくせい【学生】\n"},
        // keywords side by side without a kind option are a condition search
        {{"はし", "橋"}, "はし【橋】\n", "はし【橋】\n"},
        {{"はし", "箸"}, "はし【箸】\n", "はし【箸】\n"},
        {{"-ck", "はし", "-ak", "恥"}, "はじ【恥】\n", ""},
        {{"-ak", "学*", "-ck", "がっこう"}, "がっこう【学校】\n", "がっこう【学校】\n"},
        {{"-ck", "ぱん"}, "", ""},
    };
    for (const Case& c : cases) {
        RunResult result = Run(c.arguments);
        const std::string& found = GetParam().grouped ? c.grouped : c.plain;
        EXPECT_EQ(result.status, 0) << c.arguments.back();
        EXPECT_EQ(result.err, "") << c.arguments.back();
        EXPECT_EQ(result.out, found.empty() ? "" : kSource + HeadOnlyEntries(found)) << c.arguments.back();
    }
}

// With -t the first line at each text position is written: for these entries, the head.
TEST_P(ConditionSearchTest, HeadingsOfAConditionSearchAreTheFirstLinesOfItsEntries) {
    EXPECT_EQ(Run({"-t", "-ck", "はし"}).out,
              kSource + (GetParam().grouped ? "はし【橋】\nはし【箸】\nはじ【恥】\n" : "はし【橋】\nはし【箸】\n"));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ConditionSearchTest,
                         testing::Values(ConditionShape{Layout::kCatalog, true, false},
                                         ConditionShape{Layout::kCatalogs, true, false},
                                         ConditionShape{Layout::kCatalog, false, false},
                                         ConditionShape{Layout::kCatalogs, false, false},
                                         ConditionShape{Layout::kCatalog, false, true}),
                         [](const auto& info) { return ShapeName(info.param); });

TEST(ConditionIndexTest, KeyClassFallsBackToAnotherConditionIndex) {
    struct Case {
        std::vector<uint8_t> indexes;
        std::string keyword;
        std::string chosen;  // the index traced as chosen; empty: none found
    };
    const Case cases[] = {
        {{0x81}, "がっこう", "条件(表記)検索用インデックス"},
        {{0x80}, "学生", "条件(かな)検索用インデックス"},
        {{0x82, 0x81}, "がっこう", "条件(表記)検索用インデックス"},
        {{0x90, 0x91}, "学生", ""},
    };
    for (const Case& c : cases) {
        mkbook::Book book = Glossary({Layout::kCatalog, false, false});
        book.indexes.clear();
        for (uint8_t type : c.indexes) {
            book.indexes.push_back({.type = type});
        }
        DiscDir disc(OneBookDisc(mkbook::BuildBook(book).bytes));
        RunResult result = RunQz(kDosV, {"-d", disc.path(), "-v", "-ck", c.keyword});
        std::string choice = "■検索インデックスの選択\n";
        size_t at = result.out.find(choice);
        ASSERT_NE(at, std::string::npos) << c.keyword;
        if (c.chosen.empty()) {
            EXPECT_EQ(result.status, 2) << c.keyword;
            EXPECT_EQ(result.err, "qz: (文献=小辞典) 指定されたインデックスが見つかりません．\n") << c.keyword;
        } else {
            EXPECT_EQ(result.status, 0) << c.keyword;
            EXPECT_EQ(result.out.substr(at, choice.size() + c.chosen.size() + 3), choice + "  " + c.chosen + "\n")
                << c.keyword;
        }
    }
}

// Hand-laid final levels of a kana condition index.
mkbook::BookImage ConditionIndex(const mkbook::Book& book, std::vector<mkbook::IndexItem> items) {
    return WithIndexOfType(book, 0x80, true, std::move(items));
}

TEST(ConditionGroupTest, HeadersTakeOrPassTheirMembersWhole) {
    mkbook::Book words = Words({u8"はし【橋】", u8"はし【箸】", u8"かき【柿】", u8"はし【端】", u8"かき【牡蠣】"});
    const auto& e = words.entries;
    struct Case {
        const char* name;
        std::vector<mkbook::IndexItem> items;
        std::string keyword, found;
    };
    const Case cases[] = {
        {"a matching header takes all its members, a non-matching one passes exactly its own",
         {Header(u8"はし", 2), Member(u8"はし", e[0]), Member(u8"はし", e[1]), Header(u8"かき", 1),
          Member(u8"かき", e[2]), Plain(u8"はし", e[3])},
         "はし", "はし【橋】\nはし【箸】\nはし【端】\n"},
        {"members before the first header belong to a group of an earlier page",
         {Member(u8"かき", e[2]), Member(u8"かき", e[4]), Plain(u8"かき", e[4])}, "かき", "かき【牡蠣】\n"},
        {"a header that matches counts its page as matched, whose members lie elsewhere",
         {Plain(u8"はし", e[0]), Header(u8"はし", 0, true), Plain(u8"はし", e[3], true)}, "はし",
         "はし【橋】\nはし【端】\n"},
    };
    for (const Case& c : cases) {
        RunResult result = Search(ConditionIndex(words, c.items), {"-t", "-ck", c.keyword});
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(result.out, kSource + c.found) << c.name;
    }
}

TEST(ConditionGroupTest, TraceShowsEveryEntryOfTheScan) {
    mkbook::Book words = Words({u8"はし【橋】", u8"はし【箸】", u8"かき【柿】", u8"はし【端】"});
    const auto& e = words.entries;
    mkbook::BookImage image = ConditionIndex(words, {Header(u8"はし", 2), Member(u8"はし", e[0]), Member(u8"はし", e[1]),
                                                     Header(u8"かき", 1), Member(u8"かき", e[2]), Plain(u8"はし", e[3]),
                                                     Plain(u8"はしご", e[2])});
    auto at = [&](size_t entry) { return Format("%08lX:%04lX", image.entries[entry].text.block, image.entries[entry].text.offset); };
    RunResult result = Search(image, {"-v", "-ck", "はし"});
    EXPECT_EQ(LinesStartingWith(result.out, "条件検索: "),
              "条件検索: 多重エントリ  'ハシ'\n"
              "条件検索: " + at(0) + " 多重メンバ\n"
              "条件検索: " + at(1) + " 多重メンバ\n"
              "条件検索: 多重エントリ  'カキ'\n"
              "条件検索: 多重メンバ    スキップ\n"
              "条件検索: ????????:0000 'ハシ'\n"
              "条件検索: " + at(3) + " 'ハシ'\n"
              "条件検索: ????????:0000 'ハシゴ'\n"
              "条件検索: ????????:???? 'ハシゴ'\n");
    EXPECT_NE(result.out.find("\n■最終レベル(条件検索)インデックス検索\nページ:"), std::string::npos);
}

// The descent may end on a page before the keyword's entries: a first page without a match
// does not end the scan; a later one does.
TEST(ConditionGroupTest, OnlyASecondPageWithoutAMatchEndsTheScan) {
    mkbook::Book words = Words({u8"かあ", u8"か【蚊】", u8"き【木】", u8"か【香】"});
    const auto& e = words.entries;
    mkbook::BookImage image = ConditionIndex(
        words, {Plain(u8"かあ", e[0]), Plain(u8"か", e[1], true), Plain(u8"き", e[2], true), Plain(u8"か", e[3], true)});
    ASSERT_EQ(image.indexes[0].levels.back().blockCount, 4u);
    EXPECT_EQ(Search(image, {"-t", "-ck", "か"}).out, kSource + "か【蚊】\n");
}

// A condition page without the group flag, of two entries, whose first byte is no id byte. Read
// without id bytes its entries are かき and a second one: with the key くり the page reads as
// plain entries and かき is found; with a key of length 0 it does not read as plain entries, so
// it is read with id bytes, and its first byte is an unknown id.
TEST(ConditionPlainPageTest, AnEntryOfLengthZeroIsNoPlainEntry) {
    mkbook::Book words = Words({u8"かき【柿】", u8"くり【栗】"});
    const mkbook::BookImage base = WithIndexOfType(words, 0x80, false, {Plain(u8"かき", words.entries[0])});
    ASSERT_EQ(base.indexes[0].levels.size(), 1u);
    const uint32_t page = base.indexes[0].levels[0].firstBlock;
    ASSERT_EQ(base.ByteAt(page, 0) & kGroupFlag, 0);
    // an entry without id byte: the key's length and JIS codes, the text and heading positions
    auto plainEntry = [](const std::string& jis, const mkbook::EntryPlaces& entry) {
        std::string bytes(1, static_cast<char>(jis.size()));
        bytes += jis;
        for (const mkbook::Position& at : {entry.text, entry.heading}) {
            for (int shift : {24, 16, 8, 0}) {
                bytes += static_cast<char>(at.block >> shift);
            }
            bytes += static_cast<char>(at.offset >> 8);
            bytes += static_cast<char>(at.offset);
        }
        return bytes;
    };
    struct Case {
        const char* name;
        std::string secondKey;  // JIS codes
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {"a second key くり", "\x24\x2F\x24\x6A", 0, kSource + "かき【柿】\n", ""},
        {"a second key of length 0", "", 1, "", "qz: (文献=小辞典) 条件検索: 未確認キーID(04)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mkbook::BookImage image = base;
        std::string body = plainEntry("\x24\x2B\x24\x2D", base.entries[0]) + plainEntry(c.secondKey, base.entries[1]);
        image.SetByte(page, 2, 0);
        image.SetByte(page, 3, 2);  // two entries
        for (size_t i = 0; i < body.size(); ++i) {
            image.SetByte(page, static_cast<uint32_t>(4 + i), static_cast<uint8_t>(body[i]));
        }
        RunResult result = Search(image, {"-t", "-ck", "かき"});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

TEST(ConditionGroupTest, UnknownEntryIdEndsWithStatusOne) {
    mkbook::Book words = Words({u8"かき【柿】"});
    mkbook::IndexItem odd = Plain(u8"かき", words.entries[0]);
    odd.id = 0x40;
    RunResult result = Search(ConditionIndex(words, {odd}), {"-ck", "かき"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "qz: (文献=小辞典) 条件検索: 未確認キーID(40)\n");
}

}  // namespace
}  // namespace qztest
