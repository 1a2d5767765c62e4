// mkbook as a user runs it: the disc it writes over an old one, and the runs that the system
// fails on the way (a file that cannot be written, standard output that cannot, memory that
// cannot be had). A run that fails leaves the disc directory as it was, and nothing beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"

namespace qztest {
namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(QZ_SOURCE_DIR) + "/samples/kitchen.src";

// A book in the sample's directory, KITCHEN, smaller than the sample.
const std::string kSmallSource = U8(u8"[book]\ntitle = 小辞典\ndirectory = KITCHEN\n"
                                    u8"[entry]\nhead = はし\nkana = はし\n> 二本の細い棒。\n");

RunResult Mkbook(const std::vector<std::string>& arguments, const RunOptions& options = {}) {
    return RunProgram(MKBOOK_PATH, arguments, options);
}

// mkbook started by a shell after `limits`, its ulimit commands.
RunResult MkbookLimited(const std::string& limits, const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"-c", limits + "; exec \"$0\" \"$@\"", MKBOOK_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return RunProgram("/bin/bash", words);
}

std::string Permissions(const fs::path& directory) {
    return "directory " + std::to_string(static_cast<int>(fs::status(directory).permissions()));
}

// `root` and everything below it, by its path from there: a file's size and the hash of its
// bytes, a symbolic link's target, a directory's permissions. Empty when there is no `root`.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    if (!fs::exists(fs::symlink_status(root))) {
        return tree;
    }
    tree["."] = Permissions(root);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        std::string& what = tree[entry.path().lexically_relative(root).string()];
        if (entry.is_symlink()) {
            what = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            what = Permissions(entry.path());
        } else {
            std::string bytes = ReadFileBytes(entry.path());
            what = "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                   std::to_string(std::hash<std::string>()(bytes));
        }
    }
    return tree;
}

// The names in a directory.
std::set<std::string> Names(const fs::path& directory) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A working directory with the small source in it, and a disc directory "disc" that is written
// there on request.
class Work {
public:
    Work() { WriteFileBytes(source(), kSmallSource); }
    std::string source() const { return dir_ / "small.src"; }
    std::string disc() const { return dir_ / "disc"; }
    const fs::path& path() const { return dir_.path(); }

    // The small book written into the disc directory.
    void WriteOldDisc() const {
        RunResult written = Mkbook({source(), disc()});
        ASSERT_EQ(written.status, 0) << written.err;
    }

private:
    TempDir dir_;
};

// The sample's disc as mkbook writes it into a directory of its own.
std::map<std::string, std::string> SampleTree() {
    Work work;
    RunResult written = Mkbook({kSample, work.disc()});
    EXPECT_EQ(written.status, 0) << written.err;
    return Tree(work.disc());
}

// What else the disc directory holds stays as it is: files, links and directories beside the
// disc's own files and inside its book directories, and the permissions of its directories.
TEST(MkbookTest, AnOldDiscIsReplacedAndWhatElseTheDirectoryHoldsStays) {
    Work work;
    work.WriteOldDisc();
    fs::path disc = work.disc();
    WriteFileBytes(disc / "README", "notes");
    WriteFileBytes(disc / "KITCHEN" / "NOTES", "mine");
    fs::create_directories(disc / "extra" / "deeper");
    WriteFileBytes(disc / "extra" / "deeper" / "kept", "kept");
    fs::create_symlink("README", disc / "readme");
    fs::permissions(disc, fs::perms(0700));
    fs::permissions(disc / "KITCHEN", fs::perms(0750));
    std::map<std::string, std::string> expected = Tree(disc);
    for (const auto& [name, what] : SampleTree()) {
        if (what.rfind("file ", 0) == 0) {
            expected[name] = what;
        }
    }
    std::set<std::string> names = Names(work.path());

    RunResult result = Mkbook({kSample, disc});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Tree(disc), expected);
    EXPECT_EQ(Names(work.path()), names);
}

