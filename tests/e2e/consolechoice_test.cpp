// The console's encoding as QZCONSOLE or the locale chooses it, also a locale that is not
// installed; listings whose rule lines take the columns they took on the DOS display; and the
// words that messages echo, shown as typed.
#include <gtest/gtest.h>

#include <locale.h>

#include <cwchar>
#include <string>
#include <vector>

#include "fixtures.h"

namespace qztest {
namespace {

// The terminal columns that a UTF-8 line takes.
int Columns(const std::string& utf8) {
    locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    locale_t previous = uselocale(locale);
    std::wstring wide(utf8.size() + 1, L'\0');
    size_t count = mbstowcs(wide.data(), utf8.c_str(), wide.size());
    int columns = count == static_cast<size_t>(-1) ? -1 : wcswidth(wide.data(), count);
    uselocale(previous);
    freelocale(locale);
    return columns;
}

// A Shift-JIS line took one column of the DOS display per byte.
TEST(ConsoleChoiceTest, ListingsTakeTheColumnsTheyTookOnTheDosDisplay) {
    DiscDir disc(SampleDisc());
    for (const char* listing : {"-bc", "-rc", "-pc"}) {
        std::vector<std::string> sjis = Lines(RunQz(kDosV, {"-d", disc.path(), listing}).out);
        std::vector<std::string> utf8 = Lines(RunQz(kDosV, {"-d", disc.path(), listing}, {"LC_ALL=C.UTF-8"}).out);
        ASSERT_EQ(utf8.size(), sjis.size()) << listing;
        ASSERT_FALSE(sjis.empty()) << listing;
        bool ruled = false;
        for (size_t i = 0; i < sjis.size(); ++i) {
            EXPECT_EQ(Columns(utf8[i]), static_cast<int>(sjis[i].size())) << listing << ": " << utf8[i];
            ruled = ruled || utf8[i].find(U8(u8"─")) != std::string::npos;
        }
        EXPECT_TRUE(ruled) << listing;
    }
}

// QZCONSOLE overrides the locale; a locale that is not installed still gives its codeset.
TEST(ConsoleChoiceTest, QzconsoleOrTheLocaleNameChoosesTheEncoding) {
    DiscDir disc(SampleDisc());
    const RunResult sjis = RunQz(kDosV, {"-d", disc.path(), "-t", "はし"}, {"LC_ALL=C"});
    const RunResult utf8 = RunQz(kDosV, {"-d", disc.path(), "-t", U8(u8"はし")}, {"LC_ALL=C.UTF-8"});
    ASSERT_NE(sjis.out, utf8.out);
    struct Case {
        std::vector<std::string> environment;
        bool utf8;
    };
    const Case cases[] = {
        {{"LC_ALL=C", "QZCONSOLE=utf-8"}, true},
        {{"LC_ALL=C", "QZCONSOLE=UTF8"}, true},
        {{"LC_ALL=C.UTF-8", "QZCONSOLE=sjis"}, false},
        {{"LC_ALL=C.UTF-8", "QZCONSOLE=Shift_JIS"}, false},
        {{"LC_ALL=C.UTF-8", "QZCONSOLE=CP932"}, false},
        {{"LC_ALL=C.UTF-8", "QZCONSOLE="}, true},  // empty: as if unset
        {{"LANG=xx_YY.UTF-8"}, true},              // not installed
        {{"LANG=xx_YY.utf8@variant"}, true},
        {{"LC_ALL=xx_YY.UTF-8", "LANG=C"}, true},
        {{"LC_CTYPE=xx_YY.UTF-8"}, true},
        {{"LANG=xx_YY.SJIS"}, false},
        {{"LANG=xx_YY"}, false},
        {{"LC_ALL=C"}, false},
    };
    for (const Case& c : cases) {
        std::string keyword = c.utf8 ? U8(u8"はし") : "はし";
        RunResult result = RunQz(kDosV, {"-d", disc.path(), "-t", keyword}, c.environment);
        EXPECT_EQ(result.status, 0) << c.environment[0];
        EXPECT_EQ(result.out, c.utf8 ? utf8.out : sjis.out) << testing::PrintToString(c.environment);
    }
}

TEST(ConsoleChoiceTest, AnUnknownQzconsoleValueIsAUsageError) {
    const std::string message = "環境変数QZCONSOLEの値'latin1'は使えません．utf-8かsjisを指定してください．\n";
    for (const Build& build : kBuilds) {
        RunResult result = RunQz(build, {"-d", "/nowhere", "はし"}, {"LC_ALL=C", "QZCONSOLE=latin1"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, UsageText(build, message));
    }
    RunOptions options;
    options.environment = {"LC_ALL=C", "QZCONSOLE=latin1"};
    RunResult usage = RunProgram(PGLOOK_PATH, {});
    RunResult pglook = RunProgram(PGLOOK_PATH, {"FILE"}, options);
    EXPECT_EQ(pglook.status, 1);
    EXPECT_EQ(pglook.err, message + usage.err);
    RunResult trayout = RunProgram(TRAYOUT_PATH, {"-v", "no-such-device"}, options);
    EXPECT_EQ(trayout.status, 1);
    EXPECT_EQ(trayout.out, "");
    EXPECT_EQ(trayout.err, message + RunProgram(TRAYOUT_PATH, {"-?"}).err);
}

// On a UTF-8 console an unknown option, a book request and a table name are echoed as typed.
TEST(ConsoleChoiceTest, MessagesEchoWordsAsTyped) {
    mkbook::Disc twoBooks;
    twoBooks.books = {EmptyBook(1, U8(u8"国語辞典"), "KOKUGO"), EmptyBook(2, U8(u8"百科事典"), "HYAKKA")};
    DiscDir disc(twoBooks);
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"-xyzあ"}, U8(u8"'-xyzあ'というオプションはありません．\n")},
        {{"-b", U8(u8"すし"), U8(u8"はし")}, U8(u8"すしというディレクトリ名も文献No.も見つからないので")},
        {{"-b", "1", "-tg", U8(u8"すし.tbl"), U8(u8"はし")}, U8(u8"すし.tblという外字テーブルファイルは見つかりません．\n")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"-d", disc.path()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        RunResult result = RunQz(kDosV, arguments, {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace qztest
