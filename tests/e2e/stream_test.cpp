// Query streams end to end (--queries): each line of the stream is a query run on the disc that
// the program opens once, and writes exactly what the separate run of the command line with that
// line writes, as text or as JSON Lines (where each object carries its query's line number and
// each query ends with a summary). A query that fails reports its line on standard error and the
// stream goes on; the status is the highest of the queries' statuses. Lines are split into words
// as a shell splits plain and quoted words; blank lines and comment lines are passed over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "book.h"
#include "fixtures.h"
#include "source.h"

namespace qztest {
namespace {

using mkbook::Layout;

// Book 1, 小辞典: entries found by every kind of search, on indexes of several pages, with
// emphasis, a reference, a sub- and a superscript and a gaiji; a compound search of a forward
// and backward item and an item with an index of its own. The Shift-JIS codes of ソ and 表 end
// in the byte of a backslash.
const char8_t kDictionarySource[] = u8R"([book]
number = 1
title = 小辞典
directory = JITEN
page-fill = 80
index = forward-kana grouped
index = forward-notation
index = forward-alphabet
index = backward-kana grouped
index = condition-kana grouped
compound-item = 1 料理名 forward backward
compound-item = 1 材料 own grouped

[entry]
head = がっこう【学校】
kana = がっこう
notation = 学校
alphabet = school
> まなびや。{b}学ぶ{/b}ところ。

[entry]
head = かっこう【格好】
kana = かっこう
notation = 格好
> すがた。

[entry]
head = がくせい【学生】
kana = がくせい
notation = 学生
alphabet = student
> まなぶひと。→{ref}がっこう{/ref}

[entry]
head = はし【橋】
kana = はし
notation = 橋
alphabet = bridge
> かわをわたる。

[entry]
head = はし【箸】
kana = はし
notation = 箸
> たべるどうぐ。

[entry]
head = はじ【恥】
kana = はじ
notation = 恥
> はずかしいこと。

[entry]
head = かじ【火事】
kana = かじ
notation = 火事
> {gaiji A121}ひのようじん。

[entry]
head = だいがく【大学】
kana = だいがく
notation = 大学
alphabet = university
> たかいがっこう。

[entry]
head = おんがく【音楽】
kana = おんがく
notation = 音楽
alphabet = music
> おとのげいじゅつ。H{sub}2{/sub}Oとx{sup}2{/sup}。

[entry]
head = みそしる【味噌汁】
kana = みそしる
notation = 味噌汁
compound-key = 1 料理名 味噌汁
compound-key = 1 材料 みそ
compound-key = 1 材料 だし
> だしにみそをといたしる。

[entry]
head = すし【寿司】
kana = すし
notation = 寿司
compound-key = 1 料理名 寿司
compound-key = 1 材料 こめ
> すめしのりょうり。

[entry]
head = ごはん【御飯】
kana = ごはん
notation = 御飯
compound-key = 1 料理名 御飯
compound-key = 1 材料 こめ
> たいたこめ。

[entry]
head = ソース
kana = そーす
alphabet = sauce
> {b}表{/b}にかける。

[gaiji]
width = full
code = A121
> .......##.......
> ......####......
> ......#..#......
> .....##..##.....
> .....#.##.#.....
> ....##.##.##....
> ....#..##..#....
> ...##..##..##...
> ...#...##...#...
> ..##...##...##..
> ..#..........#..
> .##....##....##.
> .#.....##.....#.
> ##............##
> ################
> ................
)";

// Book 2, 用語集: a kana forward index only, whose first page holds カキ with an entry id the
// searches do not know and whose second page holds ハシ; and a font of three gaiji, which take
// display codes when the book is opened.
mkbook::DiscBook Glossary(Layout layout) {
    mkbook::Book book = Words({u8"かき【柿】", u8"はし【橋】"});
    mkbook::IndexItem odd = Plain(u8"カキ", book.entries[0]);
    odd.id = 0x40;
    mkbook::GaijiFont font{.glyphs = mkbook::DistinctGlyphs(3)};
    mkbook::DiscBook entry;
    if (layout == Layout::kCatalog) {
        book.fonts.fullWidth = font;
    } else {
        entry.fullWidthGaiji = mkbook::FontBytes(font);
    }
    entry.number = 2;
    entry.title = U8(u8"用語集");
    entry.directory = "YOUGO";
    entry.bookFile = WithIndexOfType(book, 0x90, true, {odd, Plain(u8"ハシ", book.entries[1], true)}).bytes;
    return entry;
}

mkbook::Disc StreamDisc(Layout layout) {
    std::string source = std::string("[disc]\nlayout = ") + (layout == Layout::kCatalog ? "catalog" : "catalogs") +
                         "\n\n" + U8(kDictionarySource);
    mkbook::Disc disc = mkbook::CompileSource(source).disc;
    disc.books.push_back(Glossary(layout));
    return disc;
}

// A line of a stream and the words a shell makes of it; no words: a line that is passed over.
struct StreamLine {
    std::string text;
    std::vector<std::string> words;
};

// What a stream is expected to write.
struct Expected {
    std::string out;
    std::string err;
    int status = 0;
};

// The separate run's messages as the stream reports them for line `number` of `file`: a message
// "qz: MESSAGE" becomes "qz: FILE:N: MESSAGE", and of the usage text only its line "エラー: ...",
// in Shift-JIS or on a UTF-8 console in UTF-8.
std::string StreamMessages(const std::string& file, int number, const std::string& separateErr) {
    std::string prefix = "qz: " + file + ":" + std::to_string(number) + ": ";
    std::string messages;
    for (const std::string& line : Lines(separateErr)) {
        if (line.starts_with("qz: ")) {
            messages += prefix + line.substr(4) + "\n";
        } else if (line.starts_with("エラー: ") || line.starts_with(U8(u8"エラー: "))) {
            messages += prefix + line + "\n";
        }
    }
    return messages;
}

// The summary that ends query `number` of a stream in JSON output.
std::string Summary(int number, int status, size_t hits) {
    return "{\"query\":" + std::to_string(number) + ",\"status\":" + std::to_string(status) + ",\"hits\":" +
           std::to_string(hits) + "}\n";
}

// The JSON Lines of a separate run as query `number` of a stream writes them: "query":N first in
// every object, then the query's summary.
std::string StreamJson(int number, const RunResult& separate) {
    std::string json;
    std::vector<std::string> objects = Lines(separate.out);
    for (const std::string& object : objects) {
        json += "{\"query\":" + std::to_string(number) + "," + object.substr(1) + "\n";
    }
    return json + Summary(number, separate.status, objects.size());
}

// Adds query `number` of `file`, whose separate run gave `separate`, to what the stream writes.
void AddQuery(Expected& expected, const std::string& file, int number, const RunResult& separate, bool json) {
    expected.out += json ? StreamJson(number, separate) : separate.out;
    expected.err += StreamMessages(file, number, separate.err);
    expected.status = std::max(expected.status, separate.status);
}

// Where two long outputs first differ, with the lines there; empty when they are equal.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    if (expected == actual) {
        return "";
    }
    size_t at = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first - expected.begin();
    size_t lineStart = at == 0 ? 0 : expected.rfind('\n', at - 1) + 1;
    size_t line = std::count(expected.begin(), expected.begin() + lineStart, '\n') + 1;
    auto lineAt = [&](const std::string& text) {
        return lineStart >= text.size() ? std::string("(end)") : text.substr(lineStart, text.find('\n', lineStart) - lineStart);
    };
    return "line " + std::to_string(line) + " (of " + std::to_string(std::count(expected.begin(), expected.end(), '\n')) +
           " expected, " + std::to_string(std::count(actual.begin(), actual.end(), '\n')) + " written)\n  expected: " +
           lineAt(expected) + "\n  written:  " + lineAt(actual);
}