// Links planted where mkbook writes: the disc is written in their place, and the files they point
// to stay as they were.
TEST(MkbookTest, LinksInTheDiscDirectoryAreReplacedNotWrittenThrough) {
    const std::map<std::string, std::string> sample = SampleTree();
    struct Case {
        const char* link;
        const char* target;
    } cases[] = {
        {"CATALOG", "../victim"},
        {"KITCHEN/START", "../../victim"},
        {"KITCHEN", "../victims"},
    };
    for (const Case& c : cases) {
        Work work;
        WriteFileBytes(work.path() / "victim", "precious");
        fs::create_directory(work.path() / "victims");
        fs::path link = fs::path(work.disc()) / c.link;
        fs::create_directories(link.parent_path());
        fs::create_symlink(c.target, link);

        RunResult result = Mkbook({kSample, work.disc()});
        EXPECT_EQ(result.status, 0) << c.link << "\n" << result.err;
        EXPECT_EQ(Tree(work.disc()), sample) << c.link;
        EXPECT_TRUE(ReadFileBytes(work.path() / "victim") == "precious") << c.link;
        EXPECT_TRUE(fs::is_empty(work.path() / "victims")) << c.link;
    }
}

// The options may stand before, between or after the two names, and a word after "--" is a name
// even when it begins with "-". Run in the working directory of the small source.
TEST(MkbookTest, OptionsStandAnywhereAndDashDashEndsThem) {
    const std::string usage = Mkbook({"--help"}).out;
    const std::string listing = "book 1 KITCHEN: 1 entries, ";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* disc;  // the directory written; "": none
        bool listed;       // the -v listing is on standard output
        std::string err;
    } cases[] = {
        {{"-v", "small.src", "disc"}, 0, "disc", true, ""},
        {{"small.src", "-v", "disc"}, 0, "disc", true, ""},
        {{"small.src", "disc", "-v"}, 0, "disc", true, ""},
        {{"small.src", "disc", "-x"}, 1, "", false, "mkbook: unknown option -x\n" + usage},
        {{"small.src", "disc", "more"}, 1, "", false, usage},
        {{"--", "-small.src", "-disc"}, 0, "-disc", false, ""},
        {{"-small.src", "--", "-disc"}, 1, "", false, "mkbook: unknown option -small.src\n" + usage},
        {{"--", "-v", "disc"}, 1, "", false, "mkbook: cannot read -v: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        Work work;
        WriteFileBytes(work.path() / "-small.src", kSmallSource);
        RunOptions options;
        options.directory = work.path();
        RunResult result = Mkbook(c.arguments, options);
        std::string words = c.arguments[0] + " " + c.arguments[1] + " " + c.arguments[2];
        EXPECT_EQ(result.status, c.status) << words;
        EXPECT_EQ(result.err, c.err) << words;
        EXPECT_EQ(result.out.rfind(listing, 0) == 0, c.listed) << words << "\n" << result.out;
        std::set<std::string> names = {"small.src", "-small.src"};
        if (*c.disc != '\0') {
            names.insert(c.disc);
        }
        EXPECT_EQ(Names(work.path()), names) << words;
    }
}

// A fault of the source as a whole names the file alone, one of a line the file and the line;
// neither shows a byte-order mark or bytes that are not UTF-8.
TEST(MkbookTest, AFaultOfTheSourceNamesTheFileAndTheLine) {
    struct Case {
        std::string source;
        std::string where;  // after the file's name
    } cases[] = {
        {"", ": the source has no [book]\n"},
        {"\xEF\xBB\xBF[chapter]\n", ":1: unknown section [chapter] (sections are [disc], [book], [entry] and [gaiji])\n"},
        {"[book]\ndirectory = A\ntitle = \x91\xE4\x8F\x8A\n", ":3: the source is not UTF-8\n"},  // Shift-JIS
    };
    for (const Case& c : cases) {
        Work work;
        WriteFileBytes(work.source(), c.source);
        RunResult result = Mkbook({work.source(), work.disc()});
        EXPECT_EQ(result.status, 1) << c.where;
        EXPECT_EQ(result.err, "mkbook: " + work.source() + c.where);
        EXPECT_FALSE(fs::exists(work.disc())) << c.where;
    }
}

