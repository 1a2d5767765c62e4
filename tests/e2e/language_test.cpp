// The language of the usage texts and messages: Japanese for C, POSIX, C.UTF-8 and Japanese
// locales, byte for byte as the DOS programs wrote them; English, or a language's own catalog,
// for every other locale, installed or not. The programs' output proper stays as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fixtures.h"

namespace qztest {
namespace {

// A console that takes Shift-JIS whatever the locale, so that only the language differs.
const std::vector<std::string> kEnglish = {"LANG=en_US.UTF-8", "QZCONSOLE=sjis"};

// Works on a copy, so a shared list such as kEnglish is not changed by the tests that add a
// variable to it.
std::vector<std::string> With(std::vector<std::string> environment, const std::string& variable) {
    environment.push_back(variable);
    return environment;
}

// The line that ends an English command-line error. The name is the one the program goes by: qz
// gives `Try 'qz --help' for more information.`
std::string HelpPointer(const std::string& program) {
    return "Try '" + program + " --help' for more information.\n";
}

TEST(LanguageTest, TheLocaleNamesTheLanguage) {
    // The two languages differ in shape as well as in words: Japanese gives the whole usage text
    // with the error line in it, English just the error and the pointer to --help.
    const std::string japanese = UsageText(kDosV, "'-x'というオプションはありません．\n");
    const std::string english = "qz: '-x' is no option.\n" + HelpPointer("qz");
    struct Case {
        std::vector<std::string> environment;
        bool english;
    };
    // The rows show the order in which the variables count: LC_ALL before LC_MESSAGES before LANG,
    // an empty one being passed over. So LC_ALL=en_US.UTF-8 wins over a Japanese LANG, and
    // LC_MESSAGES=C over an English one. With none of them set the language is Japanese.
    const Case cases[] = {
        {{"LANG=en_US.UTF-8"}, true},  // not installed
        {{"LANG=de_DE.UTF-8"}, true},  // a language without a catalog of its own
        {{"LANG=fr_FR"}, true},
        {{"LANG=en_US.UTF-8", "LANGUAGE=xx"}, true},  // a language list without a catalog
        {{"LC_ALL=en_US.UTF-8", "LANG=ja_JP.UTF-8"}, true},
        {{"LC_MESSAGES=en_GB.UTF-8", "LANG=ja_JP.UTF-8"}, true},
        {{"LC_ALL=", "LANG=en_US.UTF-8"}, true},  // empty: as if unset
        {{}, false},
        {{"LANG=C"}, false},
        {{"LANG=POSIX"}, false},
        {{"LANG=C.UTF-8"}, false},
        {{"LC_ALL=C.utf8"}, false},
        {{"LANG=ja"}, false},
        {{"LANG=ja_JP.UTF-8"}, false},
        {{"LC_ALL=ja_JP.SJIS", "LANG=en_US.UTF-8"}, false},
        {{"LC_MESSAGES=C", "LANG=en_US.UTF-8"}, false},
        {{"LC_ALL=C", "LANGUAGE=en"}, false},  // LANGUAGE chooses among catalogs only
        {{"LC_CTYPE=en_US.UTF-8"}, false},     // the character type is not the language
    };
    for (const Case& c : cases) {
        // QZCONSOLE fixes the encoding, so the expected bytes are the same for every locale. The
        // unknown option has to be reported although the disc does not exist either, which shows
        // that the command line is judged before the disc is opened.
        RunResult result = RunQz(kDosV, {"-d", "/nowhere", "-x", "word"}, With(c.environment, "QZCONSOLE=sjis"));
        EXPECT_EQ(result.status, 2) << testing::PrintToString(c.environment);
        EXPECT_EQ(result.out, "") << testing::PrintToString(c.environment);
        EXPECT_EQ(result.err, c.english ? english : japanese) << testing::PrintToString(c.environment);
    }
}

TEST(LanguageTest, HelpIsInEnglish) {
    // The part that every form of help writes. It is kept apart from the long options because
    // -help and -? stop after it.
    const std::string options =
        "      -d <PathName>  | the disc: a directory or an image (also QZDRIVE)\n"
        "        -b <BookNo>  | the book: its number or directory (also QZNAME)\n"
        "        -bs <n,n,..> | the numbers of books to skip (also QZSKIP)\n"
        "         -e <MaxNo>  | entry ends to write up to    -qzg | QZG mode\n"
        "                -lg  | register the gaiji            -ug | gaiji in bracket form\n"
        "     -tg [FileName]  | use a gaiji table             -mg | make a gaiji table\n"
        "                 -t  | headings only                 -to | TeX output\n"
        "\n"
        "                -ak  | agreement search keywords     -ck | condition search keywords\n"
        "   -pk[No] <ItemNo>  | compound search keywords\n"
        "\n"
        "                -bc  | list the books                -rc | list the search kinds\n"
        "            -pc[No]  | list compound search items    -cr | the copyright text\n"
        "-hd <Page> [Length]  | hex dump      -sd <Page> [Length] | string dump\n"
        "                 -v  | trace every stage (verbose)\n";
    // Written by --help only, after the options above.
    const std::string longOptions =
        "\n"
        "             --json  | JSON Lines (UTF-8) output\n"
        "   --queries <File>  | look up each line of a file (- for standard input)\n"
        "     --shelf <Path>  | look up every book of a shelf of discs (also QZSHELF)\n"
        "      --interactive  | look words up one after another at a prompt\n"
        "  --fulltext <Text>  | find the entries whose text holds every word of Text\n"
        "   --fulltext-index  | build the full-text index of the chosen books\n"
        "  --serve <[Addr:]Port> | serve a page to read the books in a browser\n"
        "   --help --version  | usage / version\n";
    const std::string notice = "Copyright (C) 2026 the qz developers; MIT License\n";
    for (const Build& build : kBuilds) {
        std::string banner = std::string("QZ.EXE Ver.3.11 (for ") + build.name + ")";
        banner.resize(32, ' ');
        const std::string usage = banner + notice + "Usage: " + build.program +
                                  " [-options] <keyword> [-options] [<keyword> ...]\n" + options;
        // Help asked for with --help is a success: it goes to standard output with status 0. The
        // -help and -? below write to standard error and end with 2, as a command-line error does.
        RunResult help = RunQz(build, {"--help"}, kEnglish);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out, usage + longOptions);
        for (const char* option : {"-help", "-?"}) {
            RunResult shortHelp = RunQz(build, {option}, kEnglish);
            EXPECT_EQ(shortHelp.status, 2) << option;
            EXPECT_EQ(shortHelp.err, usage) << option;
        }
    }
    // The two other programs are started by their paths through RunProgram, which takes its
    // environment in a RunOptions; RunQz is for the builds of the viewer.
    RunOptions english;
    english.environment = kEnglish;
    EXPECT_EQ(RunProgram(PGLOOK_PATH, {"--help"}, english).out,
              "PGLOOK.EXE Ver.1.01             " + notice +
                  "Usage: PGLOOK [-options] <file-name> [start-page] [page-count]\n"
                  "        -d | read the codes as DEC kanji (EUC).\n"
                  "        -e | read the codes as EBCDIC.\n"
                  "        -j | read the codes as JIS kanji.\n"
                  "        -s | read the codes as Shift-JIS kanji.\n");
    EXPECT_EQ(RunProgram(TRAYOUT_PATH, {"--help"}, english).out,
              "TRAYOUT.EXE Ver.1.01            " + notice +
                  "Usage: TRAYOUT [-options] [device-name] [device-name ... ] \n"
                  "        -a | eject every CD-ROM [default]\n"
                  "        -v | verbose mode\n"
                  "        -? | write this message\n");
}

// A command-line error names the error first and then points to --help, instead of the usage
// text.
TEST(LanguageTest, ACommandLineErrorPointsToHelp) {
    DiscDir disc(SampleDisc());
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The messages call some options by their long names whatever was typed: -b is told as '-book'
    // and -e as '-endcount', while -x and -v stay as given. The gaiji table is named with the
    // ending .EGn added to the word of the command line.
    const Case cases[] = {
        {{"-x"}, "'-x' is no option.\n"},
        {{"-d", disc.path(), "-b"}, "The option '-book' needs a directory name or a book number after it.\n"},
        {{"-d", disc.path(), "-e", "0", "word"},
         "The entry end count '0' of the option '-endcount' is no whole number from 1 to 32767.\n"},
        {{"-d", disc.path()}, "No keyword is given.\n"},
        {{"-d", disc.path(), "--json", "-v", "word"}, "The option '-v' cannot be used with '--json'.\n"},
        {{"-d", disc.path(), "-tg", "nosuch", "word"}, "No gaiji table file nosuch.EGn is found.\n"},
        {{"-d", disc.path(), "-hd", "0"}, "The first page of a dump is 1 or more.\n"},
    };
    // Every build has to give the same messages, with its own program name in front and in the
    // pointer to --help.
    for (const Build& build : kBuilds) {
        for (const Case& c : cases) {
            RunResult result = RunQz(build, c.arguments, kEnglish);
            EXPECT_EQ(result.status, 2) << c.message;
            EXPECT_EQ(result.out, "") << c.message;
            // Compared as a whole, so a usage text before or after the two lines would fail the
            // test.
            EXPECT_EQ(result.err, std::string(build.program) + ": " + c.message + HelpPointer(build.program));
        }
    }
}

TEST(LanguageTest, MessagesOfARunAreInEnglish) {
    DiscDir oneBook(OneBookDisc(""));
    mkbook::Disc twoBooks;
    twoBooks.books = {EmptyBook(1, U8(u8"国語辞典"), "KOKUGO"), EmptyBook(2, U8(u8"百科事典"), "HYAKKA")};
    DiscDir books(twoBooks);
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    // Errors of a run, unlike those of the command line, have no pointer to --help after them.
    // Once a book is chosen its title stands in front, in Japanese as the disc has it, since only
    // the viewer's own words are translated.
    const Case cases[] = {
        {{"-d", "/nowhere", "word"},
         "qz: The CATALOG file of the QZ disc cannot be opened (2).\n"
         "Check that the disc is of the newer QZ version and that it is mounted.\n"},
        {{"-d", oneBook.path(), "word"}, "qz: (book: 小辞典) The book has no index for this search.\n"},
        {{"-d", oneBook.path(), "-cr"}, "qz: (book: 小辞典) This QZ disc holds no copyright text.\n"},
        {{"-d", books.path(), "-b", "NOSUCH", "word"},
         "qz: No book has the directory name or number NOSUCH, so no START file can be opened.\n"},
        {{"-d", books.path(), "word"}, "qz: This disc holds the books listed below: choose one with the option '-book'.\n"},
    };
    for (const Case& c : cases) {
        RunResult result = RunQz(kDosV, c.arguments, kEnglish);
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_EQ(result.err, c.err);
    }
}

// The messages that the system's failures and a terminal get, and those of a query stream, whose
// lines are told their errors alone.
TEST(LanguageTest, MessagesOfOutputAndStreamsAreInEnglish) {
    DiscDir disc(SampleDisc());
    RunOptions full;
    full.environment = kEnglish;
    // Linux's /dev/full refuses every write as if the disk were full, which makes the failure of
    // standard output happen at will. The search itself succeeds, so the message names the book
    // that was being read.
    full.stdoutFile = "/dev/full";
    RunResult lost = RunProgram(QZ_PATH, {"-d", disc.path(), "-t", "はし"}, full);
    EXPECT_EQ(lost.status, 2);
    EXPECT_EQ(lost.err, "qz: (book: 台所のことば) Standard output cannot be written (28).\n");

    RunOptions terminal;
    terminal.environment = kEnglish;
    // The message that nothing was found is tested with a terminal as the output. It has no
    // program name in front, and the status stays 0, since an empty result is no error.
    terminal.terminalOutput = true;
    RunResult nothing = RunProgram(QZ_PATH, {"-d", disc.path(), "ぱん"}, terminal);
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.err, "Nothing found.\n");

