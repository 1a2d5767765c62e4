// pglook end to end: its command line, its messages and statuses, the pages it dumps and the
// text column of its four modes; and that a page of a book looks as the viewer's -hd shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book.h"
#include "fixtures.h"

namespace qztest {
namespace {

const std::string kPglook = PGLOOK_PATH;

const std::string kUsage =
    "PGLOOK.EXE Ver.1.01             Copyright (C) 2026 the qz developers; MIT License\n"
    "使い方: PGLOOK [-オプション] <ファイル名> [開始ページ] [ダンプページ数]\n"
    "        -d | DEC漢字(EUC)としてコードを解釈する．\n"
    "        -e | EBCDICとしてコードを解釈する．\n"
    "        -j | JIS漢字としてコードを解釈する．\n"
    "        -s | シフトJIS漢字としてコードを解釈する．\n";

// A file in a directory of its own, where pglook runs.
class PglookTest : public testing::Test {
protected:
    void Write(const std::string& bytes) { WriteFileBytes(dir_.path() / "FILE", bytes); }
    RunResult Run(const std::vector<std::string>& arguments) {
        RunOptions options;
        options.directory = dir_.path();
        return RunProgram(kPglook, arguments, options);
    }
    TempDir dir_;
};

// Bytes whose every 16-byte line differs from the others: line n holds n in its first two bytes.
std::string NumberedLines(size_t lines) {
    std::string bytes;
    for (size_t n = 0; n < lines; ++n) {
        bytes += static_cast<char>(n >> 8);
        bytes += static_cast<char>(n & 0xFF);
        bytes += std::string(14, '\x01');
    }
    return bytes;
}

TEST_F(PglookTest, WithoutAFileNameTheUsageIsShown) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"-s"}, {"-x", "-j"}}) {
        RunResult result = Run(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, kUsage);
    }
}

TEST_F(PglookTest, ItsTextsAreUtf8OnAUtf8Console) {
    Write("\x24\x22");
    RunOptions options;
    options.directory = dir_.path();
    options.environment = {"LC_ALL=C.UTF-8"};
    EXPECT_NE(RunProgram(kPglook, {}, options).err.find(U8(u8"使い方: PGLOOK [-オプション]")), std::string::npos);
    EXPECT_NE(RunProgram(kPglook, {"FILE"}, options).out.find(U8(u8"0000 24 22") + std::string(43, ' ') + U8(u8"あ\n")),
              std::string::npos);
}

TEST_F(PglookTest, PagesAndCountsBelowOneEndWithStatusThree) {
    Write(NumberedLines(128));
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const std::string badStart = "開始ページは１以上の値を入力してください．\n";
    const std::string badCount = "ダンプページ数は１以上の値を入力してください．\n";
    const Case cases[] = {
        {{"FILE", "0"}, badStart},
        {{"FILE", " -3"}, badStart},    // a leading blank: not an option
        {{"FILE", "abc"}, badStart},
        {{"FILE", "65536"}, badStart},  // read as 16 bits: 0
        {{"FILE", "1", "0"}, badCount},
        {{"FILE", "1", "x1"}, badCount},
        {{"NOFILE", "0"}, badStart},    // before the file is opened
    };
    for (const Case& c : cases) {
        RunResult result = Run(c.arguments);
        EXPECT_EQ(result.status, 3) << c.arguments[1];
        EXPECT_EQ(result.out, "") << c.arguments[1];
        EXPECT_EQ(result.err, c.err) << c.arguments[1];
    }
}

