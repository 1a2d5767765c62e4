// fixtures: what the end-to-end tests share: the programs under test, the expected usage text,
// and small discs.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "book.h"
#include "disc.h"
#include "run.h"
#include "text.h"

namespace qztest {

// The two builds of the viewer.
struct Build {
    const char* path;
    const char* program;  // the program name it shows: the file name of the program
    const char* name;     // as the banner says: "DOS/V" or "PC-9801"
};
inline constexpr Build kDosV{QZ_PATH, "qz", "DOS/V"};
inline constexpr Build kPc98{QZ98_PATH, "qz98", "PC-9801"};
inline constexpr Build kBuilds[] = {kDosV, kPc98};

// Names a build in test parameters.
inline void PrintTo(const Build& build, std::ostream* os) { *os << build.program; }

}  // namespace qztest

namespace mkbook {

// Names a catalog layout in test parameters.
inline void PrintTo(Layout layout, std::ostream* os) { *os << (layout == Layout::kCatalog ? "catalog" : "catalogs"); }

}  // namespace mkbook

namespace qztest {

// The bytes of a UTF-8 literal: the book writer's texts, and what a UTF-8 console shows.
using mkbook::U8;

// What the viewer writes on standard error for a command-line error (`error` empty: none), in
// Shift-JIS, for the program started under its own name.
std::string UsageText(const Build& build, const std::string& error);

// Options and environment of a run of the viewer on a disc directory.
RunResult RunQz(const Build& build, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {"LC_ALL=C"});

// A catalog entry whose book file is empty: the book has no areas at all. `title` is UTF-8, as
// the book writer takes its texts.
mkbook::DiscBook EmptyBook(int number, const std::string& title, const std::string& directory);

// A disc of one book, 小辞典 in the directory JITEN, with the given book file.
mkbook::Disc OneBookDisc(const std::string& bookFile, mkbook::Layout layout = mkbook::Layout::kCatalog);

// The sample book of the project, compiled from samples/kitchen.src.
mkbook::Disc SampleDisc();

// Writes `disc` below a fresh temporary directory and keeps it for the test's life.
class DiscDir {
public:
    explicit DiscDir(const mkbook::Disc& disc);
    std::string path() const { return dir_.path().string(); }

private:
    TempDir dir_;
};

enum class ImageKind { kLevel1, kJolietRockRidge };

// Makes an ISO 9660 image of `directory` at `image`: level 1, with its upper-case 8.3 names and
// ";1" suffixes, or with Joliet and Rock Ridge names.
void MakeImage(const std::filesystem::path& directory, const std::filesystem::path& image,
               ImageKind kind = ImageKind::kLevel1);

// The source of a full-width gaiji `code` (as "A121") whose glyph is a frame, for the end of a
// book's source.
std::string FramedGlyph(const std::string& code);

// The lines of `text`, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// The lines of `text` that begin with `prefix`, joined again.
std::string LinesStartingWith(const std::string& text, std::string_view prefix);

// The source line of the results from the book of OneBookDisc.
inline const std::string kSource = "『出典：小辞典』\n\n";

// `format` with two numbers, for the blocks and offsets of expected trace lines.
std::string Format(const char* format, unsigned long a, unsigned long b = 0);

// A book whose entries are only their heads (also their headings), without keys.
mkbook::Book Words(std::initializer_list<const char8_t*> words);

// What such entries are written as, whole: each head line (in `heads`, one a line) followed by
// the entry's final line end.
std::string HeadOnlyEntries(const std::string& heads);

// Items of a final level given by hand, pointing at `entry`'s text and heading.
mkbook::IndexItem Plain(const char8_t* key, const mkbook::EntryRecord& entry, bool newPage = false);
mkbook::IndexItem Member(const char8_t* key, const mkbook::EntryRecord& entry, bool newPage = false);
mkbook::IndexItem Header(const char8_t* key, uint32_t members, bool newPage = false);

// The book with one index of `type` whose final level is `items`, in that order.
mkbook::BookImage WithIndexOfType(mkbook::Book book, uint8_t type, bool grouped, std::vector<mkbook::IndexItem> items);

// A run of the DOS/V build with `arguments` on the one-book disc of `image`.
RunResult Search(const mkbook::BookImage& image, std::vector<std::string> arguments);

}  // namespace qztest