    TempDir dir;
    // Two bad lines: an option that a line of queries may not have, and a quotation that is never
    // closed. Both are expected to be told, so the run must go on after the first one.
    WriteFileBytes(dir / "words.txt", "-v\n'open\n");
    RunResult stream = RunQz(kDosV, {"-d", disc.path(), "--queries", dir / "words.txt"}, kEnglish);
    EXPECT_EQ(stream.status, 2);
    // Each message names the file and the line, counted from 1, and neither is followed by the
    // pointer to --help.
    EXPECT_EQ(stream.err, "qz: " + (dir / "words.txt") + ":1: The option '-v' cannot be used in a line of queries.\n" +
                              "qz: " + (dir / "words.txt") + ":2: A quotation in the line of queries is not closed.\n");
}

// Entries, headings, listings, dumps and the trace are the books' and the DOS programs' output:
// they are the same in every language.
TEST(LanguageTest, TheOutputProperIsNotTranslated) {
    DiscDir disc(SampleDisc());
    // One run for each kind of output: entries, the trace with headings, search kinds, books,
    // compound items, a dump, the making of a gaiji table, and TeX. Each list has its option or
    // keyword third, which is why arguments[2] names the run in a failure.
    const std::vector<std::vector<std::string>> runs = {
        {"-d", disc.path(), "はし"}, {"-d", disc.path(), "-v", "-t", "はし"}, {"-d", disc.path(), "-rc"},
        {"-d", disc.path(), "-bc"},  {"-d", disc.path(), "-pc"},           {"-d", disc.path(), "-hd", "1"},
        {"-d", disc.path(), "-mg"},  {"-d", disc.path(), "-to", "はし"},
    };
    for (const std::vector<std::string>& arguments : runs) {
        RunResult japanese = RunQz(kDosV, arguments, {"LC_ALL=C"});
        RunResult english = RunQz(kDosV, arguments, kEnglish);
        // Two empty outputs would be equal too, so a run that writes nothing in either language
        // must not count as a pass.
        ASSERT_NE(japanese.out, "") << arguments[2];
        // Standard output and the status are compared, but not standard error, where the language
        // may rightly make a difference.
        EXPECT_EQ(english.out, japanese.out) << arguments[2];
        EXPECT_EQ(english.status, japanese.status) << arguments[2];
    }
}