struct StreamCase {
    Layout layout;
    bool json;
};

std::string CaseName(const StreamCase& c) {
    return std::string(c.layout == Layout::kCatalog ? "Catalog" : "Catalogs") + (c.json ? "Json" : "Text");
}

void PrintTo(const StreamCase& c, std::ostream* os) { *os << CaseName(c); }

class StreamTest : public testing::TestWithParam<StreamCase> {
protected:
    StreamTest() : disc_(StreamDisc(GetParam().layout)) { WriteFileBytes(work_.path() / "JITEN.EGn", "A121=(!)\n"); }

    // The command line's own words; --queries FILE stands between them.
    std::vector<std::string> Before() const { return {"-d", disc_.path()}; }
    std::vector<std::string> After() const {
        std::vector<std::string> words = {"-b", "1"};
        if (GetParam().json) {
            words.push_back("--json");
        }
        return words;
    }

    // The separate run of `line`: the command line's own words, then the line's.
    RunResult Separate(const std::vector<std::string>& line) const {
        std::vector<std::string> words = Before();
        std::vector<std::string> after = After();
        words.insert(words.end(), after.begin(), after.end());
        words.insert(words.end(), line.begin(), line.end());
        return RunQz(kDosV, words);
    }

    RunResult Stream(const std::string& file) const {
        std::vector<std::string> words = Before();
        words.insert(words.end(), {"--queries", file});
        std::vector<std::string> after = After();
        words.insert(words.end(), after.begin(), after.end());
        return RunQz(kDosV, words);
    }

