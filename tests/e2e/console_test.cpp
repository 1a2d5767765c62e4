// The viewer on a UTF-8 console: its Shift-JIS texts read as UTF-8, and keywords typed in UTF-8
// are prepared as their Shift-JIS form would be.
#include <gtest/gtest.h>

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
    std::string rule = U8(u8"  ── ──── ────────────\n");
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
        {U8(u8"ｶﾞｯｺｳ*"), U8(u8"KeyList[ 0] lng=1 inc=2 ref=1 sit=0 con=0 key=カ゛ッコウ\n")},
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

}  // namespace
}  // namespace qztest
