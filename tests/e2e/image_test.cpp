// Disc images read directly: each disc of a table is written as a directory and made into ISO
// 9660 images (level 1 with its upper-case 8.3 names and ";1" suffixes, and with Joliet and Rock
// Ridge), and every command of the table gives the same bytes and status on each image as on the
// directory. Then images that are damaged, or hold a file in a way that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "source.h"

namespace qztest {
namespace {

namespace fs = std::filesystem;

// A disc in the catalogs layout with lower-case names: two books, the second with a gaiji file.
const char8_t* const kCatalogsSource = u8R"(
[disc]
layout = catalogs
names = lower

[book]
title = 国語辞典
directory = KOKUGO
[entry]
head = がっこう【学校】
kana = がっこう
notation = 学校
> 学生が学ぶところ。
[entry]
head = がっき【楽器】
kana = がっき
> 音を出す道具。

[book]
title = 百科事典
directory = HYAKKA
copyright = {tab 0}百科事典の著作権
[entry]
head = がくしゃ【学者】
kana = がくしゃ
> 学問をする人。{gaiji A121}
)";

// A disc as a directory, and as images of each kind.
class ImageDiscs {
public:
    explicit ImageDiscs(const mkbook::Disc& disc) {
        mkbook::WriteDisc(disc, dir_.path() / "disc");
        MakeImage(dir_.path() / "disc", dir_.path() / "level1.iso", ImageKind::kLevel1);
        MakeImage(dir_.path() / "disc", dir_.path() / "joliet.iso", ImageKind::kJolietRockRidge);
    }
    std::string Directory() const { return (dir_.path() / "disc").string(); }
    std::vector<std::string> Images() const {
        return {(dir_.path() / "level1.iso").string(), (dir_.path() / "joliet.iso").string()};
    }

private:
    TempDir dir_;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The same run on a disc given as `drive`, with a gaiji store of its own.
RunResult RunOnDrive(const Build& build, const std::string& drive, const std::vector<std::string>& command,
                     const std::string& environment = "LC_ALL=C") {
    TempDir store;
    std::vector<std::string> arguments = {"-d", drive};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return RunQz(build, arguments, {environment, "XDG_DATA_HOME=" + store.path().string()});
}

void ExpectSameOnImages(const ImageDiscs& discs, const Build& build, const std::vector<std::vector<std::string>>& commands,
                        const std::string& environment = "LC_ALL=C") {
    for (const std::vector<std::string>& command : commands) {
        RunResult expected = RunOnDrive(build, discs.Directory(), command, environment);
        for (const std::string& image : discs.Images()) {
            RunResult result = RunOnDrive(build, image, command, environment);
            std::string what = std::string(build.program) + " " + testing::PrintToString(command) + " on " +
                               fs::path(image).filename().string();
            EXPECT_EQ(result.status, expected.status) << what;
            EXPECT_EQ(result.out, expected.out) << what;
            EXPECT_EQ(result.err, expected.err) << what;
        }
    }
}

TEST(ImageTest, TheSampleBookReadsTheSameFromItsImages) {
    ImageDiscs discs(SampleDisc());
    const std::string map = std::string(QZ_SOURCE_DIR) + "/samples/kitchen.map";
    ExpectSameOnImages(discs, kDosV,
                       {
                           {"はし"},
                           {"-t", "か*"},
                           {"-t", "*ぎり"},
                           {"箸"},
                           {"chopsticks"},
                           {"-ak", "は*", "-ak", "箸"},
                           {"-to", "はし"},
                           {"-e", "2", "はし"},
                           {"-v", "はし"},
                           {"-t", "-ck", "はし"},
                           {"-pk1", "1", "*汁", "-pk1", "2", "だし"},
                           {"-t", "-pk1", "2", "こめ"},
                           {"-rc"},
                           {"-bc"},
                           {"-pc"},
                           {"-cr"},
                           {"-hd", "D", "2"},
                           {"-sd", "2"},
                           {"-hd", "1", "FFFFFFFF"},
                           {"ほっけ"},
                           {"-ug", "ほっけ"},
                           {"-tg", map, "むにえる"},
                           {"-mg"},
                           {"-v", "-lg", "ほっけ"},
                           {"ないことば"},
                       });
    ExpectSameOnImages(discs, kPc98, {{"-v", "-lg", "ほっけ"}, {"-mg"}});
    ExpectSameOnImages(discs, kDosV, {{"-rc"}, {U8(u8"ほっけ")}}, "LC_ALL=C.UTF-8");
}

TEST(ImageTest, ADiscOfTheCatalogsLayoutReadsTheSameFromItsImages) {
    ImageDiscs discs(mkbook::CompileSource(U8(kCatalogsSource) + FramedGlyph("A121")).disc);
    for (const Build& build : kBuilds) {
        ExpectSameOnImages(discs, build,
                           {
                               {"-bc"},
                               {"がっ*"},
                               {"-b", "1", "-t", "がっ*"},
                               {"-b", "kokugo", "学校"},
                               {"-b", "2", "-v", "-lg", "がくしゃ"},
                               {"-b", "2", "-mg"},
                               {"-b", "2", "-cr"},
                               {"-b", "a", "-t", "が*"},
                               {"-b", "3", "が*"},
                           });
    }
}

// QZDRIVE names an image as -d does; pglook dumps IMAGE:PATH as it dumps the file itself.
TEST(ImageTest, QzdriveAndPglookTakeImagesToo) {
    ImageDiscs discs(SampleDisc());
    const std::string bookFile = discs.Directory() + "/KITCHEN/START";
    for (const std::string& image : discs.Images()) {
        RunResult byOption = RunQz(kDosV, {"-d", image, "-t", "は*"});
        RunResult byVariable = RunQz(kDosV, {"-t", "は*"}, {"LC_ALL=C", "QZDRIVE=" + image});
        EXPECT_EQ(byVariable.status, 0);
        EXPECT_EQ(byVariable.out, byOption.out);
        for (const char* inner : {":KITCHEN/START", ":kitchen\\start", ":/Kitchen/Start;1"}) {
            RunResult dumped = RunProgram(PGLOOK_PATH, {image + inner, "2", "3"});
            EXPECT_EQ(dumped.status, 0) << inner;
            EXPECT_EQ(dumped.out, RunProgram(PGLOOK_PATH, {bookFile, "2", "3"}).out) << inner;
        }
        RunResult missing = RunProgram(PGLOOK_PATH, {image + ":KITCHEN/NONE"});
        EXPECT_EQ(missing.status, 2);
        EXPECT_EQ(missing.out, PGLOOK_PATH + std::string(": Can not open ") + image + ":KITCHEN/NONE file.\n");
    }
}

// The directory record of `name` in a level 1 image: the record whose name field (at byte 33,
// its length at byte 32) is `name`.
size_t RecordOf(const std::string& image, const std::string& name) {
    std::string field = static_cast<char>(name.size()) + name;
    size_t at = image.find(field);
    EXPECT_NE(at, std::string::npos) << name;
    return at == std::string::npos ? 0 : at - 32;
}

void SetBothEndianLong(std::string& image, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        image[at + i] = static_cast<char>(value >> (8 * i));
        image[at + 7 - i] = static_cast<char>(value >> (8 * i));
    }
}

uint32_t LittleEndianLong(const std::string& image, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(image[at + i]);
    }
    return value;
}