    // The distinct lines that the stream cycles through.
    std::vector<StreamLine> Cycle() const {
        std::string table = (work_.path() / "JITEN.EGn").string();
        // the first query opens book 2, whose gaiji take display codes before those of book 1
        return {
            {"# 小辞典と用語集", {}},
            {"-b YOU -t はし", {"-b", "YOU", "-t", "はし"}},
            {"はし", {"はし"}},
            {"-t か*", {"-t", "か*"}},
            {"'*がく'", {"*がく"}},
            {"-t はし はじ", {"-t", "はし", "はじ"}},
            {"-ck \"か*\" -t", {"-ck", "か*", "-t"}},
            {"", {}},
            {"-b 2 '*はし'", {"-b", "2", "*はし"}},
            {"-t -pk1 2 こめ", {"-t", "-pk1", "2", "こめ"}},
            {"-pk1 1 *汁", {"-pk1", "1", "*汁"}},
            {"-endcount 3 はじ", {"-endcount", "3", "はじ"}},
            {"-unknown はし", {"-unknown", "はし"}},
            {"-title -ak 学* -ak s*", {"-title", "-ak", "学*", "-ak", "s*"}},
            {"  \t ", {}},
            {"-t \"はし はじ\"", {"-t", "はし はじ"}},
            {"-b 2 かき", {"-b", "2", "かき"}},
            {"-ug -ak かじ", {"-ug", "-ak", "かじ"}},
            {"-tg " + table + " -ak かじ", {"-tg", table, "-ak", "かじ"}},
            {"-ak かじ", {"-ak", "かじ"}},
            {"  # -unknown", {}},
            {"-to がっこう", {"-to", "がっこう"}},
        };
    }

    TempDir work_;
    DiscDir disc_;
};

TEST_P(StreamTest, EachQueryWritesWhatItsSeparateRunWrites) {
    std::vector<StreamLine> cycle = Cycle();
    std::vector<RunResult> separate;
    for (const StreamLine& line : cycle) {
        separate.push_back(line.words.empty() ? RunResult{} : Separate(line.words));
    }
    // the cycle holds queries that find entries, a missing index (2), an unknown entry id (1) and
    // a command-line error (2)
    auto separateOf = [&](const std::string& text) {
        size_t i = std::find_if(cycle.begin(), cycle.end(), [&](const StreamLine& l) { return l.text == text; }) - cycle.begin();
        return i < cycle.size() ? separate[i] : RunResult{};
    };
    for (const char* found : {"はし", "-b YOU -t はし", "-ak かじ"}) {
        ASSERT_EQ(separateOf(found).status, 0) << found;
        ASSERT_NE(separateOf(found).out, "") << found;
    }
    ASSERT_EQ(separateOf("-b 2 '*はし'").status, 2);
    ASSERT_EQ(separateOf("-b 2 かき").status, 1);
    ASSERT_EQ(separateOf("-unknown はし").status, 2);

    const std::string file = work_ / "queries.txt";
    std::string stream;
    Expected expected;
    int queries = 0;
    for (int number = 1; queries < 10000; ++number) {
        size_t i = (number - 1) % cycle.size();
        stream += cycle[i].text + "\n";
        if (!cycle[i].words.empty()) {
            ++queries;
            AddQuery(expected, file, number, separate[i], GetParam().json);
        }
    }
    WriteFileBytes(file, stream);

    RunResult result = Stream(file);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, expected.status);
    EXPECT_EQ(FirstDifference(expected.out, result.out), "");
    EXPECT_EQ(FirstDifference(expected.err, result.err), "");
}

