// The library that reads disc images is opened by its file name when the first image is. One
// that cannot be loaded, because the dynamic linker finds no such file or because it lacks a
// function that images are read with, gives no library and says why, naming the file or the
// function; the library the programs were built with, loaded so, reads an image. Each kind of
// image names its files as it records them. Directories are read in time and memory that follow
// the records they hold, whatever their size claims.
#include "platform/isoimage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "run.h"
#include "tempdir.h"

namespace {

TEST(IsoLibraryTest, ALibraryThatCannotBeLoadedSaysWhy) {
    struct Case {
        const char* name;
        std::string fileName;
        std::string named;  // what the reason must name
    };
    const Case cases[] = {
        {"no such file", "libqz-no-such-image-reader.so.0", "libqz-no-such-image-reader.so.0"},
        {"a library without the functions", "libc.so.6", "iso9660_open_ext"},
        {"a library without one of them", INCOMPLETE_ISO9660_PATH, "iso9660_filelist_free"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(IsoLibrary::Load(c.fileName.c_str(), error), nullptr) << c.name;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.name << ": " << error;
    }
}

TEST(IsoLibraryTest, TheLibraryOfTheBuildReadsAnImage) {
    qztest::TempDir work;
    std::filesystem::create_directories(work.path() / "disc" / "KITCHEN");
    qztest::WriteFileBytes(work.path() / "disc" / "KITCHEN" / "START", std::string(5000, 'x'));
    const std::string image = work / "disc.iso";
    qztest::RunResult made = qztest::RunProgram(
        "/usr/bin/genisoimage", {"-quiet", "-iso-level", "1", "-o", image, (work.path() / "disc").string()});
    ASSERT_EQ(made.status, 0) << "genisoimage is needed to make disc images: " << made.err;

    std::string error;
    std::unique_ptr<IsoLibrary> library = IsoLibrary::Load(IsoLibrary::kFileName, error);
    ASSERT_NE(library, nullptr) << error;
    int systemError;
    IsoLibrarySource loaded = [&library](std::string&) { return library.get(); };
    std::unique_ptr<IsoImage> opened = IsoImage::Open(image, loaded, systemError);
    ASSERT_NE(opened, nullptr);
    const std::vector<ImageEntry>* root = opened->List(opened->Root(), "/");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->size(), 1u);
    EXPECT_EQ((*root)[0].name, "KITCHEN");
    const std::vector<ImageEntry>* kitchen = opened->List((*root)[0], "/KITCHEN");
    ASSERT_NE(kitchen, nullptr);
    ASSERT_EQ(kitchen->size(), 1u);
    EXPECT_EQ((*kitchen)[0].name, "START.;1");
    EXPECT_EQ((*kitchen)[0].size, 5000u);
    EXPECT_EQ(IsoImage::Open(work / "disc/KITCHEN/START", loaded, systemError), nullptr);  // no image
    EXPECT_EQ(systemError, 0);
}

// The files the process holds open.
size_t OpenFiles() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// Each kind of image names its files as it records them: a plain one by the names in its records,
// which are read through the image's own file, the one file the image holds open, without the
// library; one with a Joliet tree or Rock Ridge names by those, which the library reads.
TEST(IsoImageTest, EachKindOfImageNamesItsFilesAsItRecordsThem) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool plain;
        std::string directory;
        std::string file;
    };
    const Case cases[] = {
        {"level 1", {"-iso-level", "1"}, true, "KITCHEN", "START.;1"},
        {"Joliet", {"-J"}, false, "Kitchen", "Start"},
        {"Rock Ridge", {"-r"}, false, "Kitchen", "Start"},
        {"Joliet and Rock Ridge", {"-J", "-r"}, false, "Kitchen", "Start"},
    };
    qztest::TempDir work;
    std::filesystem::create_directories(work.path() / "disc" / "Kitchen");
    qztest::WriteFileBytes(work.path() / "disc" / "Kitchen" / "Start", std::string(5000, 'x'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = work / "disc.iso";
        std::vector<std::string> arguments = {"-quiet", "-o", image};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back((work.path() / "disc").string());
        qztest::RunResult made = qztest::RunProgram("/usr/bin/genisoimage", arguments);
        ASSERT_EQ(made.status, 0) << "genisoimage is needed to make disc images: " << made.err;

        size_t filesBefore = OpenFiles();
        int systemError;
        int asked = 0;
        IsoLibrarySource counted = [&asked](std::string& error) {
            ++asked;
            return IsoLibrary::Shared(error);
        };
        std::unique_ptr<IsoImage> opened = IsoImage::Open(image, counted, systemError);
        ASSERT_NE(opened, nullptr);
        const std::vector<ImageEntry>* root = opened->List(opened->Root(), "/");
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->size(), 1u);
        EXPECT_EQ((*root)[0].name, c.directory);
        const std::vector<ImageEntry>* kitchen = opened->List((*root)[0], "/" + c.directory);
        ASSERT_NE(kitchen, nullptr);
        ASSERT_EQ(kitchen->size(), 1u);
        EXPECT_EQ((*kitchen)[0].name, c.file);
        EXPECT_EQ((*kitchen)[0].size, 5000u);
        if (c.plain) {
            EXPECT_EQ(OpenFiles(), filesBefore + 1);
        }
        EXPECT_EQ(asked, c.plain ? 0 : 1);
    }
}

