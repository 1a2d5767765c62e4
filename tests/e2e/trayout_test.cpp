// trayout as a user runs it, on this machine's own CD-ROM devices (the stand-in tests in
// tests/trayout reach every other path).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/cdrom.h"

namespace qztest {
namespace {

const std::string kTrayout = TRAYOUT_PATH;

TEST(TrayoutRunTest, WithoutDrivesNothingIsEjectedAndNothingSaid) {
    if (!CdromDeviceNames().empty()) {
        // GTEST_SKIP returns from the test body, so the program is not started at all where a
        // drive is listed.
        GTEST_SKIP() << "this machine has CD-ROM drives, whose discs a run would eject";
    }
    // Usage gives -a as the default, so all three runs ask for every drive; without a drive even
    // -v has no device name to print.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"-v"}, {"-v", "-a"}}) {
        RunResult result = RunProgram(kTrayout, arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
}

TEST(TrayoutRunTest, ADeviceThatDoesNotOpenIsPassedOver) {
    RunResult result = RunProgram(kTrayout, {"-v", "no-such-device", "/nonexistent/sr9"});
    EXPECT_EQ(result.status, 0);
    // No line end separates the two reports, and the status stays 0 although neither device
    // opened.
    EXPECT_EQ(result.out, "Eject no-such-device .Eject /nonexistent/sr9 .");
}

TEST(TrayoutRunTest, QuestionMarkWritesTheUsage) {
    RunResult result = RunProgram(kTrayout, {"-?"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // This plain literal is compared byte for byte under the default LC_ALL=C; the UTF-8 case
    // below needs a u8 literal instead.
    EXPECT_EQ(result.err,
              "TRAYOUT.EXE Ver.1.01            Copyright (C) 2026 the qz developers; MIT License\n"
              "使い方: TRAYOUT [-オプション] [デバイス名] [デバイス名 ... ] \n"
              "        -a | 全てのCD-ROMを排出する[デフォルト]\n"
              "        -v | バーボーズモード\n"
              "        -? | このメッセージを出力する\n");
}

TEST(TrayoutRunTest, ItsUsageIsUtf8OnAUtf8Console) {
    RunOptions options;
    // The assignment replaces the default LC_ALL=C, because the program gets these entries as its
    // whole environment.
    options.environment = {"LC_ALL=C.UTF-8"};
    RunResult result = RunProgram(kTrayout, {"-?"}, options);
    EXPECT_NE(result.err.find(U8(u8"        -v | バーボーズモード\n")), std::string::npos) << result.err;
}

}  // namespace
}  // namespace qztest
