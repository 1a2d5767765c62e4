// The disc's catalog end to end: the book listing of both layouts, the choice of a book, the
// spellings of disc file names, and every failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <filesystem>
#include <fstream>

#include "fixtures.h"

namespace qztest {
namespace {

using mkbook::Layout;

const std::string kRule = "\x86\xA2";
const std::string kRules2 = kRule + kRule;
const std::string kListHead = "【本ＱＺに含まれる文献】\n  No.  ファイル 文 献 名\n";
const std::string kRuleLine = "  " + kRules2 + " " + kRules2 + kRules2 + " " + kRules2 + kRules2 + kRules2 +
                              kRules2 + kRules2 + kRules2 + "\n";

mkbook::Disc ThreeBooks(Layout layout) {
    mkbook::Disc disc;
    disc.layout = layout;
    disc.books = {
        EmptyBook(1, U8(u8"国語辞典"), "KOKUGO"),
        EmptyBook(2, U8(u8"英和辞典"), "EIWA"),
        EmptyBook(3, U8(u8"百科事典"), "HYAKKA"),
    };
    return disc;
}

// The search-kind list of a run without keywords names the chosen book in its head.
std::string ChosenTitle(const DiscDir& disc, const std::string& request) {
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-b", request, "-rc"});
    if (result.status != 0) {
        return "status " + std::to_string(result.status) + ": " + result.err;
    }
    size_t open = result.out.find("【");
    size_t close = result.out.find("の検索種類】");
    return result.out.substr(open + 2, close - open - 2);
}

const std::string kThreeBooksListed = kListHead + kRuleLine +
                                      "     1 KOKUGO   国語辞典\n"
                                      "     2 EIWA     英和辞典\n"
                                      "     3 HYAKKA   百科事典\n" +
                                      kRuleLine;

class CatalogLayoutTest : public testing::TestWithParam<Layout> {};

TEST_P(CatalogLayoutTest, BookCatalogListsEveryBook) {
    DiscDir disc(ThreeBooks(GetParam()));
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-bc", "word"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, kThreeBooksListed);
}

TEST_P(CatalogLayoutTest, SeveralBooksWithoutRequestAreListed) {
    DiscDir disc(ThreeBooks(GetParam()));
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "word"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "qz: (文献=) このCD-ROMには以下に示す複数の文献が収録されているので，'-book'オプションでどの文献を参照するか，"
              "指定してください．\n");
    EXPECT_EQ(result.out, kThreeBooksListed);
}

TEST_P(CatalogLayoutTest, BookIsChosenByNumberOrDirectoryPrefix) {
    DiscDir disc(ThreeBooks(GetParam()));
    EXPECT_EQ(ChosenTitle(disc, "2"), "英和辞典");
    EXPECT_EQ(ChosenTitle(disc, "HYAK"), "百科事典");
    EXPECT_EQ(ChosenTitle(disc, "eiwa"), "英和辞典");
    EXPECT_EQ(ChosenTitle(disc, "K"), "国語辞典");
}

TEST_P(CatalogLayoutTest, OneBookDiscIsUsedWhateverTheRequest) {
    mkbook::Disc disc;
    disc.layout = GetParam();
    disc.books = {EmptyBook(7, U8(u8"国語辞典"), "KOKUGO")};
    DiscDir dir(disc);
    EXPECT_EQ(ChosenTitle(dir, "NOTHING"), "国語辞典");
    RunResult withoutRequest = RunQz(kDosV, {"-d", dir.path(), "-rc"});
    EXPECT_EQ(withoutRequest.status, 0);
    EXPECT_NE(withoutRequest.out.find("【国語辞典の検索種類】"), std::string::npos);

    RunResult listed = RunQz(kDosV, {"-d", dir.path(), "-bc"});
    EXPECT_EQ(listed.status, 2);
    std::string number = GetParam() == Layout::kCatalog ? "7" : "1";
    EXPECT_EQ(listed.out, kListHead + kRuleLine + "     " + number + " KOKUGO   国語辞典\n" + kRuleLine);
}

TEST_P(CatalogLayoutTest, UnknownRequestIsTriedAsDirectoryName) {
    mkbook::Disc disc = ThreeBooks(GetParam());
    mkbook::DiscBook extra = EmptyBook(9, U8(u8"付録"), "FUROKU");
    disc.books.push_back(extra);
    disc.books.back().directory = "NOTLISTED";  // the catalog names another directory
    disc.books.back().directoryOnDisc = "EXTRA";
    DiscDir dir(disc);
    // the directory holds a book file, but the catalog does not know it: no title
    EXPECT_EQ(ChosenTitle(dir, "extra"), "");

    RunResult missing = RunQz(kDosV, {"-d", dir.path(), "-b", "nosuch", "-rc"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "qz: (文献=) NOSUCHというディレクトリ名も文献No.も見つからないので，STARTファイルがオープンできません．\n");
}

INSTANTIATE_TEST_SUITE_P(Layouts, CatalogLayoutTest, testing::Values(Layout::kCatalog, Layout::kCatalogs),
                         [](const auto& info) { return info.param == Layout::kCatalog ? "Catalog" : "Catalogs"; });

TEST(CatalogTest, NumbersOfTheFirstLayoutAreTheEntriesOwn) {
    mkbook::Disc disc;
    disc.books = {EmptyBook(5, U8(u8"五"), "GO"), EmptyBook(2, U8(u8"二"), "NI"), EmptyBook(0, U8(u8"零"), "ZERO")};
    DiscDir dir(disc);
    EXPECT_EQ(ChosenTitle(dir, "2"), "二");
    EXPECT_EQ(ChosenTitle(dir, "5"), "五");
    // a request that is no number reads as 0, the number of the third entry
    EXPECT_EQ(ChosenTitle(dir, "XYZ"), "零");
    // nine characters never match a directory name by its beginning
    EXPECT_EQ(ChosenTitle(dir, "NI2345678"), "零");
}

TEST(CatalogTest, BookNumberRequestMatchesAnEarlierDirectoryNameFirst) {
    mkbook::Disc disc;
    disc.layout = Layout::kCatalogs;
    disc.books = {EmptyBook(0, U8(u8"一"), "2BOOK"), EmptyBook(0, U8(u8"二"), "B"), EmptyBook(0, U8(u8"三"), "C")};
    DiscDir dir(disc);
    // the request "2" begins the name of the first entry, before the second place is reached
    EXPECT_EQ(ChosenTitle(dir, "2"), "一");
    EXPECT_EQ(ChosenTitle(dir, "3"), "三");
}

TEST(CatalogTest, ListingStopsAtTheFirstMatch) {
    // "CatalogList" is 0 as a number: in the first layout it matches an entry numbered 0
    mkbook::Disc disc;
    disc.books = {EmptyBook(1, U8(u8"一"), "ICHI"), EmptyBook(0, U8(u8"零"), "REI"), EmptyBook(2, U8(u8"二"), "NI")};
    DiscDir dir(disc);
    RunResult result = RunQz(kDosV, {"-d", dir.path(), "-bc"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, kListHead + kRuleLine + "     1 ICHI     一\n     0 REI      零\n" + kRuleLine);
}

TEST(CatalogTest, DiscFileNamesAreFoundWhateverTheirSpelling) {
    struct Case {
        const char* what;
        Layout layout;
        mkbook::NameStyle names;
        std::string catalogDirectory;
        std::string directoryOnDisc;
    };
    const Case cases[] = {
        {"upper case, padded", Layout::kCatalogs, {false, false}, "KOKUGO  ", "KOKUGO"},
        {"lower case with versions", Layout::kCatalogs, {true, true}, "KOKUGO", "kokugo"},
        {"mixed case directory", Layout::kCatalog, {false, true}, "Kokugo", "kOKUGO"},
        {"padded on disc too", Layout::kCatalog, {true, false}, "KOKUGO  ", "KOKUGO  "},
        {"directory with a dot", Layout::kCatalog, {false, false}, "KOKUGO", "KOKUGO."},
    };
    for (const Case& c : cases) {
        mkbook::Disc disc;
        disc.layout = c.layout;
        disc.names = c.names;
        disc.books = {EmptyBook(1, U8(u8"国語辞典"), c.catalogDirectory), EmptyBook(2, U8(u8"他"), "OTHER")};
        disc.books[0].directoryOnDisc = c.directoryOnDisc;
        DiscDir dir(disc);
        EXPECT_EQ(ChosenTitle(dir, "kokugo"), "国語辞典") << c.what;
    }
}

// ヂ (83 61) and ア (83 41) differ in a trail byte that reads as "a" and "A" in ASCII: a disc
// may hold both, and each entry opens the book of its own directory.
TEST(CatalogTest, TwoByteDirectoryNamesOpenAsTheCatalogSpellsThem) {
    mkbook::Disc disc;
    disc.books = {EmptyBook(1, U8(u8"一"), "\x83\x61"), EmptyBook(2, U8(u8"二"), "\x83\x41")};
    for (auto [place, text] : {std::pair{0, "\x24\x22"}, std::pair{1, "\x24\x24"}}) {
        mkbook::Book book;
        mkbook::AddArea(book, kCopyrightType, text);
        disc.books[place].bookFile = mkbook::BuildBook(book).bytes;
    }
    DiscDir dir(disc);
    EXPECT_EQ(RunQz(kDosV, {"-d", dir.path(), "-b", "1", "-cr"}).out, "あ");
    EXPECT_EQ(RunQz(kDosV, {"-d", dir.path(), "-b", "2", "-cr"}).out, "い");
}

// A catalog names its books by directories of the disc. A directory that climbs out of the
// disc, in any spelling that DOS compares as "..", or that is named from the root, is not looked
// for, though a book file lies where it points (beside the disc, or inside it from the root).
TEST(CatalogTest, DirectoriesThatLeaveTheDiscAreNotOpened) {
    for (const char* directory : {"..\\OUT", "../OUT", ".. \\OUT", "..;1/OUT", "\\JITEN", "/JITEN"}) {
        TempDir place;
        std::filesystem::create_directory(place / "OUT");
        std::ofstream(place / "OUT/START").flush();
        mkbook::Disc disc;
        disc.books = {EmptyBook(1, U8(u8"小辞典"), directory)};
        disc.books[0].directoryOnDisc = "JITEN";
        mkbook::WriteDisc(disc, place / "DISC");
        RunResult result = RunQz(kDosV, {"-d", place / "DISC", "-rc"});
        EXPECT_EQ(result.status, 2) << directory;
        EXPECT_EQ(result.out, "") << directory;
        EXPECT_EQ(result.err,
                  "qz: (文献=小辞典) というディレクトリ名も文献No.も見つからないので，STARTファイルがオープンできません．\n")
            << directory;
    }
}

// Writes `bytes` over the catalog of the disc at `disc` from byte `at` on.
void PatchCatalog(const std::filesystem::path& disc, std::streamoff at, const std::string& bytes) {
    std::fstream catalog(disc / "CATALOG", std::ios::in | std::ios::out | std::ios::binary);
    catalog.seekp(at);
    catalog.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Titles and directory names of the catalog that hold control bytes (an escape that would clear
// the screen, a bell, a delete) reach the terminal with each of them shown as '?', on both
// consoles: in the book listing, the head of a search-kind list and the messages of a book.
TEST(CatalogTest, ControlBytesOfTheCatalogAreShownAsQuestionMarks) {
    DiscDir disc(ThreeBooks(Layout::kCatalog));
    const std::streamoff entry1 = 16, entry2 = 16 + 40;
    // 国語辞典 in JIS, after an escape and a bell, and a delete byte without a partner
    PatchCatalog(disc.path(), entry1 + 2, std::string("\x1B\x07\x39\x71\x38\x6C\x3C\x2D\x45\x35\x7F", 11));
    PatchCatalog(disc.path(), entry2 + 32, std::string("EI\x1BWA\x07\0\0", 8));
    const std::string title = "??国語辞典?";
    const std::string listed = kListHead + kRuleLine + "     1 KOKUGO   " + title + "\n     2 EI?WA?   英和辞典\n" +
                               "     3 HYAKKA   百科事典\n" + kRuleLine;
    EXPECT_EQ(RunQz(kDosV, {"-d", disc.path(), "-bc"}).out, listed);
    EXPECT_EQ(ChosenTitle(disc, "1"), title);
    RunResult missing = RunQz(kDosV, {"-d", disc.path(), "-b", "1", "-ak", "x"});
    EXPECT_EQ(missing.err.rfind("qz: (文献=" + title + ") ", 0), 0u) << missing.err;
    RunResult utf8 = RunQz(kDosV, {"-d", disc.path(), "-bc"}, {"LC_ALL=C.UTF-8"});
    EXPECT_NE(utf8.out.find(U8(u8"??国語辞典?")), std::string::npos);
    EXPECT_NE(utf8.out.find("EI?WA?"), std::string::npos);
}

TEST(CatalogTest, CatalogWinsOverCatalogs) {
    TempDir root;
    mkbook::Disc first;
    first.books = {EmptyBook(1, U8(u8"第一"), "FIRST")};
    mkbook::Disc second;
    second.layout = Layout::kCatalogs;
    second.books = {EmptyBook(1, U8(u8"第二"), "SECOND")};
    mkbook::WriteDisc(second, root.path());
    mkbook::WriteDisc(first, root.path());
    RunResult result = RunQz(kDosV, {"-d", root.path().string(), "-rc"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("【第一の検索種類】"), std::string::npos);
}

TEST(CatalogTest, DamagedOrMissingCatalogs) {
    TempDir empty;
    RunResult missing = RunQz(kDosV, {"-d", empty.path().string(), "-rc"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "qz: (文献=) QZのCATALOGファイルがオープンできません(2)．\n"
              "CD-ROMがQZの新しいバージョンである事と，CD-ROMエクステンダがインストールされている事を確認してください．\n");

    mkbook::Disc none;
    DiscDir noEntries(none);
    RunResult noBook = RunQz(kDosV, {"-d", noEntries.path(), "-b", "1", "-rc"});
    EXPECT_EQ(noBook.status, 2);
    EXPECT_EQ(noBook.err, "qz: (文献=) 1というディレクトリ名も文献No.も見つからないので，STARTファイルがオープンできません．\n");

    // A catalog that claims one book but ends inside its entry holds no book.
    mkbook::Disc cut;
    cut.books = {EmptyBook(1, U8(u8"国語"), "KOKUGO")};
    cut.catalogSize = 16 + 39;
    DiscDir cutDir(cut);
    RunResult cutResult = RunQz(kDosV, {"-d", cutDir.path(), "-b", "kokugo", "-rc"});
    EXPECT_EQ(cutResult.status, 2);
    EXPECT_EQ(cutResult.err,
              "qz: (文献=) KOKUGOというディレクトリ名も文献No.も見つからないので，STARTファイルがオープンできません．\n");

    // A catalog that claims three books and holds two lists the two.
    mkbook::Disc shortDisc = ThreeBooks(Layout::kCatalogs);
    shortDisc.catalogSize = 16 + 2 * 164 + 100;
    DiscDir shortDir(shortDisc);
    RunResult listed = RunQz(kDosV, {"-d", shortDir.path(), "-bc"});
    EXPECT_EQ(listed.out, kListHead + kRuleLine + "     1 KOKUGO   国語辞典\n     2 EIWA     英和辞典\n" + kRuleLine);
}

// A disc file that is no regular file is refused at once as one that cannot be opened: a FIFO in
// the place of the catalog, a book file or a gaiji file does not hold the run up waiting for a
// writer. The catalog's error is the FIFO's (EINVAL, 22), not that of the missing CATALOGS.
TEST(CatalogTest, DiscFilesThatAreNoRegularFilesAreRefusedAtOnce) {
    struct Case {
        const char* fifo;  // its path below the disc
        Layout layout;
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"CATALOG", Layout::kCatalog, {"-rc"}, 2,
         "qz: (文献=) QZのCATALOGファイルがオープンできません(22)．\n"
         "CD-ROMがQZの新しいバージョンである事と，CD-ROMエクステンダがインストールされている事を確認してください．\n"},
        {"EIWA/START", Layout::kCatalog, {"-b", "2", "-rc"}, 2,
         "qz: (文献=英和辞典) 2というディレクトリ名も文献No.も見つからないので，STARTファイルがオープンできません．\n"},
        {"EIWA/GAIJI/GA16FULL", Layout::kCatalogs, {"-b", "2", "-mg"}, 0, ""},
    };
    for (const Case& c : cases) {
        DiscDir disc(ThreeBooks(c.layout));
        std::filesystem::path fifo = std::filesystem::path(disc.path()) / c.fifo;
        std::filesystem::remove(fifo);
        std::filesystem::create_directories(fifo.parent_path());
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << c.fifo;
        std::vector<std::string> arguments = {"-d", disc.path()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        RunResult result = RunQz(kDosV, arguments);
        EXPECT_FALSE(result.timedOut) << c.fifo;
        EXPECT_EQ(result.status, c.status) << c.fifo;
        EXPECT_EQ(result.err, c.err) << c.fifo;
    }
}

TEST(CatalogTest, AllBooksRunSkipsTheSkipList) {
    DiscDir disc(ThreeBooks(Layout::kCatalog));
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string title;  // of the first book run: a run without keywords ends after it
    };
    const Case cases[] = {
        {{"-bs", "1"}, {}, "英和辞典"},
        {{"-bs", "1,2"}, {}, "百科事典"},
        {{"-b", "a"}, {"QZSKIP=,1,"}, "英和辞典"},
        {{}, {"QZNAME=a", "QZSKIP=1,2"}, "国語辞典"},
        {{}, {"QZNAME=a", "QZSKIP=,1,2,"}, "百科事典"},
        {{}, {"QZNAME=eiwa"}, "英和辞典"},
        {{"-b", "3"}, {"QZNAME=eiwa"}, "百科事典"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"-d", disc.path(), "-rc"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> environment = {"LC_ALL=C"};
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        RunResult result = RunQz(kDosV, arguments, environment);
        EXPECT_EQ(result.status, 0) << c.title;
        EXPECT_EQ(result.out.substr(0, result.out.find("の検索種類】")), "【" + c.title) << c.title;
    }
}

TEST(CatalogTest, AllBooksRunOnADiscWithoutBooksRunsNothing) {
    mkbook::Disc none;
    DiscDir dir(none);
    RunResult result = RunQz(kDosV, {"-d", dir.path(), "-b", "a", "-rc"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace qztest
