// How runs end when the system fails them: output that cannot be written, memory that cannot be
// had. Neither may pass for a normal run, and neither may crash.
#include <gtest/gtest.h>

#include "book.h"
#include "fixtures.h"

namespace qztest {
namespace {

// A book of two entries read はし, with a kana and a notation index.
mkbook::Disc TwoEntryDisc() {
    mkbook::Book book;
    mkbook::AddEntry(book, U8(u8"はし【橋】"), {U8(u8"かわをわたる。")}, {.kana = {U8(u8"はし")}, .notation = {U8(u8"橋")}});
    mkbook::AddEntry(book, U8(u8"はし【箸】"), {U8(u8"たべるどうぐ。")}, {.kana = {U8(u8"はし")}, .notation = {U8(u8"箸")}});
    book.indexes = {{.type = 0x90, .grouped = true}, {.type = 0x91}};
    return OneBookDisc(mkbook::BuildBook(book).bytes);
}

TEST(ExitTest, OutputThatCannotBeWrittenIsNoNormalRun) {
    DiscDir disc(TwoEntryDisc());
    const std::string full = "qz: (文献=小辞典) 標準出力に書き込めません(28)．\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const Case cases[] = {
        {{"-d", disc.path(), "はし"}, full},
        {{"-d", disc.path(), "-v", "-t", "はし"}, full},
        {{"-d", disc.path(), "-rc"}, full},
        {{"-d", disc.path(), "-bc"}, "qz: (文献=) 標準出力に書き込めません(28)．\n"},
        {{"-d", disc.path(), "ぱん"}, ""},  // nothing to write: a normal run
        {{"-?"}, UsageText(kDosV, "")},    // the usage goes to standard error
    };
    for (const Case& c : cases) {
        RunOptions options;
        options.stdoutFile = "/dev/full";
        RunResult result = RunProgram(kDosV.path, c.arguments, options);
        EXPECT_EQ(result.status, c.err.empty() ? 0 : 2) << c.arguments.back();
        EXPECT_EQ(result.err, c.err) << c.arguments.back();
    }
}

// Fails the first, second, third ... allocation of one run in turn, until the run makes fewer.
TEST(ExitTest, EveryAllocationThatFailsEndsTheRunWithStatusTwo) {
    DiscDir disc(TwoEntryDisc());
    const std::vector<std::string> arguments = {"-d", disc.path(), "-v", "-t", "-ak", "は*", "-ak", "箸"};
    RunResult normal = RunProgramAs(QZ_NOMEM_PATH, "qz", arguments);
    ASSERT_EQ(normal.status, 0);
    ASSERT_NE(normal.out.find("はし【箸】\n"), std::string::npos);
    const std::string messages[] = {"メモリーが足りません．\n", "Not enough memory.\n",
                                    "キーワードを保持する為のメモリーが確保できません．\n",
                                    "ブロックエントリーのメモリーが確保できませんでした．\n",
                                    "半角全角変換用ワークメモリーが確保できません．\n"};
    int failing = 1;
    for (;; ++failing) {
        ASSERT_LT(failing, 10000) << "the run never ends normally";
        RunOptions options;
        options.environment = {"LC_ALL=C", "QZTEST_FAIL_ALLOCATION=" + std::to_string(failing)};
        RunResult result = RunProgramAs(QZ_NOMEM_PATH, "qz", arguments, options);
        if (result.status == 0) {
            EXPECT_EQ(result.out, normal.out) << "allocation " << failing;
            break;
        }
        ASSERT_EQ(result.status, 2) << "allocation " << failing << "\n" << result.err;
        bool named = false;
        for (const std::string& message : messages) {
            named = named || result.err.find(message) != std::string::npos ||
                    result.out.find(message) != std::string::npos;
        }
        EXPECT_TRUE(named) << "allocation " << failing << " ended without a message:\n" << result.err;
    }
    EXPECT_GT(failing, 10) << "the run should allocate more than this";
}

}  // namespace
}  // namespace qztest