TEST(LanguageTest, PglookAndTrayoutSpeakEnglish) {
    RunOptions english;
    english.environment = kEnglish;
    // No test makes a file of this name: the page numbers are judged first, so the error is about
    // them and not about the file.
    RunResult start = RunProgram(PGLOOK_PATH, {"FILE", "0"}, english);
    EXPECT_EQ(start.status, 3);
    EXPECT_EQ(start.err, "The start page is 1 or more.\n");
    RunResult count = RunProgram(PGLOOK_PATH, {"FILE", "1", "0"}, english);
    EXPECT_EQ(count.status, 3);
    EXPECT_EQ(count.err, "The page count is 1 or more.\n");
    // An encoding name that the programs do not know. The locale is still English, so the
    // complaint about the console comes in English.
    RunOptions latin1;
    latin1.environment = {"LANG=en_US.UTF-8", "QZCONSOLE=latin1"};
    const std::string message = "QZCONSOLE='latin1' names no console encoding: set it to utf-8 or sjis.\n";
    for (const char* program : {PGLOOK_PATH, TRAYOUT_PATH}) {
        // The pointer to --help names the program by its file name without the directories, so the
        // expected text is made from the path.
        std::string name = std::filesystem::path(program).filename().string();
        RunResult result = RunProgram(program, {"FILE"}, latin1);
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.out, "") << name;
        // These two programs write the message without their name in front, while the viewer below
        // puts `qz: ` before the same words.
        EXPECT_EQ(result.err, message + HelpPointer(name));
    }
    RunResult viewer = RunQz(kDosV, {"-d", "/nowhere", "word"}, latin1.environment);
    EXPECT_EQ(viewer.err, "qz: " + message + HelpPointer("qz"));
}