constexpr size_t kSector = 2048;
constexpr uint32_t kFileSector = 18;  // where the files of a written image lie
constexpr uint32_t kRootSector = 19;

void BothEndianWord(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = bytes[at + 3] = static_cast<char>(value);
    bytes[at + 1] = bytes[at + 2] = static_cast<char>(value >> 8);
}

void BothEndianLong(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = bytes[at + 7 - i] = static_cast<char>(value >> (8 * i));
    }
}

// A file of a written image, as its directory records it.
struct WrittenFile {
    std::string name;  // "F1.;1"
    uint32_t sector = kFileSector;
    unsigned char flags = 0;     // 0x80: more extents follow
    unsigned char fileUnit = 0;  // not 0: interleaved
    std::string systemUse{};     // what the record holds after its name
};

// The directory record of a file or directory (flags 0x02).
std::string Record(const std::string& name, uint32_t sector, uint32_t size, unsigned char flags,
                   unsigned char fileUnit = 0, const std::string& systemUse = "") {
    std::string record(33 + name.size() + (name.size() % 2 == 0 ? 1 : 0), '\0');
    record += systemUse;
    record[0] = static_cast<char>(record.size());
    BothEndianLong(record, 2, sector);
    BothEndianLong(record, 10, size);
    record[25] = static_cast<char>(flags);
    record[26] = static_cast<char>(fileUnit);
    BothEndianWord(record, 28, 1);
    record[32] = static_cast<char>(name.size());
    record.replace(33, name.size(), name);
    return record;
}

// An ISO 9660 image written byte by byte: the primary volume descriptor (sector 16), the
// terminator, the sector where the files lie, and the root directory holding `files`, whose
// record claims `rootClaim` bytes (0: the sectors its records take).
std::string WrittenImage(const std::vector<WrittenFile>& files, uint32_t rootClaim = 0) {
    const std::string self(1, '\0');
    const std::string parent(1, '\1');
    std::string root = Record(self, kRootSector, 0, 0x02) + Record(parent, kRootSector, 0, 0x02);
    for (const WrittenFile& file : files) {
        std::string record = Record(file.name, file.sector, 1, file.flags, file.fileUnit, file.systemUse);
        if (root.size() % kSector + record.size() > kSector) {
            root.resize((root.size() / kSector + 1) * kSector, '\0');  // records never cross a sector
        }
        root += record;
    }
    root.resize((root.size() + kSector - 1) / kSector * kSector, '\0');
    std::string image(kRootSector * kSector, '\0');
    const size_t pvd = 16 * kSector;
    image.replace(pvd, 7, "\1CD001\1");
    BothEndianLong(image, pvd + 80, static_cast<uint32_t>(kRootSector + root.size() / kSector));  // its sectors
    BothEndianWord(image, pvd + 120, 1);  // volumes in the set
    BothEndianWord(image, pvd + 124, 1);  // this volume's number in it
    BothEndianWord(image, pvd + 128, kSector);
    std::string rootRecord = Record(self, kRootSector, rootClaim != 0 ? rootClaim : root.size(), 0x02);
    image.replace(pvd + 156, rootRecord.size(), rootRecord);
    image[pvd + 881] = 1;  // the version of the file structure
    image.replace(17 * kSector, 7, "\xFF" "CD001\1");
    return image + root;
}

// An image written to a file of `work` and opened, with the library of the build or `library`.
std::unique_ptr<IsoImage> OpenWritten(const qztest::TempDir& work, const std::string& bytes, uint64_t fileSize = 0,
                                      IsoLibrarySource library = IsoLibrary::Shared) {
    const std::string path = work / "written.iso";
    qztest::WriteFileBytes(path, bytes);
    if (fileSize != 0) {
        std::filesystem::resize_file(path, fileSize);
    }
    int systemError;
    std::unique_ptr<IsoImage> image = IsoImage::Open(path, std::move(library), systemError);
    EXPECT_TRUE(image != nullptr || systemError == 0 || systemError == ELIBACC) << systemError;
    return image;
}