TEST_P(StreamTest, StatusIsTheHighestOfTheQueries) {
    struct Case {
        std::vector<StreamLine> lines;
        int status;
    };
    const StreamLine found = {"はし", {"はし"}};
    const StreamLine nothing = {"ぱん", {"ぱん"}};
    const StreamLine unknownId = {"-b 2 かき", {"-b", "2", "かき"}};
    const StreamLine noIndex = {"-b 2 *はし", {"-b", "2", "*はし"}};
    const Case cases[] = {
        {{found, nothing}, 0},
        {{found, unknownId, found}, 1},
        {{noIndex, found}, 2},
        {{noIndex, unknownId}, 2},
        {{unknownId, noIndex, nothing}, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = work_ / ("status" + std::to_string(++n) + ".txt");
        std::string stream;
        Expected expected;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            stream += c.lines[i].text + "\n";
            AddQuery(expected, file, static_cast<int>(i + 1), Separate(c.lines[i].words), GetParam().json);
        }
        WriteFileBytes(file, stream);
        RunResult result = Stream(file);
        EXPECT_EQ(expected.status, c.status) << stream;
        EXPECT_EQ(result.status, c.status) << stream;
        EXPECT_EQ(result.out, expected.out) << stream;
        EXPECT_EQ(result.err, expected.err) << stream;
    }
}

