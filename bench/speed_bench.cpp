// speed_bench: the viewer's speed, each figure a ratio against a reference timed in the same run.
//
// Usage: speed_bench QZ QZ98 WORK-DIRECTORY [REFERENCE-QZ REFERENCE-QZ98]
//
// Writes in WORK-DIRECTORY, with the book writer, two discs of the book of largebook.h (the
// 500,000 entries that search_bench searches too):
//   inorder/    the entries' kana keys in the order of the entries, so that the index lists
//               the entries in the order their texts and headings are stored;
//   unordered/  the same entries, the kana keys given to them through a fixed pseudo-random
//               permutation, so that the index (sorted by key) lists the entries in an order
//               unrelated to where their texts and headings lie;
// and an ISO 9660 image of each (genisoimage -quiet -iso-level 1), and the byte ranges that the
// floor reads (below). When the directory holds all of them from an earlier run, they are used
// as they are. Then a fresh image of this program times the runs (a process's peak memory counts
// the memory of the one that started it, and the book writer's is large) and prints markdown
// tables:
//  1. Against the floor: 100,000 whole entries (-d D さ*) and 100,000 headings (-d D -t さ*) on
//     the in-order directory, on a UTF-8 console (LC_ALL=C.UTF-8; QZCONSOLE=utf-8 where that
//     locale is not installed) and on a Shift-JIS console (LC_ALL=C), output to a pipe that this
//     program reads to its end, by QZ and by QZ98; beside each the floor program (floor.cpp) given
//     the book file, the run's byte ranges and the run's own output captured once.
//  2. Unordered against in order: the same two searches on both books, on the directories and
//     the images (Shift-JIS console, output to /dev/null): the cost per hit beyond starting the
//     program (the run's time less that of qz -help), the ratio of the two books' costs, the
//     system calls per hit, and the peak resident memory of the viewer's process.
//  3. Start-up: an exact lookup (-d D さあいうえお, whole entry) on the in-order directory and
//     image, on both consoles, against /bin/true and against hello (hello.c, a program that
//     prints one line), output to /dev/null, with the system calls of each.
//  4. With the reference builds: every kind of run above (the forward matches as headings and
//     as whole entries, the exact lookup, qz -help), and a backward match on the kana keys
//     (*ぬねの, 500 hits, headings and whole entries), each on both books, on both consoles, on
//     the directories and the images, by QZ and by QZ98, must write byte for byte the standard
//     output and standard error, and end with the exit status, of the same run of the reference
//     build (standard output read from a pipe). Prints "outputs equal", or the first difference
//     and ends with status 1.
// floor and hello are looked for beside this program, where they are built with it.
// Each figure is the middle of a number of runs of each program; the runs compared are made in
// turns (A, reference, A, reference, ...) after one round that is not counted, so that the
// machine's changing speed touches both alike and the files are in the page cache.
//
// The floor's byte ranges are derived from the book the writer has just laid out, not from a
// trace of the viewer: a trace (strace) shows the reads the viewer makes, which are its cache's
// runs of eight blocks and whatever else it chooses to read, so a floor made from them would
// grow with any waste the viewer gained and hide it; it cannot see what the viewer took from
// its cache, and it would tie the floor to the viewer's way of reading (pread, not a mapping).
// The layout is what the lookup needs, whatever reads it: the book file's header and block entry
// table (to find the index); the index pages of the descent, one per upper level, found by
// walking from the final-level page that holds the first hit up through the upper pages to the
// top (each level's page is the one whose entry points to the page below); the final-level pages
// from the first that holds a hit to the one that holds the first key past the hits (where the
// scan learns that it is done); and for each hit its text (or heading) from its position up to
// where the viewer stops: the end of the entry (its 1F03) or of the heading (its line end),
// which in the writer's areas is where the next entry's text or heading begins, or the end of
// the area's stream. The hits are read from the final-level pages themselves (every key that
// begins with さ); their number is checked. Each range is widened to whole 2048-byte blocks (the
// unit the book is read in) and ranges that touch are merged. The catalog, a file of its own, is
// left out, as are the compound search table and the block reads the viewer's cache adds.
//
// System calls are counted by strace -f -c, once per kind of run, apart from the timed runs (a
// traced process is several times slower); the count includes the execve that starts the
// program, and the calls after it to its exit. Without strace the counts are left out.
#include <fcntl.h>
#include <locale.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "book.h"
#include "disc.h"
#include "format/bookformat.h"
#include "jis.h"
#include "largebook.h"
#include "spawn.h"
#include "text.h"

