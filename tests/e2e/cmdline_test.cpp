// The command line end to end: every error, the options that allow a run without keywords, the
// KeyList that keywords make, the environment and the program's name.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"

namespace qztest {
namespace {

// Gives each test a disc directory of its own with one small book on it, made before the test body
// runs. Tests name it to the program through -d or QZDRIVE; a test that needs other book contents
// makes a second DiscDir.
class CommandLineTest : public testing::Test {
protected:
    // Inside the fixture's tests this hides the namespace function of the same name, so a test
    // that wants that one has to qualify it. It is called from the initializer of disc_, before
    // disc_ exists, and so must not read it.
    mkbook::Disc OneBookDisc() {
        mkbook::Disc disc;
        disc.books = {EmptyBook(1, U8(u8"小辞典"), "JITEN")};
        return disc;
    }
    DiscDir disc_{OneBookDisc()};
};

// Runs each case on each build and expects status 2, nothing on standard output, and on standard
// error exactly the usage text for that build and error. The whole text is compared, so a change
// of wording in the program shows up here.
TEST_F(CommandLineTest, EveryErrorGoesThroughTheUsageText) {
    const std::string d = disc_.path();
    const std::string bookMissing = "オプション'-book'の後ろにディレクトリー名または本番号がありません．\n";
    const std::string compoundMissing = "オプション'-conpound'の後ろに複合検索番号がありません．\n";
    const std::string driveMissing = "オプション'-drive'の後ろにCD-ROMのドライブ名がありません．\n";
    const std::string countMissing = "オプション'-endcount'の後ろに本文終了マーク数がありません．\n";
    const std::string noPage = "ページ番号が指定されていません．\n";
    const std::string noDrive =
        "CD-ROMのドライブ名が指定されていません．\n環境変数'QZDRIVE'かオプション'-drive'で指定してください．\n";
    const std::string noKeyword = "キーワードが指定されていません．\n";
    // Repeats the word exactly as it was given, so the count " 3" has to come back with its
    // leading space.
    auto BadCount = [](const std::string& word) {
        return "オプション'-endcount'の本文終了マーク数'" + word + "'は1から32767までの整数ではありません．\n";
    };
    // 65 keywords are one more than the 64 that the message allows; -d and its path do not count
    // towards them.
    std::vector<std::string> tooMany = {"-d", d};
    tooMany.insert(tooMany.end(), 65, "word");
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // With neither drive nor keyword the run reports the drive, so that check comes first. The
    // counts 0 and 32768 lie just outside the range 1 to 32767. A word that an option takes is no
    // keyword: in the long case 3 belongs to -e, x to -tg and 1 to -b, which leaves none. After
    // -hd, a following -v is not taken for a page number.
    const Case cases[] = {
        {{"-d", d, "-x"}, "'-x'というオプションはありません．\n"},
        {{"-d", d, "-"}, "'-'というオプションはありません．\n"},
        {{"-d", d, "-BC"}, "'-BC'というオプションはありません．\n"},
        {{"-d", d, "-b"}, bookMissing},
        {{"-d", d, "-book"}, bookMissing},
        {{"-d", d, "-bs"}, bookMissing},
        {{"-d", d, "-bookskip"}, bookMissing},
        {{"-d", d, "-pk"}, compoundMissing},
        {{"-d", d, "-pk2"}, compoundMissing},
        {{"-d", d, "-conpound"}, compoundMissing},
        {{"-d"}, driveMissing},
        {{"-drive"}, driveMissing},
        {{"-d", d, "-e"}, countMissing},
        {{"-d", d, "-endcount"}, countMissing},
        {{"-d", d, "-e", "x", "word"}, BadCount("x")},
        {{"-d", d, "-e", "0", "word"}, BadCount("0")},
        {{"-d", d, "-e", "-5", "word"}, BadCount("-5")},
        {{"-d", d, "-e", "32768", "word"}, BadCount("32768")},
        {{"-d", d, "-e", "99999", "word"}, BadCount("99999")},
        {{"-d", d, "-e", "3x", "word"}, BadCount("3x")},
        {{"-d", d, "-e", " 3", "word"}, BadCount(" 3")},
        {{"-d", d, "-hd"}, noPage},
        {{"-d", d, "-hd", "-v"}, noPage},
        {{"-d", d, "-dump"}, noPage},
        {{"-d", d, "-sd"}, noPage},
        {{"-d", d, "-strdump", "-1"}, noPage},
        {{}, noDrive},
        {{"word"}, noDrive},
        {{"-d", d}, noKeyword},
        {{"-d", d, "-v", "-t", "-to", "-qzg", "-QZg", "-ak", "-ck", "-e", "3", "-tg", "x", "-b", "1"}, noKeyword},
        {{"-d", d, "-lg", "-ug"}, noKeyword},
        {{"-d", d, "-tg", "-bc"}, noKeyword},
        {tooMany, "キーワードとダンプの指定は合わせて64個までです．\n"},
    };
    for (const Build& build : kBuilds) {
        for (const Case& c : cases) {
            std::string line = build.program;
            for (const std::string& word : c.arguments) {
                // Shortens the failure label only: a word over 40 bytes is assumed to be the disc
                // path and shown as <disc>. The program still gets the full arguments, and a path
                // of 40 bytes or fewer is printed as it is.
                line += word.size() > 40 ? " <disc>" : " " + word;
            }
            RunResult result = RunQz(build, c.arguments);
            EXPECT_EQ(result.status, 2) << line;
            EXPECT_EQ(result.out, "") << line;
            EXPECT_EQ(result.err, UsageText(build, c.error)) << line;
        }
    }
}

// Each of these options gives the run something to do by itself, whereas -v or -t alone ends in
// the missing keyword error.
TEST_F(CommandLineTest, ListingAndGaijiOptionsRunWithoutKeywords) {
    const std::vector<std::vector<std::string>> cases = {
        {"-cr"},  {"-copyright"},
        {"-lg"},  {"-loadgaiji"},        {"-ug", "-lg"}, {"-mg"},      {"-makegaiji"}, {"-hd", "1A"}, {"-sd", "1", "2"},
        {"-strdump", "3"}, {"-dump", "1", "-v"},
    };
    mkbook::Book book;  // with a copyright text for -cr
    mkbook::AddArea(book, kCopyrightType, "\x24\x22");
    DiscDir disc(qztest::OneBookDisc(mkbook::BuildBook(book).bytes));
    for (const auto& options : cases) {
        std::vector<std::string> arguments = {"-d", disc.path()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        RunResult result = RunQz(kDosV, arguments);
        EXPECT_EQ(result.status, 0) << options[0];
        EXPECT_EQ(result.err, "") << options[0];
    }
}

TEST_F(CommandLineTest, KeywordsBecomeKeyListEntries) {
    struct Case {
        std::vector<std::string> arguments;
        std::string trace;  // the KeyList lines
    };
    // Two words side by side get ref=2 each, but an option between them splits them into single
    // words with ref=1. -ck sets ref=2 and -ak ref=1 for the words that follow, up to the next
    // such option. -pk2 5 gives ref=3, sit=2 and con=5, and a later -ak changes ref but keeps sit
    // and con. -pk and -pk0 both mean sit=1. In "*abc*" only the leading star is taken off; the
    // other stays in the key. With -hd first, the dump uses entry 0, so the keyword is entry 1.
    const Case cases[] = {
        {{"-v", "word"}, "KeyList[ 0] lng=2 inc=0 ref=1 sit=0 con=0 key=ＷＯＲＤ\n"},
        {{"-v", "a", "b"},
         "KeyList[ 0] lng=2 inc=0 ref=2 sit=0 con=0 key=Ａ\nKeyList[ 1] lng=2 inc=0 ref=2 sit=0 con=0 key=Ｂ\n"},
        {{"-v", "a", "-v", "b"},
         "KeyList[ 0] lng=2 inc=0 ref=1 sit=0 con=0 key=Ａ\nKeyList[ 1] lng=2 inc=0 ref=1 sit=0 con=0 key=Ｂ\n"},
        {{"-v", "-ck", "a", "-ak", "b", "c"},
         "KeyList[ 0] lng=2 inc=0 ref=2 sit=0 con=0 key=Ａ\nKeyList[ 1] lng=2 inc=0 ref=1 sit=0 con=0 key=Ｂ\n"
         "KeyList[ 2] lng=2 inc=0 ref=1 sit=0 con=0 key=Ｃ\n"},
        {{"-v", "-agreement", "a", "-condition", "b"},
         "KeyList[ 0] lng=2 inc=0 ref=1 sit=0 con=0 key=Ａ\nKeyList[ 1] lng=2 inc=0 ref=2 sit=0 con=0 key=Ｂ\n"},
        {{"-v", "-pk2", "5", "a", "-ak", "x"},
         "KeyList[ 0] lng=2 inc=0 ref=3 sit=2 con=5 key=Ａ\nKeyList[ 1] lng=2 inc=0 ref=1 sit=2 con=5 key=Ｘ\n"},
        {{"-v", "-pk", "5", "a"}, "KeyList[ 0] lng=2 inc=0 ref=3 sit=1 con=5 key=Ａ\n"},
        {{"-v", "-pk0", "5", "a"}, "KeyList[ 0] lng=2 inc=0 ref=3 sit=1 con=5 key=Ａ\n"},
        {{"-v", "-conpound3", "x7", "a"}, "KeyList[ 0] lng=2 inc=0 ref=3 sit=3 con=0 key=Ａ\n"},
        {{"-v", "*abc"}, "KeyList[ 0] lng=2 inc=1 ref=1 sit=0 con=0 key=ＡＢＣ\n"},
        {{"-v", "abc*"}, "KeyList[ 0] lng=2 inc=2 ref=1 sit=0 con=0 key=ＡＢＣ\n"},
        {{"-v", "*abc*"}, "KeyList[ 0] lng=1 inc=1 ref=1 sit=0 con=0 key=ＡＢＣ＊\n"},
        {{"-v", "*"}, "KeyList[ 0] lng=0 inc=1 ref=1 sit=0 con=0 key=\n"},
        {{"-v", ""}, "KeyList[ 0] lng=0 inc=0 ref=1 sit=0 con=0 key=\n"},
        {{"-v", "がっこう"}, "KeyList[ 0] lng=0 inc=0 ref=1 sit=0 con=0 key=ガッコウ\n"},
        {{"-v", "ｶﾞｯｺｳ"}, "KeyList[ 0] lng=0 inc=0 ref=1 sit=0 con=0 key=ガッコウ\n"},
        {{"-v", "-qzg", "abc"}, "KeyList[ 0] lng=2 inc=0 ref=1 sit=0 con=0 key=ABC\n"},
        {{"-v", "-hd", "1A", "3", "word"}, "KeyList[ 1] lng=2 inc=0 ref=1 sit=0 con=0 key=ＷＯＲＤ\n"},
        // a -v that an option takes as its argument turns nothing on
        {{"-tg", "-v", "word"}, ""},
        {{"-b", "-v", "word"}, ""},
        {{"word", "-v"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"-d", disc_.path()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        RunResult result = RunQz(kDosV, arguments);
        // An empty trace means that no KeyList line may appear, as when -v comes after the
        // keyword. Status and standard error are not compared, so the outcome of the search itself
        // does not matter here.
        EXPECT_EQ(LinesStartingWith(result.out, "KeyList["), c.trace) << c.arguments.back();
    }
}

TEST_F(CommandLineTest, NumbersAreKeptToSixteenBits) {
    // 65537 is 1 in 16 bits: the item number of -pk wraps like the DOS integer it was
    RunResult result = RunQz(kDosV, {"-d", disc_.path(), "-v", "-pk65538", "65537", "a"});
    // The digits after -pk wrap as well: 65538 - 65536 = 2 gives sit=2, and 65537 - 65536 = 1
    // gives con=1.
    EXPECT_EQ(LinesStartingWith(result.out, "KeyList["), "KeyList[ 0] lng=2 inc=0 ref=3 sit=2 con=1 key=Ａ\n");
}

TEST_F(CommandLineTest, DriveComesFromQzdriveUnlessGiven) {
    RunResult fromEnvironment = RunQz(kDosV, {"-rc"}, {"LC_ALL=C", "QZDRIVE=" + disc_.path()});
    EXPECT_EQ(fromEnvironment.status, 0);
    // The heading carries the book's title, which shows that the disc named by QZDRIVE was really
    // read.
    EXPECT_NE(fromEnvironment.out.find("【小辞典の検索種類】"), std::string::npos);

    // QZDRIVE names a directory without a disc, so status 0 is possible only if -d wins over it.
    RunResult overridden = RunQz(kDosV, {"-d", disc_.path(), "-rc"}, {"LC_ALL=C", "QZDRIVE=/nowhere"});
    EXPECT_EQ(overridden.status, 0);

    // The same environment without -d fails, which shows that the run before it succeeded because
    // of -d.
    RunResult wrongDrive = RunQz(kDosV, {"-rc"}, {"LC_ALL=C", "QZDRIVE=/nowhere"});
    EXPECT_EQ(wrongDrive.status, 2);
    EXPECT_NE(wrongDrive.err.find("QZのCATALOGファイルがオープンできません(2)．"), std::string::npos);

    // An empty -d names no drive, and QZDRIVE does not stand in for it.
    RunResult emptyDrive = RunQz(kDosV, {"-d", "", "-rc"}, {"LC_ALL=C", "QZDRIVE=" + disc_.path()});
    EXPECT_EQ(emptyDrive.status, 2);
    EXPECT_EQ(emptyDrive.out, "");
    EXPECT_EQ(emptyDrive.err, UsageText(kDosV, "CD-ROMのドライブ名が指定されていません．\n"
                                               "環境変数'QZDRIVE'かオプション'-drive'で指定してください．\n"));
}

TEST(ProgramNameTest, QzgNameStartsQzgMode) {
    TempDir dir;
    mkbook::Disc disc;
    disc.books = {EmptyBook(1, U8(u8"本"), "HON")};
    DiscDir discDir(disc);
    struct Case {
        std::string name;
        std::string program;  // as the usage line shows it
        bool qzgMode;
    };
    // The name has to be QZG in capitals, with or without .EXE: qzg.exe and QZGX start in the
    // ordinary mode. The usage line shows the name without its extension, so qzg.exe appears as
    // qzg.
    const Case cases[] = {
        {"QZG", "QZG", true},
        {"QZG.EXE", "QZG", true},
        {"qzg.exe", "qzg", false},
        {"QZGX", "QZGX", false},
    };
    for (const Case& c : cases) {
        // Each link leads to the same executable, so only the name it is started by differs. The
        // names must stay distinct, since create_symlink throws when the link already exists.
        std::filesystem::create_symlink(kDosV.path, dir.path() / c.name);
        RunOptions options;
        RunResult result = RunProgram(dir / c.name, {"-d", discDir.path(), "-v", "abc"}, options);
        // The mode shows in the key: QZG mode keeps the half-width ABC, as the option -qzg does,
        // while the ordinary mode widens it to ＡＢＣ.
        std::string key = c.qzgMode ? "lng=2 inc=0 ref=1 sit=0 con=0 key=ABC\n" : "lng=2 inc=0 ref=1 sit=0 con=0 key=ＡＢＣ\n";
        EXPECT_EQ(LinesStartingWith(result.out, "KeyList["), "KeyList[ 0] " + key) << c.name;
        RunResult usage = RunProgram(dir / c.name, {"-?"}, options);
        EXPECT_NE(usage.err.find("使い方: " + c.program + " [-オプション]"), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace qztest
