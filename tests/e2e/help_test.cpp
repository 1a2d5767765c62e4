// --help and --version of every program: the usage text, as each program writes it to standard
// error for its own usage path, goes to standard output with status 0, the viewer's followed by
// its long options; --version is one line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"

namespace qztest {
namespace {

struct Program {
    std::string path;
    std::vector<std::string> usagePath;  // arguments whose run writes the usage to standard error
    int usageStatus;
    std::string version;
    std::string longOptions = "";  // what --help adds to the usage text
};

// The viewer's options beyond the DOS program's, which only --help lists.
const std::string kLongOptions =
    "\n"
    "             --json  | JSON Lines(UTF-8)出力\n"
    "   --queries <File>  | ファイルの各行を検索する(-は標準入力)\n"
    "     --shelf <Path>  | 本棚の全部の本を検索する(環境変数QZSHELFでも可)\n"
    "      --interactive  | プロンプトで次々に検索する\n"
    "  --fulltext <Text>  | 本文にTextの語を全部含む項目を検索する\n"
    "   --fulltext-index  | 選んだ本の全文索引を作る\n"
    "  --serve <[Addr:]Port> | ブラウザーで読むページを配る\n"
    "   --help --version  | 使い方 / 版数表示\n";

TEST(HelpTest, HelpAndVersionGoToStandardOutputWithStatusZero) {
    const std::string notice = " -- Copyright (C) 2026 the qz developers; MIT License\n";
    const Program programs[] = {
        {QZ_PATH, {"-help"}, 2, "qz 3.11 (for DOS/V)" + notice, kLongOptions},
        {QZ98_PATH, {"-?"}, 2, "qz98 3.11 (for PC-9801)" + notice, kLongOptions},
        {PGLOOK_PATH, {}, 1, "pglook 1.01" + notice},
        {TRAYOUT_PATH, {"-?"}, 1, "trayout 1.01" + notice},
        {MKBOOK_PATH, {}, 1, "mkbook 1.0" + notice},
    };
    for (const Program& program : programs) {
        RunResult usage = RunProgram(program.path, program.usagePath);
        EXPECT_EQ(usage.status, program.usageStatus) << program.path;
        EXPECT_EQ(usage.out, "") << program.path;
        RunResult help = RunProgram(program.path, {"--help"});
        EXPECT_EQ(help.status, 0) << program.path;
        EXPECT_EQ(help.err, "") << program.path;
        EXPECT_EQ(help.out, usage.err + program.longOptions) << program.path;
        RunResult version = RunProgram(program.path, {"--version"});
        EXPECT_EQ(version.status, 0) << program.path;
        EXPECT_EQ(version.out, program.version);
    }
    EXPECT_EQ(RunProgram(QZ_PATH, {"--help"}).out, UsageText(kDosV, "") + kLongOptions);
}

}  // namespace
}  // namespace qztest
