// A shelf of discs: three discs of both catalog layouts, one of them an image, in a shelf
// directory beside entries that are no discs. A lookup on the shelf writes what the runs on each
// of its books alone write, one after the other; the books are numbered across the shelf and
// chosen by number or by disc and book; a book that stops is reported and the others go on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "source.h"

namespace qztest {
namespace {

namespace fs = std::filesystem;

// Two books in the catalog layout; only the first has a condition index.
const char8_t kAlphaSource[] = u8R"([disc]
layout = catalog

[book]
number = 3
title = 果物辞典
directory = KUDAMONO
index = forward-kana grouped
index = condition-kana grouped
[entry]
head = りんご
kana = りんご
> 赤い果物。
[entry]
head = りんごあめ
kana = りんごあめ
> 祭りの菓子。

[book]
number = 5
title = 野菜辞典
directory = YASAI
index = forward-kana grouped
[entry]
head = にんじん
kana = にんじん
> 赤い根。
)";

// Two books in the catalogs layout, the second with a gaiji (its glyph follows).
const char8_t kBetaSource[] = u8R"([disc]
layout = catalogs

[book]
title = 国語辞典
directory = KOKUGO
index = forward-kana grouped
[entry]
head = がっこう【学校】
kana = がっこう
> 学生が学ぶところ。
[entry]
head = りんご【林檎】
kana = りんご
> バラ科の木。

[book]
title = 百科事典
directory = HYAKKA
index = forward-kana grouped
[entry]
head = がくしゃ【学者】
kana = がくしゃ
> 学問をする人。{gaiji A121}
)";

// One book with a gaiji of its own (its glyph follows).
const char8_t kGammaSource[] = u8R"([disc]
layout = catalog

[book]
number = 1
title = 海の辞典
directory = UMI
index = forward-kana grouped
[entry]
head = うに
kana = うに
> 海の生き物。{gaiji A121}
[entry]
head = りんごがい
kana = りんごがい
> 貝。
)";

// A book of the shelf: its disc's name in the shelf directory and its request on that disc alone.
struct ShelfBookOnDisc {
    const char* disc;
    const char* request;
};
const ShelfBookOnDisc kShelfBooks[] = {
    {"alpha", "3"}, {"alpha", "5"}, {"beta.iso", "1"}, {"beta.iso", "2"}, {"gamma", "1"},
};

// The shelf directory: alpha and gamma as directories, beta as an image with its map beside it
// (passed over silently), and two entries that are no discs.
class ShelfDir {
public:
    ShelfDir() {
        fs::create_directory(dir_.path() / "shelf");
        mkbook::WriteDisc(mkbook::CompileSource(U8(kAlphaSource)).disc, Path("alpha"));
        mkbook::WriteDisc(mkbook::CompileSource(U8(kBetaSource) + FramedGlyph("A121")).disc, dir_.path() / "beta-disc");
        MakeImage(dir_.path() / "beta-disc", Path("beta.iso"));
        mkbook::WriteDisc(mkbook::CompileSource(U8(kGammaSource) + FramedGlyph("A121")).disc, Path("gamma"));
        std::ofstream(Path("beta.map")) << "zA121=X\n";
        std::ofstream(Path("notes.txt")) << "no disc\n";
        fs::create_directory(Path("empty"));
    }
    std::string Shelf() const { return (dir_.path() / "shelf").string(); }
    std::string Path(const std::string& name) const { return (dir_.path() / "shelf" / name).string(); }

private:
    TempDir dir_;
};

// What the shelf directory's two entries that are no discs are reported as.
std::string PassedOver(const ShelfDir& shelf) {
    return "qz: (文献=) 本棚の" + shelf.Path("empty") + "を飛ばします: CATALOGファイルのないディレクトリです．\n" +
           "qz: (文献=) 本棚の" + shelf.Path("notes.txt") + "を飛ばします: " + shelf.Path("notes.txt") +
           "はディレクトリでもISO 9660のディスクイメージでもありません．\n";
}

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

RunResult OnShelf(const ShelfDir& shelf, const std::vector<std::string>& arguments) {
    return RunQz(kDosV, Joined({"--shelf", shelf.Shelf()}, arguments));
}

RunResult OnBookAlone(const ShelfDir& shelf, const ShelfBookOnDisc& book, const std::vector<std::string>& arguments) {
    return RunQz(kDosV, Joined({"-d", shelf.Path(book.disc), "-b", book.request}, arguments));
}