namespace {

// <chrono> cannot be used here: its texts have a character that code page 932 lacks.
using bench::Now;
using bench::ReadFile;
using Environment = bench::Environment;
namespace fs = std::filesystem;

using bench::LargeBook;
constexpr int kEntries = bench::kLargeBookEntries;
constexpr int kForwardHits = 100000;  // keys that begin with さ
constexpr int kFloorRuns = 21;
constexpr int kOrderRuns = 15;
constexpr int kStartRuns = 201;

// Written into the work directory last, when everything in it is complete; its text names what
// the directory holds, so that a directory written for other books is written anew.
constexpr char kCompleteName[] = "complete";
constexpr char kCompleteText[] =
    "speed_bench: 500000 entries; indexes 90 92 80 70, compound item A1; permutation 1; ranges 1\n";

// The book writer takes UTF-8 (u8"" literals); the viewer's arguments are Shift-JIS, as narrow
// literals are, on a Shift-JIS console, and UTF-8 on a UTF-8 console.
using mkbook::U8;

const char* Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// --- the books -------------------------------------------------------------------------------

// The key numbers of the entries of the unordered book: a permutation of 0-499,999 shuffled by
// a fixed sequence of splitmix64, so that every run writes the same book.
std::vector<int> ShuffledKeys() {
    std::vector<int> keys(kEntries);
    std::iota(keys.begin(), keys.end(), 0);
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (size_t i = keys.size() - 1; i > 0; --i) {
        uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        z ^= z >> 31;
        std::swap(keys[i], keys[z % (i + 1)]);
    }
    return keys;
}

// --- the floor's byte ranges -----------------------------------------------------------------

struct ByteRange {
    uint64_t start = 0;
    uint64_t end = 0;
};

const unsigned char* PageAt(const mkbook::BookImage& image, uint32_t block) {
    if (BlockOffset(block) + kBlockSize > image.bytes.size()) {
        throw std::runtime_error("an index page past the end of the book file");
    }
    return reinterpret_cast<const unsigned char*>(image.bytes.data()) + BlockOffset(block);
}

uint64_t FileOffsetOf(const unsigned char* position) {
    return BlockOffset(BigEndianLong(position)) + BigEndianWord(position + 4);
}

uint64_t FileOffsetOf(const mkbook::Position& position) { return BlockOffset(position.block) + position.offset; }

// What a forward match of a key prefix reads of an index: its pages and its hits, in the order
// of the index (file offsets of each hit's text and heading).
struct ForwardMatch {
    std::vector<uint32_t> pages;
    std::vector<uint64_t> texts;
    std::vector<uint64_t> headings;
};

// The forward match of the keys that begin with `prefix` (JIS codes) in `index`, whose final
// level holds plain exact-match entries (no group flag).
ForwardMatch MatchPrefix(const mkbook::BookImage& image, const mkbook::IndexLayout& index, std::string_view prefix) {
    ForwardMatch match;
    const mkbook::LevelLayout& final = index.levels.back();
    uint32_t firstPage = 0, lastPage = 0;
    bool past = false;
    for (uint32_t block = final.firstBlock; block < final.firstBlock + final.blockCount && !past; ++block) {
        const unsigned char* page = PageAt(image, block);
        if ((page[kPageFlagsOffset] & kFinalLevel) == 0 || (page[kPageFlagsOffset] & kGroupFlag) != 0) {
            throw std::runtime_error("the index's final level is not in the plain exact-match layout");
        }
        size_t at = kPageHeaderSize;
        for (unsigned k = 0, count = BigEndianWord(page + kPageEntryCountOffset); k < count; ++k) {
            size_t length = page[at];
            std::string_view key(reinterpret_cast<const char*>(page + at + 1), length);
            const unsigned char* positions = page + at + 1 + length;
            at += 1 + length + 2 * kPositionSize;
            if (key.starts_with(prefix)) {
                firstPage = firstPage == 0 ? block : firstPage;
                lastPage = block;
                match.texts.push_back(FileOffsetOf(positions));
                match.headings.push_back(FileOffsetOf(positions + kPositionSize));
            } else if (firstPage != 0) {
                lastPage = block;
                past = true;
                break;
            }
        }
    }
    if (firstPage == 0) {
        throw std::runtime_error("the index holds no key of the prefix");
    }
    // The descent: in each upper level, from the one above the final level to the top, the page
    // whose entry points to the page found below it.
    uint32_t target = firstPage;
    for (size_t level = index.levels.size() - 1; level-- > 0;) {
        const mkbook::LevelLayout& upper = index.levels[level];
        uint32_t found = 0;
        for (uint32_t block = upper.firstBlock; block < upper.firstBlock + upper.blockCount && found == 0; ++block) {
            const unsigned char* page = PageAt(image, block);
            size_t keyLength = page[kPageKeyLengthOffset];
            for (unsigned k = 0, count = BigEndianWord(page + kPageEntryCountOffset); k < count; ++k) {
                const unsigned char* entry = page + kPageHeaderSize + k * (keyLength + kChildSize);
                if (BigEndianLong(entry + keyLength) == target) {
                    found = block;
                    break;
                }
            }
        }
        if (found == 0) {
            throw std::runtime_error("no upper index page leads to the first hit's page");
        }
        match.pages.push_back(found);
        target = found;
    }
    for (uint32_t block = firstPage; block <= lastPage; ++block) {
        match.pages.push_back(block);
    }
    return match;
}

// The ranges that each text of `starts` takes: from its start to the next start of `all` (the
// starts of every entry's text in one area, ascending), the last one to `areaEnd`.
void AddTexts(const std::vector<uint64_t>& starts, std::vector<uint64_t> all, uint64_t areaEnd,
              std::vector<ByteRange>& ranges) {
    std::sort(all.begin(), all.end());
    for (uint64_t start : starts) {
        auto it = std::lower_bound(all.begin(), all.end(), start);
        if (it == all.end() || *it != start) {
            throw std::runtime_error("a hit points to no entry's text");
        }
        ++it;
        ranges.push_back({start, it == all.end() ? areaEnd : *it});
    }
}

// The ranges widened to whole blocks, sorted and merged where they touch.
std::vector<ByteRange> WholeBlocks(std::vector<ByteRange> ranges) {
    for (ByteRange& range : ranges) {
        range.start = range.start / kBlockSize * kBlockSize;
        range.end = (range.end + kBlockSize - 1) / kBlockSize * kBlockSize;
    }
    std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
    std::vector<ByteRange> merged;
    for (const ByteRange& range : ranges) {
        if (!merged.empty() && range.start <= merged.back().end) {
            merged.back().end = std::max(merged.back().end, range.end);
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

void WriteRanges(const fs::path& path, const std::vector<ByteRange>& ranges) {
    std::ostringstream text;
    for (const ByteRange& range : ranges) {
        text << range.start << ' ' << range.end - range.start << '\n';
    }
    mkbook::WriteFile(path, text.str());
}

// Writes the ranges of the two floor runs of the in-order book: the whole entries and the
// headings of the forward match さ*.
void WriteFloorRanges(const mkbook::Book& book, const mkbook::BookImage& image, const fs::path& work) {
    ForwardMatch match = MatchPrefix(image, image.indexes.at(0), mkbook::JisFromUtf8(U8(u8"さ")));
    if (match.texts.size() != kForwardHits) {
        throw std::runtime_error("the forward match finds " + std::to_string(match.texts.size()) + " entries, not " +
                                 std::to_string(kForwardHits));
    }
    std::vector<ByteRange> common = {{0, static_cast<uint64_t>(image.tableBlocks) * kBlockSize}};
    for (uint32_t block : match.pages) {
        common.push_back({BlockOffset(block), BlockOffset(block) + kBlockSize});
    }
    std::vector<uint64_t> texts, headings;
    for (const mkbook::EntryPlaces& places : image.entries) {
        texts.push_back(FileOffsetOf(places.text));
        headings.push_back(FileOffsetOf(places.heading));
    }
    std::vector<ByteRange> entries = common, titles = common;
    AddTexts(match.texts, texts, BlockOffset(image.areas[mkbook::kBodyArea].startBlock) + book.body.Size(), entries);
    AddTexts(match.headings, headings,
             BlockOffset(image.areas[mkbook::kHeadingArea].startBlock) + book.headings.Size(), titles);
    WriteRanges(work / "inorder-entries.ranges", WholeBlocks(entries));
    WriteRanges(work / "inorder-headings.ranges", WholeBlocks(titles));
}

// --- writing the work directory --------------------------------------------------------------

const char* const kDiscNames[] = {"inorder", "unordered"};

fs::path BookFile(const fs::path& disc) { return disc / "LARGE" / "START"; }

bool Complete(const fs::path& work) {
    if (ReadFile(work / kCompleteName) != kCompleteText) {
        return false;
    }
    for (const char* name : kDiscNames) {
        if (!fs::is_regular_file(BookFile(work / name)) || !fs::is_regular_file(work / (std::string(name) + ".iso"))) {
            return false;
        }
    }
    return fs::is_regular_file(work / "inorder-entries.ranges") && fs::is_regular_file(work / "inorder-headings.ranges");
}

// Writes one disc and its image; for the in-order book also the floor's ranges.
void WriteDisc(const fs::path& work, const char* name, const std::vector<int>& keyOf) {
    double start = Now();
    mkbook::Book book = LargeBook(keyOf);
    mkbook::BookImage image = mkbook::BuildBook(book);
    if (keyOf.empty()) {
        WriteFloorRanges(book, image, work);
    }
    fs::path root = work / name;
    fs::remove_all(root);
    bench::WriteOneBookDisc(image.bytes, root);
    std::string iso = root.string() + ".iso";
    if (!bench::RunToEnd({"genisoimage", "-quiet", "-iso-level", "1", "-o", iso, root.string()})) {
        throw std::runtime_error("genisoimage could not make " + iso);
    }
    printf("%s: a book of %d entries, %zu bytes, and its image, written in %.1f s\n", name, kEntries,
           image.bytes.size(), Now() - start);
    fflush(stdout);
}

void Prepare(const fs::path& work) {
    if (Complete(work)) {
        printf("the discs in %s are complete: used as they are\n", work.c_str());
        return;
    }
    fs::create_directories(work);
    fs::remove(work / kCompleteName);
    WriteDisc(work, kDiscNames[0], {});
    WriteDisc(work, kDiscNames[1], ShuffledKeys());
    mkbook::WriteFile(work / kCompleteName, kCompleteText);
}

// --- runs ------------------------------------------------------------------------------------

// A word of a command line, as typed on a Shift-JIS console and on a UTF-8 console.
struct Word {
    const char* sjis;
    const char8_t* utf8;
};

struct Query {
    const char8_t* name;
    std::vector<Word> words;
    long hits;
};

const Query kEntriesQuery = {u8"100,000 whole entries `さ*`", {{"さ*", u8"さ*"}}, kForwardHits};
const Query kHeadingsQuery = {u8"100,000 headings `-t さ*`", {{"-t", u8"-t"}, {"さ*", u8"さ*"}}, kForwardHits};
const Query kExactQuery = {u8"exact lookup `さあいうえお`", {{"さあいうえお", u8"さあいうえお"}}, 1};
const Query kBackwardEntriesQuery = {u8"backward match `*ぬねの`", {{"*ぬねの", u8"*ぬねの"}}, 500};
const Query kBackwardHeadingsQuery = {u8"backward match `-t *ぬねの`", {{"-t", u8"-t"}, {"*ぬねの", u8"*ぬねの"}}, 500};

struct Console {
    const char* name;
    Environment environment;
    bool utf8;
};

struct Program {
    const char* name;
    std::string path;
    std::string reference;
};

struct Config {
    fs::path work;
    std::vector<Program> programs;  // QZ, QZ98
    bool withReference = false;
    std::string floor, hello, strace;
    std::vector<Console> consoles;  // UTF-8, Shift-JIS
    int devNull = -1;

    fs::path Disc(int book) const { return work / kDiscNames[book]; }
    std::string Image(int book) const { return (work / kDiscNames[book]).string() + ".iso"; }
    const Console& Sjis() const { return consoles[1]; }
};

std::vector<std::string> Arguments(const Query& query, const std::string& drive, const Console& console) {
    std::vector<std::string> arguments = {"-d", drive};
    for (const Word& word : query.words) {
        arguments.push_back(console.utf8 ? Utf8(word.utf8) : word.sjis);
    }
    return arguments;
}

using bench::Runner;
using bench::Sample;

// A run with standard output and error to /dev/null; it must end with status `expected`.
Runner ToDevNull(const Config& c, std::string program, std::vector<std::string> arguments, Environment environment,
                 int expected = 0) {
    return bench::ToDevNull(std::move(program), std::move(arguments), std::move(environment), c.devNull, expected);
}

// A run with standard output to a pipe that is drained; it must write `bytes` bytes.
Runner ToPipe(const Config& c, std::string program, std::vector<std::string> arguments, Environment environment,
              size_t bytes) {
    return [&c, program, arguments, environment, bytes] {
        double start = Now();
        rusage usage;
        size_t written;
        int status = bench::SpawnToPipe(program, arguments, environment, c.devNull, usage, written);
        Sample sample{Now() - start, usage.ru_maxrss};
        if (status != 0) {
            bench::RunFailed(program, arguments, status);
        }
        if (written != bytes) {
            fprintf(stderr, "speed_bench: %s wrote %zu bytes, not %zu\n", program.c_str(), written, bytes);
            exit(1);
        }
        return sample;
    };
}

// --- system calls ----------------------------------------------------------------------------

using bench::Calls;

// The system calls of one run, counted by strace -f -c; none without strace. The run must end
// with status `expected`.
std::optional<Calls> CountCalls(const Config& c, const std::string& program, const std::vector<std::string>& arguments,
                                const Environment& environment, int expected = 0) {
    if (c.strace.empty()) {
        return std::nullopt;
    }
    return bench::CountCalls(c.strace, c.work / "strace.log", program, arguments, environment, c.devNull, expected);
}

// The largest anonymous memory (RssAnon: the program's own, without the pages of files it maps,
// which belong to the page cache) of one run, in KiB, seen by reading its /proc status over and
// over while it runs; 0 when the run ended before any reading found it.
long PeakOwnMemoryOfRun(const Config& c, const std::string& program, const std::vector<std::string>& arguments,
                        const Environment& environment) {
    pid_t pid = bench::Start(program, arguments, environment, c.devNull, c.devNull);
    std::string status = "/proc/" + std::to_string(pid) + "/status";
    long peak = 0;
    for (;;) {
        int ended;
        if (waitpid(pid, &ended, WNOHANG) == pid) {
            return peak;
        }
        std::ifstream in(status);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("RssAnon:", 0) == 0) {
                peak = std::max(peak, std::stol(line.substr(8)));
            }
        }
    }
}

// The largest PeakOwnMemoryOfRun of several runs apart from the timed ones: the readings of a run
// of a few milliseconds may all fall before it has its memory, or none may fall in it at all.
long PeakOwnMemory(const Config& c, const std::string& program, const std::vector<std::string>& arguments,
                   const Environment& environment) {
    constexpr int kRuns = 5;
    long peak = 0;
    for (int run = 0; run < kRuns; ++run) {
        peak = std::max(peak, PeakOwnMemoryOfRun(c, program, arguments, environment));
    }
    return peak;
}

// --- tables ----------------------------------------------------------------------------------

std::string Format(const char* format, double value) {
    char text[32];
    snprintf(text, sizeof text, format, value);
    return text;
}

// The columns a UTF-8 text takes on a terminal: two for the characters of three bytes and more
// (the Japanese ones here), one for the others.
size_t Columns(const std::string& text) {
    size_t columns = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80) {
            columns += byte >= 0xE0 ? 2 : 1;
        }
    }
    return columns;
}