TEST_P(StreamTest, OptionsOutsideTheQueryOptionsAreRefusedByLine) {
    // each refused line is a command-line error of its own; the lines around it still run
    const std::vector<std::string> refused = {
        "-d /nowhere はし", "-v はし", "-rc", "-bc", "-pc", "-cr", "-bs 2 はし", "-hd 1", "-sd 1", "-lg", "-mg",
        "-qzg はし", "--json はし", "--queries other.txt", "--help", "--version", "-help",
    };
    const std::string file = work_ / "refused.txt";
    std::string stream;
    Expected expected;
    RunResult found = Separate({"-t", "はし"});
    for (size_t i = 0; i < refused.size(); ++i) {
        stream += refused[i] + "\n-t はし\n";
        int number = static_cast<int>(2 * i + 1);
        if (GetParam().json) {
            expected.out += Summary(number, 2, 0);
        }
        AddQuery(expected, file, number + 1, found, GetParam().json);
    }
    WriteFileBytes(file, stream);
    RunResult result = Stream(file);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(FirstDifference(expected.out, result.out), "");
    std::vector<std::string> messages = Lines(result.err);
    ASSERT_EQ(messages.size(), refused.size()) << result.err;
    for (size_t i = 0; i < refused.size(); ++i) {
        std::string prefix = "qz: " + file + ":" + std::to_string(2 * i + 1) + ": エラー: ";
        EXPECT_TRUE(messages[i].starts_with(prefix)) << refused[i] << "\n" << messages[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, StreamTest,
                         testing::Values(StreamCase{Layout::kCatalog, false}, StreamCase{Layout::kCatalog, true},
                                         StreamCase{Layout::kCatalogs, false}, StreamCase{Layout::kCatalogs, true}),
                         [](const auto& info) { return CaseName(info.param); });

// A stream of `lines` on standard input (--queries -, the last line without its line end) with
// the disc from QZDRIVE and the command line -b 1 -t, and what the separate runs of its lines
// write in `environment`.
struct InputStream {
    Expected expected;
    RunResult result;
};

InputStream RunOnStandardInput(const std::vector<StreamLine>& lines, std::vector<std::string> environment) {
    DiscDir disc(StreamDisc(Layout::kCatalog));
    environment.push_back("QZDRIVE=" + disc.path());
    TempDir work;
    std::string stream;
    InputStream run;
    for (size_t i = 0; i < lines.size(); ++i) {
        stream += lines[i].text + (i + 1 < lines.size() ? "\n" : "");
        if (lines[i].words.empty()) {
            continue;
        }
        std::vector<std::string> words = {"-b", "1", "-t"};
        words.insert(words.end(), lines[i].words.begin(), lines[i].words.end());
        AddQuery(run.expected, "-", static_cast<int>(i + 1), RunQz(kDosV, words, environment), false);
    }
    WriteFileBytes(work.path() / "stdin.txt", stream);
    RunOptions options;
    options.environment = environment;
    options.stdinFile = work.path() / "stdin.txt";
    run.result = RunProgram(kDosV.path, {"-b", "1", "-t", "--queries", "-"}, options);
    return run;
}

// Lines are split as a shell splits words: quotes, backslashes, blanks and tabs, with the
// Shift-JIS characters whose second byte is that of a backslash kept whole; blank and comment
// lines are passed over and still counted. An unknown option echoes the word as it was split.
TEST(StreamInputTest, StandardInputIsSplitAsAShellSplitsWords) {
    const std::vector<StreamLine> lines = {
        {"# headings of every query", {}},
        {"'か*'", {"か*"}},
        {"\"*がく\"", {"*がく"}},
        {"\tはし   はじ  ", {"はし", "はじ"}},
        {"\"はし はじ\"", {"はし はじ"}},
        {"はし\\ はじ", {"はし はじ"}},
        {"ソース", {"ソース"}},
        {"\"ソース\"", {"ソース"}},
        {"'ソ'ース*", {"ソース*"}},
        {"", {}},
        {"-x'a b'", {"-xa b"}},
        {"\"-x\\\"y\"", {"-x\"y"}},
        {"\"-x\\\\y\"", {"-x\\y"}},
        {"\"-x\\y\"", {"-x\\y"}},
        {"'-x\\y'", {"-x\\y"}},
        {"'-x\"y'", {"-x\"y"}},
        {"\"-x'y\"", {"-x'y"}},
        {"-x\\'y", {"-x'y"}},
        {"-x\\ y", {"-x y"}},
        {"-x\\\\y", {"-x\\y"}},
        {"-x\"\"y''z", {"-xyz"}},
        {"-x\"a\"'b'c", {"-xabc"}},
        {"   #  -x", {}},
        {"#", {}},
        {"はし -e", {"はし", "-e"}},
        {"-e 2 はじ", {"-e", "2", "はじ"}},
    };
    InputStream run = RunOnStandardInput(lines, {"LC_ALL=C"});
    // the probes show what they are meant to: keywords found, a word echoed, a missing argument
    ASSERT_NE(run.expected.out.find("だいがく【大学】\n"), std::string::npos);
    ASSERT_NE(run.expected.out.find("ソース\n"), std::string::npos);
    ASSERT_NE(run.expected.err.find("qz: -:11: エラー: '-xa b'というオプションはありません．\n"), std::string::npos);
    ASSERT_NE(run.expected.err.find("qz: -:25: エラー: オプション'-endcount'の後ろに"), std::string::npos);
    EXPECT_EQ(run.result.status, 2);
    EXPECT_EQ(run.result.out, run.expected.out);
    EXPECT_EQ(run.result.err, run.expected.err);
}

// On a UTF-8 console the lines are UTF-8, as the words of a command line are there.
TEST(StreamInputTest, LinesAreTypedAsTheConsoleTakesWords) {
    const std::vector<StreamLine> lines = {
        {U8(u8"はし"), {U8(u8"はし")}},
        {U8(u8"'*がく'"), {U8(u8"*がく")}},
        {U8(u8"\"ソース\""), {U8(u8"ソース")}},
        {U8(u8"-x'あ い'"), {U8(u8"-xあ い")}},
    };
    InputStream run = RunOnStandardInput(lines, {"LC_ALL=C", "QZCONSOLE=utf-8"});
    ASSERT_NE(run.expected.out.find(U8(u8"おんがく【音楽】\n")), std::string::npos);
    ASSERT_NE(run.expected.err.find(U8(u8"qz: -:4: エラー: '-xあ い'というオプションはありません．\n")), std::string::npos);
    EXPECT_EQ(run.result.status, 2);
    EXPECT_EQ(run.result.out, run.expected.out);
    EXPECT_EQ(run.result.err, run.expected.err);
}

}  // namespace
}  // namespace qztest