// What the runs on each of `books` alone write, one after the other.
std::string EachAlone(const ShelfDir& shelf, const std::vector<ShelfBookOnDisc>& books,
                      const std::vector<std::string>& arguments) {
    std::string out;
    for (const ShelfBookOnDisc& book : books) {
        RunResult alone = OnBookAlone(shelf, book, arguments);
        EXPECT_EQ(alone.status, 0) << book.disc << " " << book.request;
        out += alone.out;
    }
    return out;
}

TEST(ShelfTest, ALookupWritesWhatEachBookAloneWrites) {
    ShelfDir shelf;
    const std::vector<ShelfBookOnDisc> every(std::begin(kShelfBooks), std::end(kShelfBooks));
    const std::vector<std::vector<std::string>> cases = {
        {"りんご"}, {"-t", "りん*"}, {"が*"},
        {"-e", "2", "りんご"}, {"--json", "りんご*"}, {"--json", "-t", "が*"}, {"ないことば"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        RunResult result = OnShelf(shelf, arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, EachAlone(shelf, every, arguments));
        EXPECT_EQ(result.err, PassedOver(shelf));
    }
    // The discs named one by one, by QZSHELF, read as the shelf directory does.
    std::string discs = shelf.Path("alpha") + ":" + shelf.Path("beta.iso") + "::" + shelf.Path("gamma");
    RunResult byVariable = RunQz(kDosV, {"-t", "りん*"}, {"LC_ALL=C", "QZSHELF=" + discs});
    EXPECT_EQ(byVariable.status, 0);
    EXPECT_EQ(byVariable.err, "");
    EXPECT_EQ(byVariable.out, EachAlone(shelf, every, {"-t", "りん*"}));
}

TEST(ShelfTest, BooksAreNumberedAndChosenAcrossTheShelf) {
    ShelfDir shelf;
    // The rule lines of a disc's own listing.
    const std::string rule = Lines(OnBookAlone(shelf, {"alpha", "3"}, {"-bc"}).out).at(2) + "\n";
    RunResult listed = OnShelf(shelf, {"-bc"});
    EXPECT_EQ(listed.status, 2);
    EXPECT_EQ(listed.out, "【本棚に含まれる文献】\n"
                          "  No.  ディスク ファイル 文 献 名\n" +
                              rule +
                              "     1 alpha    KUDAMONO 果物辞典\n"
                              "     2 alpha    YASAI    野菜辞典\n"
                              "     3 beta.iso KOKUGO   国語辞典\n"
                              "     4 beta.iso HYAKKA   百科事典\n"
                              "     5 gamma    UMI      海の辞典\n" +
                              rule);
    // As JSON Lines, the shelf numbers and the discs' paths.
    std::vector<std::string> objects = Lines(OnShelf(shelf, {"--json", "-bc"}).out);
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(objects[3], "{\"listing\":\"books\",\"number\":4,\"directory\":\"HYAKKA\",\"title\":\"" +
                              U8(u8"百科事典") + "\",\"disc\":\"" + shelf.Path("beta.iso") + "\"}");
    struct Choice {
        std::vector<std::string> options;
        std::vector<ShelfBookOnDisc> books;
    };
    const Choice choices[] = {
        {{"-b", "2"}, {{"alpha", "5"}}},
        {{"-b", "4"}, {{"beta.iso", "2"}}},
        {{"-b", "beta/hyak"}, {{"beta.iso", "2"}}},
        {{"-b", "BETA.ISO/1"}, {{"beta.iso", "1"}}},
        {{"-b", "alpha/5"}, {{"alpha", "5"}}},
        {{"-b", "yas"}, {{"alpha", "5"}}},
        {{"-b", "gamma/umi"}, {{"gamma", "1"}}},
        {{"-bs", "1,3"}, {{"alpha", "5"}, {"beta.iso", "2"}, {"gamma", "1"}}},
    };
    for (const Choice& choice : choices) {
        for (const char* keyword : {"り*", "に*", "が*", "う*"}) {
            std::vector<std::string> keywords = {"-t", keyword};
            std::vector<std::string> arguments = Joined(choice.options, keywords);
            SCOPED_TRACE(testing::PrintToString(arguments));
            RunResult result = OnShelf(shelf, arguments);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.out, EachAlone(shelf, choice.books, keywords));
        }
    }
    for (const char* request : {"6", "0", "nope", "alpha/umi", "delta/1", "99999999999999999999"}) {
        RunResult result = OnShelf(shelf, {"-b", request, "りんご"});
        EXPECT_EQ(result.status, 2) << request;
        EXPECT_EQ(result.out, "") << request;
        EXPECT_EQ(result.err, PassedOver(shelf) + "qz: (文献=) 本棚には" + request + "という文献がありません．\n");
    }
}