// Images that are not ISO 9660, damaged, cut short before a file begins, or holding the book file
// in a way that cannot be read end with a message that says so; an image cut short inside a file
// reads as files ending there.
TEST(ImageTest, DamagedImagesEndWithAClearError) {
    ImageDiscs discs(SampleDisc());
    const std::string good = ReadFile(discs.Images()[0]);
    const size_t kitchen = RecordOf(good, "KITCHEN");
    const size_t start = RecordOf(good, "START.;1");
    const size_t catalog = RecordOf(good, "CATALOG.;1");
    const size_t kRootRecord = 16 * 2048 + 156;  // in the primary volume descriptor
    const uint32_t rootSector = LittleEndianLong(good, kRootRecord + 2);
    struct Case {
        const char* name;
        size_t at;     // where to write
        std::string bytes;
        std::string message;
    };
    std::string outside(8, '\0');
    SetBothEndianLong(outside, 0, 0x00FFFFFF);
    std::string loop(8, '\0');
    SetBothEndianLong(loop, 0, rootSector);
    const Case cases[] = {
        {"a directory past the end", kitchen + 2, outside, "KITCHEN\\startへのディレクトリがイメージの外を指しています．\n"},
        {"a directory that is the root again", kitchen + 2, loop, "STARTファイルがオープンできません．\n"},
        {"a file in several extents", start + 25, "\x80", "KITCHEN\\startは複数のエクステントに分かれているので読めません．\n"},
        {"an interleaved file", start + 26, "\x01", "KITCHEN\\startはインターリーブ記録なので読めません．\n"},
        {"no ISO 9660 image", 0x8000, "XXXXXX", "はディレクトリでもISO 9660のディスクイメージでもありません．\n"},
        {"a catalog past the end", catalog + 2, outside, "が途中で切れています．catalogがイメージの外にあります．\n"},
        {"a book file past the end", start + 2, outside, "が途中で切れています．KITCHEN\\startがイメージの外にあります．\n"},
    };
    TempDir work;
    for (const Case& c : cases) {
        std::string damaged = good;
        damaged.replace(c.at, c.bytes.size(), c.bytes);
        fs::path image = work.path() / "damaged.iso";
        WriteFileBytes(image, damaged);
        RunResult result = RunQz(kDosV, {"-d", image.string(), "-t", "はし"});
        EXPECT_EQ(result.status, 2) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
    }
    // Cut anywhere, the image ends the run cleanly: with what it holds, or with a message.
    for (size_t size = 0; size < good.size(); size += good.size() / 23 + 1) {
        fs::path image = work.path() / "cut.iso";
        WriteFileBytes(image, good.substr(0, size));
        for (const std::vector<std::string>& command : {std::vector<std::string>{"-t", "は*"}, {"-hd", "1", "FFFFFFFF"}}) {
            std::vector<std::string> arguments = {"-d", image.string()};
            arguments.insert(arguments.end(), command.begin(), command.end());
            RunResult result = RunQz(kDosV, arguments);
            EXPECT_FALSE(result.timedOut) << size;
            EXPECT_TRUE(result.status == 0 || (result.status == 2 && !result.err.empty())) << size << ": " << result.status;
        }
    }
}

