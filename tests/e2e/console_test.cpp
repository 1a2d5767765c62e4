// The viewer on a UTF-8 console: its Shift-JIS texts read as UTF-8, and keywords typed in UTF-8
// are prepared as their Shift-JIS form would be.
#include <gtest/gtest.h>

#include "book.h"
#include "fixtures.h"

namespace qztest {
namespace {

const std::vector<std::string> kUtf8Console = {"LC_ALL=C.UTF-8"};

mkbook::Disc TwoBooks() {
    mkbook::Disc disc;
    disc.books = {EmptyBook(1, U8(u8"国語辞典"), "KOKUGO"), EmptyBook(2, U8(u8"百科事典"), "HYAKKA")};
    return disc;
}

TEST(ConsoleTest, ListingReadsAsUtf8WithBoxDrawingRules) {
    DiscDir disc(TwoBooks());
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-bc"}, kUtf8Console);
    std::string rule = U8(u8"  ──── ──────── ────────────────────────\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, U8(u8"【本ＱＺに含まれる文献】\n  No.  ファイル 文 献 名\n") + rule +
                              U8(u8"     1 KOKUGO   国語辞典\n     2 HYAKKA   百科事典\n") + rule);
}

TEST(ConsoleTest, MessagesReadAsUtf8) {
    RunResult result = RunQz(kPc98, {"-d", "/nowhere", "-z"}, kUtf8Console);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(U8(u8"エラー: '-z'というオプションはありません．\n")), std::string::npos);
    EXPECT_EQ(result.err.substr(0, 32), "QZ.EXE Ver.3.11 (for PC-9801)   ");
}

TEST(ConsoleTest, Utf8KeywordsArePreparedAsShiftJis) {
    DiscDir disc(TwoBooks());
    struct Case {
        std::string typed;
        std::string trace;
    };
    const Case cases[] = {
        {U8(u8"がっこう"), U8(u8"KeyList[ 0] lng=0 inc=0 ref=1 sit=0 con=0 key=ガッコウ\n")},
        {U8(u8"ｶﾞｯｺｳ*"), U8(u8"KeyList[ 0] lng=0 inc=2 ref=1 sit=0 con=0 key=ガッコウ\n")},
        {U8(u8"学校"), U8(u8"KeyList[ 0] lng=1 inc=0 ref=1 sit=0 con=0 key=学校\n")},
        {U8(u8"〜"), U8(u8"KeyList[ 0] lng=1 inc=0 ref=1 sit=0 con=0 key=～\n")},
    };
    for (const Case& c : cases) {
        RunResult result = RunQz(kDosV, {"-d", disc.path(), "-b", "1", "-v", c.typed}, kUtf8Console);
        EXPECT_EQ(LinesStartingWith(result.out, "KeyList["), c.trace) << c.typed;
    }
}

TEST(ConsoleTest, KeywordWithoutShiftJisCodeIsAnError) {
    DiscDir disc(TwoBooks());
    RunResult result = RunQz(kDosV, {"-d", disc.path(), U8(u8"a😀b")}, kUtf8Console);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(U8(u8"エラー: キーワード'a〓b'にはシフトJISで表せない文字(U+1F600)があります．\n")),
              std::string::npos);
}

// A keyword typed in UTF-8 on a Shift-JIS console (the C locale of many containers and ssh
// sessions) would find nothing: one that is no Shift-JIS is an error that says how to type it.
TEST(ConsoleTest, KeywordThatIsNotShiftJisOnAShiftJisConsoleIsAnError) {
    DiscDir disc(TwoBooks());
    const std::string typed = U8(u8"はし");  // E3 81 AF E3 81 97: the last lead byte has no trail byte
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-b", "1", typed}, {"LC_ALL=C"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, UsageText(kDosV, "キーワード'" + typed +
                                               "'はシフトJISではありません．UTF-8で入力するときは環境変数QZCONSOLEを"
                                               "utf-8にしてください．\n"));
    // Shift-JIS of every kind, half-width kana and single bytes of their own included, is taken
    RunResult taken = RunQz(kDosV, {"-d", disc.path(), "-b", "1", "-v", "がｶﾞ\x80\xA0"}, {"LC_ALL=C"});
    EXPECT_EQ(LinesStartingWith(taken.out, "KeyList["), "KeyList[ 0] lng=1 inc=0 ref=1 sit=0 con=0 key=ガガ　　\n");  // single bytes widen to the blank
}

TEST(ConsoleTest, WordThatIsNotUtf8IsTakenAsTyped) {
    DiscDir disc(TwoBooks());
    // the Shift-JIS bytes of がっこう are no UTF-8: they reach the KeyList unchanged
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-b", "1", "-v", "がっこう"}, kUtf8Console);
    EXPECT_EQ(LinesStartingWith(result.out, "KeyList["),
              U8(u8"KeyList[ 0] lng=0 inc=0 ref=1 sit=0 con=0 key=ガッコウ\n"));
}

TEST(ConsoleTest, ShiftJisConsoleGetsBytesUnchanged) {
    DiscDir disc(TwoBooks());
    for (const char* locale : {"LC_ALL=C", "LC_ALL=POSIX"}) {
        RunResult result = RunQz(kDosV, {"-d", disc.path(), "-bc"}, {locale});
        EXPECT_NE(result.out.find("     1 KOKUGO   国語辞典\n"), std::string::npos) << locale;
    }
}

// One entry, read がいじ, whose body line holds JIS codes that the renderer writes as the
// Shift-JIS of display codes: 7F21 (F040, the first code of the user-defined area), the first and
// last codes of the rows 0x76 and 0x77 (EB9F, EBFC, EC40, EC9E), and the rows on either side of
// them, 7521 (EB40) and 7821 (EC9F).
mkbook::Disc DisplayCodeBook() {
    mkbook::Book book;
    mkbook::TextStream line;
    line.Raw("\x7F\x21").Raw("\x76\x21\x76\x7E\x77\x21\x77\x7E").Raw("\x75\x21\x78\x21");
    mkbook::AddEntry(book, mkbook::TextStream(U8(u8"がいじ")), {line}, {.kana = {U8(u8"がいじ")}});
    book.indexes.push_back({.type = 0x90});
    return OneBookDisc(mkbook::BuildBook(book).bytes);
}

// The DOS/V build leaves its console to code page 932, which knows the user-defined area but
// not the rows 0x76 and 0x77; the PC-9801 build shows those rows as U+E800 on, 94 codes a row.
TEST(ConsoleTest, DisplayCodesOfEachBuildOnAUtf8Console) {
    DiscDir disc(DisplayCodeBook());
    struct Case {
        Build build;
        std::string line;  // the body line as a UTF-8 console shows it
    };
    const std::string unknown = U8(u8"\uFFFD");
    const Case cases[] = {
        {kDosV, U8(u8"\uE000") + unknown + unknown + unknown + unknown + unknown + unknown},
        {kPc98, U8(u8"\uE000\uE800\uE85D\uE85E\uE8BB") + unknown + unknown},
    };
    for (const Case& c : cases) {
        RunResult result = RunQz(c.build, {"-d", disc.path(), U8(u8"がいじ")}, kUtf8Console);
        EXPECT_EQ(result.status, 0) << c.build.program;
        EXPECT_EQ(result.err, "") << c.build.program;
        EXPECT_EQ(result.out, U8(u8"『出典：小辞典』\n\nがいじ\n") + c.line + "\n\n") << c.build.program;
    }
}

}  // namespace
}  // namespace qztest