// Memory that runs out in an English run, wherever it runs out (the lookups of messages allocate
// too), ends it with status 2 and says so in English.
TEST(LanguageTest, MemoryThatRunsOutIsToldInEnglish) {
    DiscDir disc(SampleDisc());
    const std::vector<std::string> arguments = {"-d", disc.path(), "-v", "-t", "-ak", "は*", "-ak", "箸"};
    // Declared outside the loop because the number reached is checked at the end. Each round
    // starts the run afresh with a failure at the next allocation. If a run made 50 allocations,
    // rounds 1 to 50 would each have to end with status 2 and round 51, which meets no failure,
    // with 0.
    int failing = 1;
    for (;; ++failing) {
        // Keeps the test from looping for ever if no run ever ends with status 0.
        ASSERT_LT(failing, 10000) << "the run never ends normally";
        RunOptions options;
        options.environment = With(kEnglish, "QZTEST_FAIL_ALLOCATION=" + std::to_string(failing));
        // Runs a program of its own for this test under the name qz, with the same arguments each
        // time, so the allocations can be gone through one by one.
        RunResult result = RunProgramAs(QZ_NOMEM_PATH, "qz", arguments, options);
        if (result.status == 0) {
            break;
        }
        ASSERT_EQ(result.status, 2) << "allocation " << failing << "\n" << result.err;
        // The message is accepted on either output, since it matters that it is told and in which
        // language, not where.
        EXPECT_NE((result.err + result.out).find("Not enough memory"), std::string::npos)
            << "allocation " << failing << ":\n" << result.err;
        // The Japanese messages end in this full-width stop, so finding none on standard error
        // means that no Japanese message slipped out. Standard output is left alone, as the
        // headings and the trace there are Japanese in every language.
        EXPECT_EQ(result.err.find("．"), std::string::npos) << "allocation " << failing << ":\n" << result.err;
    }
    // Makes sure that failures really were set off. If the variable had no effect, the first round
    // would end with status 0 and failing would still be 1.
    EXPECT_GT(failing, 10) << "the run should allocate more than this";
}