// A markdown table printed row by row: the first columns flush left, the others (figures)
// flush right.
class Table {
public:
    Table(std::vector<std::string> headings, size_t leftColumns, std::vector<size_t> widths)
        : left_(leftColumns), widths_(std::move(widths)) {
        for (size_t i = 0; i < headings.size(); ++i) {
            widths_[i] = std::max(widths_[i], Columns(headings[i]));
        }
        Row(headings);
        std::string rule = "|";
        for (size_t i = 0; i < widths_.size(); ++i) {
            rule += std::string(widths_[i] + (i < left_ ? 2 : 1), '-') + (i < left_ ? "|" : ":|");
        }
        printf("%s\n", rule.c_str());
    }

    void Row(const std::vector<std::string>& cells) {
        std::string line = "|";
        for (size_t i = 0; i < cells.size(); ++i) {
            std::string pad(widths_[i] - std::min(widths_[i], Columns(cells[i])), ' ');
            line += " " + (i < left_ ? cells[i] + pad : pad + cells[i]) + " |";
        }
        printf("%s\n", line.c_str());
        fflush(stdout);
    }

private:
    size_t left_;
    std::vector<size_t> widths_;
};

// --- 1. against the floor --------------------------------------------------------------------

uint64_t RangeBytes(const fs::path& path) {
    std::istringstream lines(ReadFile(path));
    uint64_t total = 0, start, length;
    while (lines >> start >> length) {
        total += length;
    }
    return total;
}

