// Searches end to end: whole-word, forward and backward matches in the three key classes, on
// plain and grouped final levels of one or several pages and levels, keywords that narrow each
// other, and the output of what they find.
#include <gtest/gtest.h>

#include "book.h"
#include "fixtures.h"

namespace qztest {
namespace {

using mkbook::Layout;

struct GlossaryEntry {
    const char8_t* head;
    const char8_t* kana;
    const char8_t* notation;  // empty: none
    const char8_t* alphabet;  // empty: none
    const char8_t* line;
};

// Homophones (はし, かっこう/がっこう), prefixes of each other (か, かき, かきくけ), words with a
// common ending (だいがく, おんがく) and a long vowel (らーめん).
const GlossaryEntry kGlossary[] = {
    {u8"がっこう【学校】", u8"がっこう", u8"学校", u8"SCHOOL", u8"まなびや。"},
    {u8"かっこう【格好】", u8"かっこう", u8"格好", u8"", u8"すがた。"},
    {u8"がくせい【学生】", u8"がくせい", u8"学生", u8"STUDENT", u8"まなぶひと。"},
    {u8"はし【橋】", u8"はし", u8"橋", u8"BRIDGE", u8"かわをわたる。"},
    {u8"はし【箸】", u8"はし", u8"箸", u8"", u8"たべるどうぐ。"},
    {u8"はじ【恥】", u8"はじ", u8"恥", u8"", u8"はずかしいこと。"},
    {u8"か【蚊】", u8"か", u8"蚊", u8"", u8"ちいさなむし。"},
    {u8"かき【柿】", u8"かき", u8"柿", u8"", u8"あきのくだもの。"},
    {u8"かきくけ", u8"かきくけ", u8"", u8"", u8"ごじゅうおん。"},
    {u8"だいがく【大学】", u8"だいがく", u8"大学", u8"UNIVERSITY", u8"たかいがっこう。"},
    {u8"おんがく【音楽】", u8"おんがく", u8"音楽", u8"MUSIC", u8"おとのげいじゅつ。"},
    {u8"らーめん", u8"らーめん", u8"", u8"RAMEN", u8"めんりょうり。"},
};

// Every forward and backward index of the three classes.
const std::vector<uint8_t> kAllIndexes = {0x90, 0x91, 0x92, 0x70, 0x71, 0x72};

mkbook::Book Glossary(bool grouped, size_t fill, const std::vector<uint8_t>& indexes = kAllIndexes) {
    mkbook::Book book;
    for (const GlossaryEntry& e : kGlossary) {
        mkbook::EntryKeys keys;
        keys.kana.push_back(U8(e.kana));
        if (*e.notation) {
            keys.notation.push_back(U8(e.notation));
        }
        if (*e.alphabet) {
            keys.alphabet.push_back(U8(e.alphabet));
        }
        mkbook::AddEntry(book, U8(e.head), {U8(e.line)}, keys);
    }
    for (uint8_t type : indexes) {
        mkbook::BookIndex index;
        index.type = type;
        index.grouped = grouped;
        index.fill = fill;
        book.indexes.push_back(index);
    }
    return book;
}

std::vector<std::string> With(const DiscDir& disc, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-d", disc.path()});
    return arguments;
}

struct SearchShape {
    Layout layout;
    bool grouped;
    size_t fill;  // bytes of entries per index page: 60 gives several pages and levels
};

std::string ShapeName(const SearchShape& shape) {
    return std::string(shape.layout == Layout::kCatalog ? "Catalog" : "Catalogs") +
           (shape.grouped ? "Grouped" : "Plain") + std::to_string(shape.fill);
}

void PrintTo(const SearchShape& shape, std::ostream* os) { *os << ShapeName(shape); }

class SearchTest : public testing::TestWithParam<SearchShape> {
protected:
    SearchTest() : disc_(OneBookDisc(mkbook::BuildBook(Glossary(GetParam().grouped, GetParam().fill)).bytes, GetParam().layout)) {}
    RunResult Search(std::vector<std::string> arguments) { return RunQz(kDosV, With(disc_, arguments)); }
    DiscDir disc_;
};

TEST_P(SearchTest, HeadingsOfEveryMatchInIndexOrder) {
    struct Case {
        std::vector<std::string> arguments;
        std::string headings;
    };
    const Case cases[] = {
        // kana: whole word, homophones in one group, forward and backward matches
        {{"がっこう"}, "がっこう【学校】\n"},
        {{"かっこう"}, "かっこう【格好】\n"},
        {{"はし"}, "はし【橋】\nはし【箸】\n"},
        {{"はじ"}, "はじ【恥】\n"},
        {{"か"}, "か【蚊】\n"},
        {{"かき*"}, "かき【柿】\nかきくけ\n"},
        {{"かっ*"}, "かっこう【格好】\n"},
        {{"*がく"}, "だいがく【大学】\nおんがく【音楽】\n"},
        {{"*し"}, "はし【橋】\nはし【箸】\n"},
        {{"らーめん"}, "らーめん\n"},
        {{"ラーメン"}, "らーめん\n"},
        // half-width katakana, voiced with a mark of its own
        {{"ｶﾞｯｺｳ"}, "がっこう【学校】\n"},
        {{"*ｶﾞｸ"}, "だいがく【大学】\nおんがく【音楽】\n"},
        {{"ﾗｰﾒﾝ"}, "らーめん\n"},
        // notation and alphabet
        {{"学校"}, "がっこう【学校】\n"},
        {{"学*"}, "がっこう【学校】\nがくせい【学生】\n"},
        {{"*学"}, "だいがく【大学】\n"},
        {{"school"}, "がっこう【学校】\n"},
        {{"s*"}, "がっこう【学校】\nがくせい【学生】\n"},
        {{"*ic"}, "おんがく【音楽】\n"},
        // keywords narrow each other; the last one gives the order
        {{"-ak", "はし", "-ak", "橋"}, "はし【橋】\n"},
        {{"-ak", "*がく", "-ak", "音楽"}, "おんがく【音楽】\n"},
        {{"-ak", "学*", "-ak", "s*", "-ak", "がくせい"}, "がくせい【学生】\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"-t"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        RunResult result = Search(arguments);
        EXPECT_EQ(result.status, 0) << c.arguments.back();
        EXPECT_EQ(result.err, "") << c.arguments.back();
        EXPECT_EQ(result.out, kSource + c.headings) << c.arguments.back();
    }
}

// Nothing found writes nothing to a pipe or a file, as scripts expect; a terminal is told so on
// standard error, in one line.
TEST_P(SearchTest, NothingFoundWritesNothingButToATerminal) {
    RunOptions terminal;
    terminal.terminalOutput = true;
    const std::vector<std::vector<std::string>> cases = {
        {"ぱん"}, {"がっこ"}, {"ん*"}, {"*ぱ"}, {"-ak", "がっこう", "-ak", "橋"}, {"-ak", "がっこう", "-ak", "ぱん"},
    };
    for (const auto& arguments : cases) {
        RunResult result = Search(arguments);
        EXPECT_EQ(result.status, 0) << arguments.back();
        EXPECT_EQ(result.out, "") << arguments.back();
        EXPECT_EQ(result.err, "") << arguments.back();
        RunResult told = RunProgram(kDosV.path, With(disc_, arguments), terminal);
        EXPECT_EQ(told.status, 0) << arguments.back();
        EXPECT_EQ(told.out, "") << arguments.back();
        EXPECT_EQ(told.err, "見つかりませんでした．\n") << arguments.back();
    }
    // what was found, and a run without keywords, are told nothing more
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-t", "はし"}, {"-rc"}, {"-hd", "1"}}) {
        RunResult quiet = RunProgram(kDosV.path, With(disc_, arguments), terminal);
        EXPECT_NE(quiet.out, "") << arguments.back();
        EXPECT_EQ(quiet.err, "") << arguments.back();
    }
}

TEST_P(SearchTest, WholeEntriesEndAtTheirEntryEnd) {
    RunResult result = Search({"*がく"});
    EXPECT_EQ(result.out, kSource + "だいがく【大学】\nたかいがっこう。\n\nおんがく【音楽】\nおとのげいじゅつ。\n\n");

    // -e 3 and -e 5: the entries after the hit's. The entry end of each entry counts one end,
    // and so does the key start of the next entry, which follows a line end and some text.
    RunResult three = Search({"-e", "3", "はじ"});
    EXPECT_EQ(three.out, kSource + "はじ【恥】\nはずかしいこと。\nか【蚊】\nちいさなむし。\n\n");
    RunResult five = Search({"-e", "5", "はじ"});
    EXPECT_EQ(five.out,
              kSource + "はじ【恥】\nはずかしいこと。\nか【蚊】\nちいさなむし。\nかき【柿】\nあきのくだもの。\n\n");
    EXPECT_EQ(Search({"-e", "005", "はじ"}).out, five.out);
    // the largest count reads on past the last entry, to the end of the book file
    RunResult largest = Search({"-e", "32767", "らーめん"});
    EXPECT_EQ(largest.status, 0);
    EXPECT_EQ(largest.out.rfind(kSource + "らーめん\nめんりょうり。\nがっこう【学校】\n", 0), 0u);
}

TEST_P(SearchTest, LatexFramesTheResults) {
    RunResult result = Search({"-to", "がっこう"});
    EXPECT_EQ(result.out,
              "\\documentstyle[a4j]{jarticle}\n\\begin{document}\n\n" + kSource +
                  "{\\large\\sf\\gt がっこう【学校】}\n\n\\setlength{\\leftskip}{0zw}\n"
                  "まなびや。\n\n\\setlength{\\leftskip}{0zw}\n\n"
                  "\\end{document}\n\n");
}

INSTANTIATE_TEST_SUITE_P(Shapes, SearchTest,
                         testing::Values(SearchShape{Layout::kCatalog, false, kPageBodySize},
                                         SearchShape{Layout::kCatalogs, true, kPageBodySize},
                                         SearchShape{Layout::kCatalog, false, 60},
                                         SearchShape{Layout::kCatalogs, true, 60},
                                         SearchShape{Layout::kCatalog, true, 40}),
                         [](const auto& info) { return ShapeName(info.param); });

TEST(SearchIndexTest, SmallFillGivesSeveralPagesAndLevels) {
    mkbook::BookImage image = mkbook::BuildBook(Glossary(true, 40));
    ASSERT_GE(image.indexes[0].levels.size(), 3u);
    EXPECT_GE(image.indexes[0].levels.back().blockCount, 4u);
}

TEST(SearchIndexTest, KeyClassFallsBackToAnotherIndex) {
    struct Case {
        std::vector<uint8_t> indexes;
        std::string keyword;
        std::string chosen;  // the index traced as chosen; empty: none found
    };
    const Case cases[] = {
        {{0x91}, "がっこう", "前方一致(表記)検索用インデックス"},
        {{0x92, 0x91}, "がっこう", "前方一致(表記)検索用インデックス"},
        {{0x92}, "がっこう", "前方一致(英字)検索用インデックス"},
        {{0x90}, "school", "前方一致(かな)検索用インデックス"},
        {{0x90, 0x91}, "school", "前方一致(表記)検索用インデックス"},
        {{0x90}, "学校", "前方一致(かな)検索用インデックス"},
        {{0x92}, "学校", ""},
        {{0x70}, "*学", "後方一致(かな)検索用インデックス"},
        {{0x90}, "*がく", ""},
    };
    for (const Case& c : cases) {
        DiscDir disc(OneBookDisc(mkbook::BuildBook(Glossary(false, kPageBodySize, c.indexes)).bytes));
        RunResult result = RunQz(kDosV, {"-d", disc.path(), "-v", "-t", c.keyword});
        std::string choice = "■検索インデックスの選択\n";
        size_t at = result.out.find(choice);
        ASSERT_NE(at, std::string::npos) << c.keyword;
        if (c.chosen.empty()) {
            EXPECT_EQ(result.status, 2) << c.keyword;
            EXPECT_EQ(result.out.substr(at), choice) << c.keyword;
            EXPECT_EQ(result.err, "qz: (文献=小辞典) 指定されたインデックスが見つかりません．\n") << c.keyword;
        } else {
            EXPECT_EQ(result.status, 0) << c.keyword;
            EXPECT_EQ(result.out.substr(at, choice.size() + c.chosen.size() + 3), choice + "  " + c.chosen + "\n")
                << c.keyword;
        }
    }
    // the kana keyword found in the notation index is compared there as typed
    DiscDir notationOnly(OneBookDisc(mkbook::BuildBook(Glossary(false, kPageBodySize, {0x91})).bytes));
    EXPECT_EQ(RunQz(kDosV, {"-d", notationOnly.path(), "-t", "学校"}).out, kSource + "がっこう【学校】\n");
}

TEST(SearchIndexTest, AllBooksRunSearchesEveryBookNotSkipped) {
    std::string bookFile = mkbook::BuildBook(Glossary(true, 60)).bytes;
    mkbook::Disc disc;
    for (int n = 1; n <= 3; ++n) {
        mkbook::DiscBook book;
        book.number = n;
        book.title = U8(n == 1 ? u8"一の巻" : n == 2 ? u8"二の巻" : u8"三の巻");
        book.directory = "BOOK" + std::to_string(n);
        book.bookFile = bookFile;
        disc.books.push_back(book);
    }
    DiscDir dir(disc);
    // each book reverses the keyword of its own copy of the KeyList once
    RunResult result = RunQz(kDosV, {"-d", dir.path(), "-bs", "2", "-t", "*がく"});
    std::string found = "だいがく【大学】\nおんがく【音楽】\n";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "『出典：一の巻』\n\n" + found + "『出典：三の巻』\n\n" + found);
}

TEST(OptionFormTest, LongAndShortFormsAreOneOption) {
    DiscDir disc(OneBookDisc(mkbook::BuildBook(Glossary(true, 60)).bytes));
    struct Case {
        std::vector<std::string> longForm;
        std::vector<std::string> shortForm;
    };
    const Case cases[] = {
        {{"-bookcat"}, {"-bc"}},
        {{"-compcat2", "-t", "はし"}, {"-pc2", "-t", "はし"}},
        {{"-QZg", "-v", "abc"}, {"-qzg", "-v", "abc"}},
        {{"-texout", "はし"}, {"-to", "はし"}},
        {{"-refercat"}, {"-rc"}},
        {{"-copyright", "-t", "はし"}, {"-cr", "-t", "はし"}},
        {{"-loadgaiji", "-t", "はし"}, {"-lg", "-t", "はし"}},
        {{"-unusegaiji", "-t", "はし"}, {"-ug", "-t", "はし"}},
        {{"-tablegaiji", "-", "-t", "はし"}, {"-tg", "-", "-t", "はし"}},
        {{"-makegaiji", "-t", "はし"}, {"-mg", "-t", "はし"}},
        {{"-title", "はし"}, {"-t", "はし"}},
        {{"-v", "-agreement", "はし", "橋"}, {"-v", "-ak", "はし", "橋"}},
        {{"-v", "-condition", "はし"}, {"-v", "-ck", "はし"}},
        {{"-v", "-conpound2", "3", "はし"}, {"-v", "-pk2", "3", "はし"}},
        {{"-book", "1", "-t", "はし"}, {"-b", "1", "-t", "はし"}},
        {{"-bookskip", "2", "-t", "はし"}, {"-bs", "2", "-t", "はし"}},
        {{"-drive", disc.path(), "-t", "はし"}, {"-d", disc.path(), "-t", "はし"}},
        {{"-endcount", "3", "はし"}, {"-e", "3", "はし"}},
        {{"-dump", "1", "2"}, {"-hd", "1", "2"}},
        {{"-strdump", "1"}, {"-sd", "1"}},
        {{"-verbose", "-t", "はし"}, {"-v", "-t", "はし"}},
        {{"-help"}, {"-?"}},
    };
    for (const Case& c : cases) {
        RunResult longRun = RunQz(kDosV, With(disc, c.longForm));
        RunResult shortRun = RunQz(kDosV, With(disc, c.shortForm));
        EXPECT_EQ(longRun.status, shortRun.status) << c.longForm[0];
        EXPECT_EQ(longRun.out, shortRun.out) << c.longForm[0];
        EXPECT_EQ(longRun.err, shortRun.err) << c.longForm[0];
        EXPECT_EQ(longRun.err.find("というオプションはありません"), std::string::npos) << c.longForm[0];
    }
}

}  // namespace
}  // namespace qztest