TEST_F(PglookTest, AFileThatDoesNotOpenIsNamedOnStandardOutput) {
    for (const char* name : {"NOFILE", "."}) {
        RunResult result = Run({name});
        EXPECT_EQ(result.status, 2) << name;
        EXPECT_EQ(result.out, kPglook + ": Can not open " + name + " file.\n");
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(PglookTest, DumpsTheGivenPagesUpToTheEndOfTheFile) {
    Write(NumberedLines(5 * 128 + 2) + "\x24");  // five pages, then two lines and one byte
    RunResult pages = Run({"FILE", "3", "2"});
    EXPECT_EQ(pages.status, 0);
    EXPECT_EQ(LinesStartingWith(pages.out, "Page"), "Page = 00000003\nPage = 00000004\n");
    // page 3 begins with line 0x100 of the file, at byte 0x1000; page 4 ends with line 0x1FF
    EXPECT_NE(pages.out.find("\nPage = 00000003\nOffs -0--1--2--3--4--5--6--7--8--9--A--B--C--D--E--F 0123456789ABCDEF\n"
                             "0000 01 00 01 01 01 01 01 01 01 01 01 01 01 01 01 01 ................\n"),
              std::string::npos);
    EXPECT_NE(pages.out.find("07F0 01 FF 01 01 01 01 01 01 01 01 01 01 01 01 01 01 ................\n"), std::string::npos);
    EXPECT_EQ(pages.out.find("0000 02 00 "), std::string::npos);
    // the last page stops with the file's last byte; no page begins after it
    RunResult last = Run({"FILE", "6", "9"});
    EXPECT_EQ(last.status, 0);
    std::string lastLine = "0020 24                                              $\n";
    ASSERT_GE(last.out.size(), lastLine.size());
    EXPECT_EQ(last.out.substr(last.out.size() - lastLine.size()), lastLine);
    EXPECT_EQ(LinesStartingWith(last.out, "Page"), "Page = 00000006\n");
    EXPECT_EQ(Run({"FILE", "7"}).out, "");
    // by default page 1; options other than the modes are passed over
    EXPECT_EQ(Run({"-x", "FILE"}).out, Run({"FILE", "1", "1"}).out);
}

// The text column of a line in each mode: pairs only in JIS and Shift-JIS modes, "::" for a byte
// 0xA0-0xAF before the last place in every mode, printable ASCII and "." for the rest.
TEST_F(PglookTest, TheModesReadTheTextColumn) {
    const std::string line = "  \x24\x22\x82\xA0\xA1\x21\x01\x41\x5A\x01\x7F\x80\x7E\xA1";
    Write(line);
    struct Case {
        const char* option;
        std::string text;
    };
    const Case cases[] = {
        {"-j", "\xC0\x9E" "あ" ".::!." "\x91\x79" "...~."},
        {"-s", "  $\"" "あ" "::.AZ...~."},
        {"-d", "  $\"" ".::!.AZ...~."},
        {"-e", "  $\"" ".::!.AZ...~."},
        {"-sj", "  $\"" "あ" "::.AZ...~."},  // only the second character counts
    };
    const std::string columns = "0000 20 20 24 22 82 A0 A1 21 01 41 5A 01 7F 80 7E A1 ";
    for (const Case& c : cases) {
        RunResult result = Run({"-e", c.option, "FILE"});  // the last mode wins
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(LinesStartingWith(result.out, "0000"), columns + c.text + "\n") << c.option;
    }
}

// A page of a book file looks in pglook as in the viewer's dump of the same page.
TEST(PglookBookTest, ABookPageIsTheViewersDump) {
    mkbook::Book book;
    mkbook::AddEntry(book, U8(u8"はし【箸】"), {U8(u8"食べ物をはさむ棒。")}, {.kana = {U8(u8"はし")}});
    book.indexes = {{.type = 0x90}};
    mkbook::Disc disc = OneBookDisc(mkbook::BuildBook(book).bytes);
    DiscDir dir(disc);
    std::string bookFile = dir.path() + "/JITEN/START";
    for (const char* page : {"1", "2", "3"}) {
        RunResult viewer = RunQz(kDosV, {"-d", dir.path(), "-hd", page});
        RunResult pglook = RunProgram(kPglook, {bookFile, page});
        EXPECT_EQ(pglook.status, 0);
        EXPECT_NE(viewer.out, "");
        EXPECT_EQ(pglook.out, viewer.out) << page;
    }
}

}  // namespace
}  // namespace qztest