int OpenForWriting(const fs::path& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        perror(path.c_str());
        exit(1);
    }
    return fd;
}

void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            perror("speed_bench: write");
            exit(1);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Runs `program` once with its output drained from a pipe into the file `path` (the parts of the
// output go to the file as they come, so that this process stays small: a child's peak memory
// counts this process's); the bytes written.
size_t Capture(const Config& c, const std::string& program, const std::vector<std::string>& arguments,
               const Environment& environment, const fs::path& path) {
    int fd = OpenForWriting(path);
    rusage usage;
    size_t bytes;
    int status = bench::SpawnToPipe(program, arguments, environment, c.devNull, usage, bytes,
                                    [fd](std::string_view piece) { WriteAll(fd, piece); });
    close(fd);
    if (status != 0) {
        bench::RunFailed(program, arguments, status);
    }
    return bytes;
}

void AgainstFloor(const Config& c) {
    printf("\n### Against the I/O floor\n\n");
    printf("In-order book, directory; standard output to a pipe that the benchmark drains; the middle of %d runs "
           "of each, in turns with the floor (bench/floor.cpp), which reads the blocks that the run needs and "
           "writes the run's output.\n\n",
           kFloorRuns);
    Table table({"run", "console", "program", "viewer (s)", "floor (s)", "ratio", "floor reads (MiB)", "output (MiB)"}, 3,
                {30, 9, 7, 8, 9, 6, 8, 8});
    std::string drive = c.Disc(0).string();
    std::string book = BookFile(c.Disc(0)).string();
    for (const Query* query : {&kEntriesQuery, &kHeadingsQuery}) {
        bool headings = query == &kHeadingsQuery;
        fs::path ranges = c.work / (headings ? "inorder-headings.ranges" : "inorder-entries.ranges");
        double reads = RangeBytes(ranges) / 1048576.0;
        for (const Console& console : c.consoles) {
            for (const Program& program : c.programs) {
                std::vector<std::string> arguments = Arguments(*query, drive, console);
                fs::path output = c.work / (std::string("floor-") + program.name + "-" + (console.utf8 ? "utf8" : "sjis") +
                                            (headings ? "-headings" : "-entries") + ".out");
                size_t bytes = Capture(c, program.path, arguments, console.environment, output);
                std::vector<Sample> m =
                    bench::Middles({ToPipe(c, program.path, arguments, console.environment, bytes),
                             ToPipe(c, c.floor, {book, ranges.string(), output.string()}, console.environment, bytes)},
                            kFloorRuns);
                table.Row({Utf8(query->name), console.name, program.name, Format("%.4f", m[0].seconds),
                           Format("%.4f", m[1].seconds), Format("%.2f", m[0].seconds / m[1].seconds),
                           Format("%.2f", reads), Format("%.2f", bytes / 1048576.0)});
            }
        }
    }
}

// --- 2. unordered against in order -----------------------------------------------------------

void UnorderedAgainstInOrder(const Config& c) {
    const Program& qz = c.programs[0];
    const Console& console = c.Sjis();
    printf("\n### Unordered against in order\n\n");
    printf("qz, Shift-JIS console, output to /dev/null; the middle of %d runs of each book, in turns with qz -help. "
           "us/hit: the run's time less that of qz -help, by hit; calls/hit: system calls by hit (strace -f -c, "
           "once); MiB: peak resident memory of the viewer's process, the book file's pages that it maps from the "
           "page cache included; own MiB: the largest anonymous memory seen while it ran (its own, read from /proc "
           "again and again in a run apart).\n\n",
           kOrderRuns);
    Table table({"run", "drive", "in order us/hit", "unordered us/hit", "ratio", "in order calls/hit",
                 "unordered calls/hit", "in order MiB", "unordered MiB", "in order own MiB", "unordered own MiB"},
                2, {28, 9, 6, 6, 6, 6, 6, 6, 6, 6, 6});
    // qz -help writes the usage text as a command-line error does, and ends with its status, 2.
    Runner help = ToDevNull(c, qz.path, {"-help"}, console.environment, 2);
    std::vector<double> helps;
    std::vector<std::string> notes;
    auto perHit = [](const std::optional<Calls>& calls, long hits) {
        return calls ? Format("%.3f", static_cast<double>(calls->total) / hits) : std::string("-");
    };
    for (const Query* query : {&kHeadingsQuery, &kEntriesQuery}) {
        for (bool image : {false, true}) {
            std::string inOrderDrive = image ? c.Image(0) : c.Disc(0).string();
            std::string unorderedDrive = image ? c.Image(1) : c.Disc(1).string();
            std::vector<std::string> inOrder = Arguments(*query, inOrderDrive, console);
            std::vector<std::string> unordered = Arguments(*query, unorderedDrive, console);
            std::vector<Sample> m = bench::Middles({ToDevNull(c, qz.path, unordered, console.environment),
                                             ToDevNull(c, qz.path, inOrder, console.environment), help},
                                            kOrderRuns);
            helps.push_back(m[2].seconds);
            double unorderedCost = (m[0].seconds - m[2].seconds) / query->hits * 1e6;
            double inOrderCost = (m[1].seconds - m[2].seconds) / query->hits * 1e6;
            std::optional<Calls> unorderedCalls = CountCalls(c, qz.path, unordered, console.environment);
            std::optional<Calls> inOrderCalls = CountCalls(c, qz.path, inOrder, console.environment);
            const char* driveName = image ? "image" : "directory";
            table.Row({Utf8(query->name), driveName, Format("%.3f", inOrderCost), Format("%.3f", unorderedCost),
                       Format("%.2f", unorderedCost / inOrderCost), perHit(inOrderCalls, query->hits),
                       perHit(unorderedCalls, query->hits), Format("%.1f", m[1].peakKilobytes / 1024.0),
                       Format("%.1f", m[0].peakKilobytes / 1024.0),
                       Format("%.1f", PeakOwnMemory(c, qz.path, inOrder, console.environment) / 1024.0),
                       Format("%.1f", PeakOwnMemory(c, qz.path, unordered, console.environment) / 1024.0)});
            if (inOrderCalls && unorderedCalls) {
                notes.push_back(std::string(Utf8(query->name)) + ", " + driveName + ": in order " +
                                std::to_string(inOrderCalls->total) + " (" + inOrderCalls->Most(4) + "); unordered " +
                                std::to_string(unorderedCalls->total) + " (" + unorderedCalls->Most(4) + ")");
            }
        }
    }
    std::sort(helps.begin(), helps.end());
    printf("\nqz -help: %.4f s (the middle of the four rows' figures)", helps[helps.size() / 2]);
    std::optional<Calls> helpCalls = CountCalls(c, qz.path, {"-help"}, console.environment, 2);
    if (helpCalls) {
        printf(", %ld system calls", helpCalls->total);
    }
    printf(".\n");
    if (!notes.empty()) {
        printf("\nSystem calls of each run, with the four most frequent:\n\n");
        for (const std::string& note : notes) {
            printf("- %s\n", note.c_str());
        }
    }
    fflush(stdout);
}

// --- 3. start-up -----------------------------------------------------------------------------

void StartUp(const Config& c) {
    const Program& qz = c.programs[0];
    struct Row {
        std::string name;
        std::string program;
        std::vector<std::string> arguments;
        const Console& console;
    };
    std::vector<Row> rows = {{"/bin/true", "/bin/true", {}, c.Sjis()}, {"hello (prints one line)", c.hello, {}, c.Sjis()}};
    for (const Console& console : c.consoles) {
        for (const auto& [drive, path] : {std::pair{"directory", c.Disc(0).string()}, std::pair{"image", c.Image(0)}}) {
            rows.push_back({std::string(Utf8(kExactQuery.name)) + ", " + drive + ", " + console.name, qz.path,
                            Arguments(kExactQuery, path, console), console});
        }
    }
    std::vector<Runner> runners;
    for (const Row& row : rows) {
        runners.push_back(ToDevNull(c, row.program, row.arguments, row.console.environment));
    }
    printf("\n### Start-up\n\n");
    printf("qz on the in-order book (one hit, written whole), output to /dev/null; the middle of %d runs of each, in "
           "turns; system calls counted by strace -f -c.\n\n",
           kStartRuns);
    fflush(stdout);
    std::vector<Sample> m = bench::Middles(runners, kStartRuns);
    Table table({"run", "ms", "/ true", "/ hello", "system calls"}, 1, {50, 6, 6, 6, 6});
    for (size_t i = 0; i < rows.size(); ++i) {
        std::optional<Calls> calls = CountCalls(c, rows[i].program, rows[i].arguments, rows[i].console.environment);
        table.Row({rows[i].name, Format("%.3f", m[i].seconds * 1e3), Format("%.2f", m[i].seconds / m[0].seconds),
                   Format("%.2f", m[i].seconds / m[1].seconds), calls ? std::to_string(calls->total) : "-"});
    }
}

// --- 4. the same outputs as the reference ----------------------------------------------------

using bench::Outcome;
using bench::Outputs;

// The bytes around `at` of `bytes`, in hexadecimal.
std::string Around(const std::string& bytes, size_t at) {
    std::string text;
    size_t from = at >= 8 ? at - 8 : 0;
    for (size_t i = from; i < bytes.size() && i < at + 8; ++i) {
        char hex[8];
        snprintf(hex, sizeof hex, i == at ? "[%02X]" : " %02X", static_cast<unsigned char>(bytes[i]));
        text += hex;
    }
    return text.empty() ? "(nothing)" : text;
}

// Where `mine` and the reference's `theirs` first differ, or nothing when they are equal.
std::string Difference(const char* stream, const std::string& mine, const std::string& theirs) {
    if (mine == theirs) {
        return "";
    }
    size_t at = std::mismatch(mine.begin(), mine.end(), theirs.begin(), theirs.end()).first - mine.begin();
    char text[160];
    snprintf(text, sizeof text, "  %s differs at byte %zu (%zu bytes against %zu of the reference)\n", stream, at,
             mine.size(), theirs.size());
    return text + ("    this build: " + Around(mine, at) + "\n    reference:  " + Around(theirs, at) + "\n");
}

bool AgainstReference(const Config& c) {
    printf("\n### The same outputs as the reference\n\n");
    fflush(stdout);
    const Query* queries[] = {&kHeadingsQuery, &kEntriesQuery, &kExactQuery, &kBackwardHeadingsQuery,
                              &kBackwardEntriesQuery};
    int compared = 0;
    for (const Program& program : c.programs) {
        for (const Console& console : c.consoles) {
            struct Case {
                std::string what;
                std::vector<std::string> arguments;
            };
            std::vector<Case> cases = {{"qz -help", {"-help"}}};
            for (int book = 0; book < 2; ++book) {
                for (bool image : {false, true}) {
                    for (const Query* query : queries) {
                        cases.push_back({std::string(kDiscNames[book]) + " book, " + (image ? "image" : "directory") +
                                             ", " + Utf8(query->name),
                                         Arguments(*query, image ? c.Image(book) : c.Disc(book).string(), console)});
                    }
                }
            }
            for (const Case& run : cases) {
                Outcome mine = Outputs(program.path, run.arguments, console.environment);
                Outcome theirs = Outputs(program.reference, run.arguments, console.environment);
                ++compared;
                std::string difference;
                if (mine.status != theirs.status) {
                    difference = "  exit status " + std::to_string(mine.status) + " against " +
                                 std::to_string(theirs.status) + " of the reference\n";
                }
                difference += Difference("standard output", mine.out, theirs.out);
                difference += Difference("standard error", mine.err, theirs.err);
                if (!difference.empty()) {
                    printf("first difference, after %d equal runs: %s against %s, %s console, %s:\n%s", compared - 1,
                           program.path.c_str(), program.reference.c_str(), console.name, run.what.c_str(),
                           difference.c_str());
                    return false;
                }
            }
        }
    }
    printf("outputs equal: %d runs (standard output, standard error, exit status), each against the same run of "
           "the reference\n",
           compared);
    return true;
}

// --- the measuring program -------------------------------------------------------------------

fs::path ProgramDirectory() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// The UTF-8 console: the locale C.UTF-8 where it is installed, else QZCONSOLE.
Console Utf8Console() {
    locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (locale != static_cast<locale_t>(0)) {
        freelocale(locale);
        return {"UTF-8", {"LC_ALL=C.UTF-8"}, true};
    }
    return {"UTF-8", {"LC_ALL=C", "QZCONSOLE=utf-8"}, true};
}

void PrintMachine(const Config& c) {
    printf("%sqz %s, qz98 %s; UTF-8 console: %s\n", bench::RunHeading().c_str(), c.programs[0].path.c_str(),
           c.programs[1].path.c_str(), c.consoles[0].environment.back().c_str());
    if (c.strace.empty()) {
        printf("(no strace: the system calls are not counted)\n");
    }
    fflush(stdout);
}

int Measure(char** argv, int argc) {
    Config c;
    c.programs = {{"qz", argv[0], argc == 5 ? argv[3] : ""}, {"qz98", argv[1], argc == 5 ? argv[4] : ""}};
    c.work = argv[2];
    c.withReference = argc == 5;
    fs::path directory = ProgramDirectory();
    c.floor = (directory / "floor").string();
    c.hello = (directory / "hello").string();
    c.strace = bench::FindStrace();
    c.consoles = {Utf8Console(), {"Shift-JIS", bench::CLocale(), false}};
    c.devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (const std::string& path : {c.floor, c.hello}) {
        if (access(path.c_str(), X_OK) != 0) {
            fprintf(stderr, "speed_bench: %s is missing (it is built with speed_bench)\n", path.c_str());
            return 1;
        }
    }
    double start = Now();
    PrintMachine(c);
    AgainstFloor(c);
    UnorderedAgainstInOrder(c);
    StartUp(c);
    bool equal = !c.withReference || AgainstReference(c);
    printf("\n(the measurements took %.0f s)\n", Now() - start);
    return equal ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--measure" && (argc == 5 || argc == 7)) {
        return Measure(argv + 2, argc - 2);
    }
    if (argc != 4 && argc != 6) {
        fprintf(stderr, "usage: speed_bench QZ QZ98 WORK-DIRECTORY [REFERENCE-QZ REFERENCE-QZ98]\n");
        return 1;
    }
    // The programs' paths as given, the work directory too: the measuring image runs in the same
    // directory.
    return bench::PrepareThenMeasure(argc, argv, {1, 2, 4, 5}, [&] { Prepare(argv[3]); });
}