// The English catalog of the build, beside its bin/.
const std::filesystem::path kEnglishCatalog =
    std::filesystem::path(QZ_PATH).parent_path().parent_path() / "share/locale/en/LC_MESSAGES/qz.mo";

// Catalogs, each a language and its file.
using Catalogs = std::vector<std::pair<std::string, std::filesystem::path>>;

// A copy of the viewer in a tree of its own, with share/locale beside its bin/ holding `catalogs`.
class OwnCatalogs {
public:
    // Builds the tree bin/qz and share/locale/<language>/LC_MESSAGES/qz.mo, the same arrangement
    // that kEnglishCatalog follows in the build. Because the viewer is a copy, the languages it
    // can find are those given here. A failed copy throws and so fails the test.
    explicit OwnCatalogs(const Catalogs& catalogs) {
        std::filesystem::create_directories(dir_.path() / "bin");
        std::filesystem::copy_file(QZ_PATH, dir_.path() / "bin/qz");
        for (const auto& [language, file] : catalogs) {
            std::filesystem::path directory = dir_.path() / "share/locale" / language / "LC_MESSAGES";
            std::filesystem::create_directories(directory);
            // Every catalog is stored as qz.mo whatever its file is called, since the language is
            // told by the directory and not by the name.
            std::filesystem::copy_file(file, directory / "qz.mo");
        }
    }
    // Starts the copy by its full path, not the viewer of the build, which has the build's
    // catalogs beside it.
    RunResult Run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) const {
        RunOptions options;
        options.environment = environment;
        return RunProgram((dir_.path() / "bin/qz").string(), arguments, options);
    }

private:
    // Holds the tree, so the copy and its catalogs are there as long as this object is.
    TempDir dir_;
};

// Another language is a catalog: its translations are written in the console's encoding (a
// character that Shift-JIS lacks as 〓), and what it does not translate is English.
TEST(LanguageTest, ALanguageOfItsOwnIsACatalog) {
    // English is given too, because the catalog of xx does not translate everything: the line that
    // points to --help has to come from the English one.
    OwnCatalogs tree(Catalogs{{"xx", QZ_TEST_CATALOG}, {"en", kEnglishCatalog}});
    const std::vector<std::string> arguments = {"-d", "/nowhere", "-x", "word"};
    // The locale is xx_YY, yet the catalog lies under xx: the country and the encoding are left
    // off to find it.
    RunResult sjis = tree.Run(arguments, {"LANG=xx_YY.UTF-8", "QZCONSOLE=sjis"});
    EXPECT_EQ(sjis.status, 2);
    EXPECT_EQ(sjis.err, "qz: xx: '-x' (α, 〓)\n" + HelpPointer("qz"));
    // No QZCONSOLE here, so the encoding comes from the locale, and the translated line is
    // expected in UTF-8. The pointer to --help is ASCII and the same in both.
    RunResult utf8 = tree.Run(arguments, {"LANG=xx_YY.UTF-8"});
    EXPECT_EQ(utf8.err, U8(u8"qz: xx: '-x' (α, 〓)\n") + HelpPointer("qz"));
    // LANGUAGE is a list in order of preference and goes before LANG once the locale is not C. Its
    // first language, xx, has a catalog, so the result must equal that of the xx locale, though
    // LANG is German.
    RunResult listed = tree.Run(arguments, {"LANG=de_DE.UTF-8", "LANGUAGE=xx:de", "QZCONSOLE=sjis"});
    EXPECT_EQ(listed.err, sjis.err);
}

// Without a catalog of the language or of English, the texts stay the Japanese ones, whole.
TEST(LanguageTest, WithoutCatalogsTheTextsStayJapanese) {
    // Only xx is there, so an English locale finds neither its own catalog nor one to fall back
    // on.
    OwnCatalogs tree(Catalogs{{"xx", QZ_TEST_CATALOG}});
    RunResult result = tree.Run({"-d", "/nowhere", "-x", "word"}, {"LANG=en_US.UTF-8", "QZCONSOLE=sjis"});
    EXPECT_EQ(result.status, 2);
    // Both the error line and the usage text around it are Japanese, the same bytes that a
    // Japanese locale gets, with no English pointer to --help mixed in.
    EXPECT_EQ(result.err, UsageText(kDosV, "'-x'というオプションはありません．\n"));
}

}  // namespace
}  // namespace qztest
