// The usage text: -help, -?, and the order in which command-line errors are found.
#include <gtest/gtest.h>

#include "fixtures.h"

namespace qztest {
namespace {

// Each TEST_P body runs once for qz and once for qz98, the entries of kBuilds; GetParam() is the
// build to start.
class UsageTest : public testing::TestWithParam<Build> {};

TEST_P(UsageTest, HelpWritesUsageWithoutErrorLine) {
    for (const char* option : {"-help", "-?"}) {
        RunResult result = RunQz(GetParam(), {option});
        EXPECT_EQ(result.status, 2) << option;
        EXPECT_EQ(result.out, "") << option;
        EXPECT_EQ(result.err, UsageText(GetParam(), "")) << option;
    }
}

TEST_P(UsageTest, UnknownOptionAddsItsErrorLine) {
    // -d takes /nowhere as its value, and the error expected is about -x, not about that
    // directory.
    RunResult result = RunQz(GetParam(), {"-d", "/nowhere", "-x", "word"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, UsageText(GetParam(), "'-x'というオプションはありません．\n"));
}

// The lambda ends each test name with the program's name, as in
// Builds/UsageTest.UnknownOptionAddsItsErrorLine/qz98.
INSTANTIATE_TEST_SUITE_P(Builds, UsageTest, testing::ValuesIn(kBuilds),
                         [](const auto& info) { return std::string(info.param.program); });

TEST(UsageTest, ErrorsComeInCommandLineOrder) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // -b as the last word has no value, and its message names -book. An empty error stands for the
    // usage alone: -help ends the reading before -x is seen, while -x given first is reported.
    const Case cases[] = {
        // a wrong option is found before the missing drive
        {{"-x"}, "'-x'というオプションはありません．\n"},
        {{"word", "-b"}, "オプション'-book'の後ろにディレクトリー名または本番号がありません．\n"},
        // the first wrong word wins
        {{"-y", "-x"}, "'-y'というオプションはありません．\n"},
        {{"-hd", "-x"}, "ページ番号が指定されていません．\n"},
        {{"-help", "-x"}, ""},
        {{"-x", "-help"}, "'-x'というオプションはありません．\n"},
    };
    for (const Case& c : cases) {
        RunResult result = RunQz(kDosV, c.arguments);
        EXPECT_EQ(result.status, 2) << c.arguments[0];
        EXPECT_EQ(result.err, UsageText(kDosV, c.error)) << c.arguments[0];
    }
}

}  // namespace
}  // namespace qztest