// A file that cannot be written (here for a file size limit, as for a full disk): the message
// names it, and the disc directory is as it was, with the old disc or without any.
TEST(MkbookTest, AFileThatCannotBeWrittenLeavesTheDiscDirectoryAsItWas) {
    struct Case {
        const char* limit;
        bool oldDisc;
        const char* file;
    } cases[] = {
        {"ulimit -f 64", true, "KITCHEN/START"},  // the catalog fits, the book file does not
        {"ulimit -f 0", true, "CATALOG"},
        {"ulimit -f 0", false, "CATALOG"},
    };
    for (const Case& c : cases) {
        Work work;
        if (c.oldDisc) {
            work.WriteOldDisc();
        }
        std::map<std::string, std::string> before = Tree(work.disc());
        std::set<std::string> names = Names(work.path());

        RunResult result = MkbookLimited(c.limit, {kSample, work.disc()});
        EXPECT_EQ(result.status, 1) << c.limit;
        EXPECT_EQ(result.err, "mkbook: cannot write " + work.disc() + "/" + c.file + ": File too large\n");
        EXPECT_EQ(Tree(work.disc()), before) << c.limit;
        EXPECT_EQ(Names(work.path()), names) << c.limit;
    }
}

TEST(MkbookTest, StandardOutputThatCannotBeWrittenEndsWithStatusTwo) {
    Work work;
    const std::vector<std::string> cases[] = {{"--help"}, {"--version"}, {"-v", kSample, work.disc()}};
    for (const std::vector<std::string>& arguments : cases) {
        RunOptions options;
        options.stdoutFile = "/dev/full";
        RunResult result = Mkbook(arguments, options);
        EXPECT_EQ(result.status, 2) << arguments[0];
        EXPECT_EQ(result.err, "mkbook: cannot write the standard output: No space left on device\n") << arguments[0];
    }
}

// Sources too large for the memory left: many entries, a long body line, many books.
std::vector<std::string> LargeSources() {
    const std::string entry = U8(u8"[entry]\nhead = x\nkana = あ\n> 本文\n");
    std::string entries = "[book]\ndirectory = KITCHEN\n";
    for (int n = 0; n < 100000; ++n) {
        entries += entry;
    }
    std::string line = "[book]\ndirectory = KITCHEN\n[entry]\nhead = x\n> " + std::string(20 << 20, 'a') + "\n";
    std::string books;
    for (int n = 0; n < 65000; ++n) {  // fewer than a catalog can count
        books += "[book]\nnumber = 1\ndirectory = B" + std::to_string(n) + "\n";
    }
    return {entries, line, books};
}

TEST(MkbookTest, MemoryThatRunsOutEndsWithStatusTwoAndLeavesTheOldDisc) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    const std::string limit = "ulimit -v 65536";
    for (const std::string& source : LargeSources()) {
        Work work;
        RunResult small = MkbookLimited(limit, {work.source(), work.disc()});  // the limit leaves room for a book
        ASSERT_EQ(small.status, 0) << small.err;
        std::string large = (work.path() / "large.src").string();
        WriteFileBytes(large, source);
        std::map<std::string, std::string> before = Tree(work.disc());
        std::set<std::string> names = Names(work.path());

        RunResult result = MkbookLimited(limit, {large, work.disc()});
        EXPECT_EQ(result.status, 2) << source.substr(0, 40);
        EXPECT_EQ(result.err, "mkbook: not enough memory\n") << source.substr(0, 40);
        EXPECT_EQ(Tree(work.disc()), before);
        EXPECT_EQ(Names(work.path()), names);
    }
}

}  // namespace
}  // namespace qztest