// The books' gaiji get the display codes after those of the books before them in the run.
TEST(ShelfTest, DisplayCodesCountOnAcrossTheDiscs) {
    ShelfDir shelf;
    const std::string firstCode = "\xF0\x40";
    const std::string secondCode = "\xF0\x41";
    std::string alone = OnBookAlone(shelf, {"gamma", "1"}, {"うに"}).out;
    ASSERT_NE(alone.find(firstCode), std::string::npos);
    std::string after = alone;
    after.replace(after.find(firstCode), 2, secondCode);
    EXPECT_EQ(OnShelf(shelf, {"うに"}).out, after);
    EXPECT_EQ(OnShelf(shelf, {"-b", "5", "うに"}).out, alone);
}

// A book that stops is reported with its title and the others go on; the status is the highest.
TEST(ShelfTest, ABookThatStopsLeavesTheOthersToGoOn) {
    ShelfDir shelf;
    fs::remove_all(shelf.Path("gamma") + "/UMI");
    const std::string noIndex = "指定されたインデックスが見つかりません．\n";
    RunResult condition = OnShelf(shelf, {"-ck", "りんご"});
    EXPECT_EQ(condition.status, 2);
    EXPECT_EQ(condition.out, EachAlone(shelf, {{"alpha", "3"}}, {"-ck", "りんご"}));
    EXPECT_EQ(condition.err, PassedOver(shelf) + "qz: (文献=野菜辞典) " + noIndex + "qz: (文献=国語辞典) " + noIndex +
                                 "qz: (文献=百科事典) " + noIndex +
                                 "qz: (文献=海の辞典) UMIというディレクトリ名も文献No.も見つからないので，"
                                 "STARTファイルがオープンできません．\n");
    RunResult found = OnShelf(shelf, {"りんご"});
    EXPECT_EQ(found.status, 2);
    EXPECT_EQ(found.out, EachAlone(shelf, {{"alpha", "3"}, {"alpha", "5"}, {"beta.iso", "1"}, {"beta.iso", "2"}},
                                   {"りんご"}));
}

TEST(ShelfTest, AShelfOfNoDiscIsAnError) {
    TempDir empty;
    const std::string none = "qz: (文献=) 本棚に読めるディスクがありません．\n";
    RunResult onEmpty = RunQz(kDosV, {"--shelf", empty.path().string(), "りんご"});
    EXPECT_EQ(onEmpty.status, 2);
    EXPECT_EQ(onEmpty.err, none);
    const std::string missing = (empty.path() / "missing").string();
    RunResult onMissing = RunQz(kDosV, {"--shelf", missing, "りんご"});
    EXPECT_EQ(onMissing.status, 2);
    EXPECT_EQ(onMissing.err, "qz: (文献=) 本棚の" + missing + "を飛ばします: 開けません(2)．\n" + none);
    RunResult withDrive = RunQz(kDosV, {"--shelf", empty.path().string(), "-d", empty.path().string(), "りんご"});
    EXPECT_EQ(withDrive.status, 2);
    EXPECT_EQ(withDrive.err, UsageText(kDosV, "オプション'-d'と'--shelf'は一緒に使えません．\n"));
}

// Each query of a stream runs over the shelf, whose discs were opened and reported once.
TEST(ShelfTest, AQueryStreamRunsEachQueryOverTheShelf) {
    ShelfDir shelf;
    TempDir place;
    std::ofstream(place.path() / "queries.txt") << "りんご\n-t が*\n-b 4 がくしゃ\n";
    RunResult stream = OnShelf(shelf, {"--queries", (place.path() / "queries.txt").string()});
    EXPECT_EQ(stream.status, 0);
    EXPECT_EQ(stream.err, PassedOver(shelf));
    EXPECT_EQ(stream.out, OnShelf(shelf, {"りんご"}).out + OnShelf(shelf, {"-t", "が*"}).out +
                              OnShelf(shelf, {"-b", "4", "がくしゃ"}).out);
}

}  // namespace
}  // namespace qztest