// Each record of a directory is matched to its file once: a directory of 200,000 files is read in
// well under a second, where matching every record against every file would take minutes, far
// past the suite's timeout; the files recorded in several extents or interleaved among them are
// still found so.
TEST(IsoImageTest, ADirectoryOfManyFilesIsReadInOnePass) {
    constexpr size_t kFiles = 200000;
    std::vector<WrittenFile> files;
    for (size_t i = 0; i < kFiles; ++i) {
        char name[16];
        snprintf(name, sizeof name, "F%06zu.;1", i);
        files.push_back({name});
    }
    // Each in a sector of its own: the records of one sector tell how every file in it is recorded.
    files[1000] = {"SPLIT.;1", kFileSector - 1, 0x80};
    files[150000] = {"WOVEN.;1", kFileSector - 2, 0, 1};
    qztest::TempDir work;
    std::unique_ptr<IsoImage> image = OpenWritten(work, WrittenImage(files));
    ASSERT_NE(image, nullptr);
    const std::vector<ImageEntry>* root = image->List(image->Root(), "/");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->size(), kFiles);
    for (size_t i : {size_t{0}, size_t{1000}, size_t{150000}, kFiles - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*root)[i].name, files[i].name);
        EXPECT_EQ((*root)[i].multiExtent, i == 1000);
        EXPECT_EQ((*root)[i].interleaved, i == 150000);
    }
}

// A record whose system use field holds a Rock Ridge name is named so, by the library: in the
// root's first sector, where an image says that it has such names, and in a later sector of an
// image whose first sector holds plain records only.
TEST(IsoImageTest, ARockRidgeNameNamesItsFile) {
    const std::string name = "Longer Name";
    const std::string nameField = std::string("NM") + static_cast<char>(5 + name.size()) + '\1' + '\0' + name;
    for (size_t plainFiles : {size_t{0}, size_t{60}}) {
        SCOPED_TRACE(plainFiles);
        std::vector<WrittenFile> files;
        for (size_t i = 0; i < plainFiles; ++i) {
            char plain[32];
            snprintf(plain, sizeof plain, "F%06zu.;1", i);
            files.push_back({plain});
        }
        files.push_back({"NAMED.;1"});
        files.back().systemUse = nameField;
        qztest::TempDir work;
        std::unique_ptr<IsoImage> image = OpenWritten(work, WrittenImage(files));
        ASSERT_NE(image, nullptr);
        const std::vector<ImageEntry>* root = image->List(image->Root(), "/");
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->size(), files.size());
        EXPECT_EQ(root->front().name, plainFiles > 0 ? "F000000.;1" : name);
        EXPECT_EQ(root->back().name, name);
    }
}

// Without a library that can be loaded, an image whose root says that it has Rock Ridge names
// cannot be opened, and one whose later sector has them opens but cannot list that directory,
// each saying that the library is missing; a plain image is read in full without it.
TEST(IsoImageTest, OnlyTheImagesThatNeedTheLibraryFailWithoutIt) {
    IsoLibrarySource missing = [](std::string& error) -> const IsoLibrary* {
        error = "not installed";
        return nullptr;
    };
    std::vector<WrittenFile> files;
    for (int i = 0; i < 60; ++i) {
        files.push_back({"F" + std::to_string(100000 + i) + ".;1"});
    }
    qztest::TempDir work;
    std::unique_ptr<IsoImage> plain = OpenWritten(work, WrittenImage(files), 0, missing);
    ASSERT_NE(plain, nullptr);
    const std::vector<ImageEntry>* listed = plain->List(plain->Root(), "/");
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->size(), files.size());
    EXPECT_FALSE(plain->LibraryMissing());

    files.push_back({"NAMED.;1"});
    files.back().systemUse = std::string("NM") + '\x0A' + '\1' + '\0' + "Named";
    std::unique_ptr<IsoImage> later = OpenWritten(work, WrittenImage(files), 0, missing);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->List(later->Root(), "/"), nullptr);
    EXPECT_TRUE(later->LibraryMissing());

    int systemError;
    qztest::WriteFileBytes(work / "first.iso", WrittenImage({files.back()}));
    EXPECT_EQ(IsoImage::Open(work / "first.iso", missing, systemError), nullptr);
    EXPECT_EQ(systemError, ELIBACC);
}

// A root directory whose record claims 4 GiB, in an image as large (its sectors past the records
// unwritten), is refused without reading what it claims: the largest memory the process has held
// grows by far less than the claim.
TEST(IsoImageTest, ADirectoryClaimingGigabytesIsRefusedWithoutTakingThem) {
    constexpr uint32_t kClaim = 0xFFFFF800;
    qztest::TempDir work;
    std::unique_ptr<IsoImage> image =
        OpenWritten(work, WrittenImage({{"CATALOG.;1"}}, kClaim), uint64_t{kRootSector} * kSector + kClaim);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->Holds(image->Root()));
    rusage before;
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(image->List(image->Root(), "/"), nullptr);
    rusage after;
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes";
}

}  // namespace
