// The library that reads disc images is opened by its file name when the first image is. One
// that cannot be loaded, because the dynamic linker finds no such file or because it lacks a
// function that images are read with, gives no library and says why, naming the file or the
// function; the library the programs were built with, loaded so, reads an image.
#include "platform/isoimage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
    std::unique_ptr<IsoImage> opened = IsoImage::Open(image, *library);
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
    EXPECT_EQ(IsoImage::Open(work / "disc/KITCHEN/START", *library), nullptr);  // no image
}

}  // namespace