// With too few file descriptors for an image, the run says so with the system's error (EMFILE,
// 24). An image with a Joliet tree needs the library, loaded once the image file is open, and
// the library opens the image once more: with four descriptors (the standard streams and one),
// that image file opens but the library's file does not; with five, the image opens but its
// catalog file does not. A plain image is opened once, so with four its catalog file does not open.
TEST(ImageTest, TooFewFileDescriptorsAreSaidAsSuch) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime needs file descriptors of its own, which the limit leaves none of";
#endif
    ImageDiscs discs(SampleDisc());
    const std::string level1 = discs.Images()[0];
    const std::string joliet = discs.Images()[1];
    const std::string catalogUnopenable =
        "qz: (文献=) QZのCATALOGファイルがオープンできません(24)．\n"
        "CD-ROMがQZの新しいバージョンである事と，CD-ROMエクステンダがインストールされている事を確認してください．\n";
    struct Case {
        std::string image;
        const char* limit;
        std::string message;
    };
    const Case cases[] = {
        {joliet, "4",
         "qz: (文献=) ディスクイメージ" + joliet + "を読むライブラリ" QZ_ISO9660_SONAME "を読み込めません(" QZ_ISO9660_SONAME
         ": cannot open shared object file: Too many open files)．\n"},
        {joliet, "5", catalogUnopenable},
        {level1, "4", catalogUnopenable},
    };
    for (const Case& c : cases) {
        std::string what = fs::path(c.image).filename().string() + " with " + c.limit;
        RunResult result = RunProgram("/bin/sh", {"-c", std::string("ulimit -n ") + c.limit + " && exec \"$@\"", "sh",
                                                  kDosV.path, "-d", c.image, "-t", "はし"});
        EXPECT_EQ(result.status, 2) << what;
        EXPECT_EQ(result.out, "") << what;
        EXPECT_EQ(result.err, c.message) << what;
    }
}

}  // namespace
}  // namespace qztest
