// fulltext_bench: the full-text search on the large book, each figure a ratio against a reference
// measured in the same run.
//
// Usage: fulltext_bench QZ WORK-DIRECTORY
//
// Writes WORK-DIRECTORY/disc, a disc of the book of largebook.h with a word of two kanji in each
// entry's text that stands in that entry alone (EntryWords::kKanjiPair), and
// WORK-DIRECTORY/every-entry.queries, the two forward matches さ* and た*, which together find
// every entry of the book once. Then a fresh image of this program (a process's peak memory
// counts that of the one that started it, and the book writer's is large), on a Shift-JIS
// console (LC_ALL=C), output to /dev/null:
//  - checks that the stream of the two lines writes every entry once (its -t headings, one of
//    each of the 500,000 entries);
//  - times, in turns, the building of the index (qz -d DISC --fulltext-index, XDG_CACHE_HOME a
//    fresh empty directory at each run) and the stream of the two lines writing every entry
//    whole; the middle of kBuildRounds runs of each after a round that is not counted;
//  - takes the size of the index (the *.sqlite file under $XDG_CACHE_HOME/qz/fulltext/ after a
//    build) and of the book's text (the blocks of the body text areas, type 0x00, in the book
//    file's block entry table);
//  - builds the index of the queries once, counts the hits of each query (its -t headings), and
//    times, in turns, an exact lookup of one entry (qz -d DISC さあいうえお) and full-text queries:
//    the word of two kanji of one entry, its first kanji alone (a term of one character, which
//    may be answered by a scan), and 項目 with -t, which every entry's text holds; the middle of
//    kQueryRounds runs of each after a round that is not counted. The index must be the same
//    file, unchanged, after the queries;
//  - reads the memory of the viewer's process itself as it exits, for the build, the stream and
//    each query, one run apart from the timed ones: its peak resident memory (VmHWM, the pages of
//    the book file it maps included) and the anonymous memory it then holds (its own); rusage's
//    peak for a process that this one starts counts from this process's own;
//  - prints the three ratios beside their bounds: the build at most 4 times the stream, the query
//    of two characters at most 3 times the exact lookup, the index at most 3 times the book's
//    text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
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
namespace fs = std::filesystem;

// The book writer takes UTF-8 (u8"" literals); the viewer's arguments are Shift-JIS, as narrow
// literals are.
using mkbook::U8;

const char* Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

constexpr int kEntries = bench::kLargeBookEntries;
constexpr int kWordEntry = 123456;  // the entry whose word of two kanji is the query's term
constexpr int kBuildRounds = 5;
constexpr int kQueryRounds = 9;
constexpr double kBuildBound = 4;  // build / the stream writing every entry, at most
constexpr double kQueryBound = 3;  // query of two characters / exact lookup, at most
constexpr double kSizeBound = 3;   // index / the book's text, at most

fs::path DiscDirectory(const fs::path& work) { return work / "disc"; }
fs::path QueriesFile(const fs::path& work) { return work / "every-entry.queries"; }
fs::path BookFile(const fs::path& work) { return DiscDirectory(work) / "LARGE" / "START"; }

// --- writing the disc ------------------------------------------------------------------------

void WriteWork(const fs::path& work) {
    double start = Now();
    fs::create_directories(work);
    mkbook::BookImage image = mkbook::BuildBook(bench::LargeBook({}, bench::EntryWords::kKanjiPair));
    fs::remove_all(DiscDirectory(work));
    bench::WriteOneBookDisc(image.bytes, DiscDirectory(work));
    mkbook::WriteFile(QueriesFile(work), "さ*\nた*\n");
    printf("a book of %d entries, %zu bytes, written in %.1f s\n", kEntries, image.bytes.size(), Now() - start);
    fflush(stdout);
}

// --- what the runs are -----------------------------------------------------------------------

struct Config {
    std::string qz;
    fs::path work;
    int devNull = -1;

    std::string Disc() const { return DiscDirectory(work).string(); }
    fs::path BuildCache() const { return work / "cache-build"; }
    fs::path QueryCache() const { return work / "cache-query"; }
};

// A Shift-JIS console whose cache directory is `cache`.
bench::Environment WithCache(const fs::path& cache) { return {"LC_ALL=C", "XDG_CACHE_HOME=" + cache.string()}; }

std::vector<std::string> OnDisc(const Config& c, std::vector<std::string> words) {
    words.insert(words.begin(), {"-d", c.Disc()});
    return words;
}

std::vector<std::string> StreamArguments(const Config& c) {
    return OnDisc(c, {"--queries", QueriesFile(c.work).string()});
}
std::vector<std::string> BuildArguments(const Config& c) { return OnDisc(c, {"--fulltext-index"}); }

void MakeEmpty(const fs::path& directory) {
    fs::remove_all(directory);
    fs::create_directories(directory);
}

// A build of the index into the empty cache directory `cache`, emptied before each run.
bench::Runner BuildRunner(const Config& c, const fs::path& cache) {
    return [&c, cache] {
        MakeEmpty(cache);
        return bench::ToDevNull(c.qz, BuildArguments(c), WithCache(cache), c.devNull)();
    };
}

// A run timed against the exact lookup.
struct Query {
    std::string name;                // UTF-8
    std::vector<std::string> words;  // after -d DISC, Shift-JIS
    long hits = 0;                   // counted by PrepareQueries
};

// The exact lookup, then the full-text queries; the first of them, the word of two kanji of one
// entry, is the one the bound is for.
std::vector<Query> Queries() {
    std::vector<std::string> kanji = bench::WordKanji();
    std::string word = mkbook::SjisFromUtf8(bench::KanjiWord(kanji, kWordEntry));
    std::string first = mkbook::SjisFromUtf8(kanji[kWordEntry % bench::kWordKanji]);
    return {
        {U8(u8"exact lookup `さあいうえお`"), {"さあいうえお"}},
        {U8(u8"`--fulltext ") + bench::KanjiWord(kanji, kWordEntry) + U8(u8"`, an entry's word"), {"--fulltext", word}},
        {U8(u8"`--fulltext ") + kanji[kWordEntry % bench::kWordKanji] + U8(u8"`, one character"), {"--fulltext", first}},
        {U8(u8"`-t --fulltext 項目`, every entry"), {"-t", "--fulltext", "項目"}},
    };
}

// --- counting what a run wrote ---------------------------------------------------------------

// The number of the entry whose heading is the Shift-JIS `line`: 見出し and its number, whose
// digits the book writer stores full-width; none for any other line.
std::optional<int> EntryNumber(const std::string& line) {
    const std::string text = mkbook::Utf8FromSjis(line);
    const std::string prefix = U8(u8"見出し"), digits = U8(u8"０１２３４５６７８９");
    constexpr size_t kDigitBytes = 3;
    if (text.size() <= prefix.size() || text.rfind(prefix, 0) != 0 || (text.size() - prefix.size()) % kDigitBytes != 0) {
        return std::nullopt;
    }
    long number = 0;
    for (size_t at = prefix.size(); at < text.size() && number < kEntries; at += kDigitBytes) {
        size_t found = digits.find(text.substr(at, kDigitBytes));
        if (found == std::string::npos || found % kDigitBytes != 0) {
            return std::nullopt;
        }
        number = number * 10 + static_cast<long>(found / kDigitBytes);
    }
    return number < kEntries ? std::optional<int>(static_cast<int>(number)) : std::nullopt;
}

// The numbers of the entries whose headings stand as lines of `output`, in order.
std::vector<int> HeadingNumbers(const std::string& output) {
    std::vector<int> numbers;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (std::optional<int> number = EntryNumber(line)) {
            numbers.push_back(*number);
        }
    }
    return numbers;
}

// The numbers of the entries that `arguments` with -t writes the headings of; ends this program
// when the run fails or writes a message.
std::vector<int> HeadingsOf(const Config& c, std::vector<std::string> arguments, const fs::path& cache) {
    arguments.insert(arguments.begin(), "-t");
    bench::Outcome run = bench::Outputs(c.qz, arguments, WithCache(cache));
    if (run.status != 0 || !run.err.empty()) {
        fprintf(stderr, "fulltext_bench: %s: status %d, standard error: %s\n", c.qz.c_str(), run.status,
                run.err.c_str());
        exit(1);
    }
    return HeadingNumbers(run.out);
}

// Whether the stream of さ* and た* writes every entry once.
bool StreamWritesEveryEntry(const Config& c) {
    std::vector<int> numbers = HeadingsOf(c, StreamArguments(c), c.QueryCache());
    std::set<int> distinct(numbers.begin(), numbers.end());
    bool every = numbers.size() == kEntries && distinct.size() == kEntries && *distinct.begin() == 0 &&
                 *distinct.rbegin() == kEntries - 1;
    printf(Utf8(u8"the stream of さ* and た* (-t) writes %zu headings of %zu entries: %s\n"), numbers.size(),
           distinct.size(), every ? "every entry once" : "NOT every entry once");
    return every;
}

// --- the book's text and the index -----------------------------------------------------------

// The bytes of the book's text: the blocks of the body text areas (type 0x00) that the block
// entry table of the book file lists.
uint64_t BookTextBytes(const fs::path& bookFile) {
    std::string bytes = bench::ReadFile(bookFile);
    auto at = [&bytes](size_t offset) { return reinterpret_cast<const unsigned char*>(bytes.data()) + offset; };
    if (bytes.size() < kBookHeaderSize) {
        throw std::runtime_error("the book file " + bookFile.string() + " has no header");
    }
    unsigned count = BigEndianWord(at(0));
    if (bytes.size() < kBookHeaderSize + count * kBlockEntrySize) {
        throw std::runtime_error("the block entry table of " + bookFile.string() + " is cut short");
    }
    uint64_t blocks = 0;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* entry = at(kBookHeaderSize + i * kBlockEntrySize);
        if (entry[kEntryTypeOffset] == kBodyTextType) {
            blocks += BigEndianLong(entry + kEntryCountOffset);
        }
    }
    return blocks * kBlockSize;
}

// What the index directory of a cache holds after a build.
struct IndexFiles {
    fs::path index;                   // the one *.sqlite file
    uintmax_t bytes = 0;
    std::vector<std::string> others;  // any other file, with its size
};

IndexFiles FindIndex(const fs::path& cache) {
    fs::path directory = cache / "qz" / "fulltext";
    IndexFiles files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".sqlite" && files.index.empty()) {
            files.index = entry.path();
            files.bytes = entry.file_size();
        } else {
            files.others.push_back(name + " (" + std::to_string(entry.file_size()) + " bytes)");
        }
    }
    if (files.index.empty()) {
        fprintf(stderr, "fulltext_bench: no *.sqlite file in %s after a build\n", directory.c_str());
        exit(1);
    }
    return files;
}

// The modification time of `path` in nanoseconds, for telling whether a file was written.
int64_t ModifiedAt(const fs::path& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        return -1;
    }
    return static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// --- the figures -----------------------------------------------------------------------------

std::string Format(const char* format, double value) {
    char text[32];
    snprintf(text, sizeof text, format, value);
    return text;
}

double MiB(double bytes) { return bytes / 1048576.0; }

// The memory of the viewer's own process as it exits: its peak (VmHWM), which counts the pages
// of the book file it maps, and the anonymous memory it then holds (its own); one run of
// `arguments`, the cache directory emptied first when `fresh`.
bench::ProcessMemory MemoryOf(const Config& c, const std::vector<std::string>& arguments, const fs::path& cache,
                              bool fresh) {
    if (fresh) {
        MakeEmpty(cache);
    }
    return bench::MemoryAtExit(c.qz, arguments, WithCache(cache), c.devNull);
}

// "PEAK / ANONYMOUS" in MiB.
std::string MemoryText(const bench::ProcessMemory& memory) {
    return Format("%.1f", memory.peak / 1024.0) + " / " + Format("%.1f", memory.anonymous / 1024.0);
}

// A ratio beside its bound, the last columns of the goals' table.
struct Goal {
    std::string name, run, reference, runFigure, referenceFigure;
    double ratio, bound;
};

void PrintGoals(const std::vector<Goal>& goals) {
    printf("\n| goal | run | figure | reference | figure | ratio | bound | |\n");
    printf("|------|-----|-------:|-----------|-------:|------:|------:|-|\n");
    for (const Goal& g : goals) {
        printf("| %s | %s | %s | %s | %s | %.2f | at most %.0f | %s |\n", g.name.c_str(), g.run.c_str(),
               g.runFigure.c_str(), g.reference.c_str(), g.referenceFigure.c_str(), g.ratio, g.bound,
               g.ratio <= g.bound ? "met" : "NOT met");
    }
}

struct Building {
    bench::Sample build, stream;
    bench::ProcessMemory buildMemory, streamMemory;
    IndexFiles files;
};

Building TimeBuild(const Config& c) {
    printf(Utf8(u8"\nBuilding the index against the stream of さ* and た* writing every entry whole; the middle of %d "
                "runs of each, in turns, after a round that is not counted...\n"),
           kBuildRounds);
    fflush(stdout);
    std::vector<bench::Sample> m = bench::Middles(
        {BuildRunner(c, c.BuildCache()), bench::ToDevNull(c.qz, StreamArguments(c), WithCache(c.QueryCache()), c.devNull)},
        kBuildRounds);
    Building b{m[0], m[1], {}, {}, FindIndex(c.BuildCache())};
    b.buildMemory = MemoryOf(c, BuildArguments(c), c.BuildCache(), true);
    b.streamMemory = MemoryOf(c, StreamArguments(c), c.QueryCache(), false);
    return b;
}

// Builds the index of the queries and counts their hits; ends this program when the word of
// two kanji is not found in its entry alone.
void PrepareQueries(const Config& c, std::vector<Query>& queries) {
    MakeEmpty(c.QueryCache());
    bench::ToDevNull(c.qz, BuildArguments(c), WithCache(c.QueryCache()), c.devNull)();
    for (Query& query : queries) {
        std::vector<std::string> words = query.words;
        if (words.front() == "-t") {
            words.erase(words.begin());
        }
        std::vector<int> numbers = HeadingsOf(c, OnDisc(c, words), c.QueryCache());
        query.hits = static_cast<long>(numbers.size());
        if (&query == &queries[1] && numbers != std::vector<int>{kWordEntry}) {
            fprintf(stderr, "fulltext_bench: the word of entry %d finds %zu entries, not that one alone\n", kWordEntry,
                    numbers.size());
            exit(1);
        }
    }
}

std::vector<bench::Sample> TimeQueries(const Config& c, const std::vector<Query>& queries) {
    IndexFiles before = FindIndex(c.QueryCache());
    int64_t modified = ModifiedAt(before.index);
    std::vector<bench::Runner> runners;
    for (const Query& query : queries) {
        runners.push_back(bench::ToDevNull(c.qz, OnDisc(c, query.words), WithCache(c.QueryCache()), c.devNull));
    }
    printf("\nQueries with the index built, against the exact lookup; the middle of %d runs of each, in turns, after "
           "a round that is not counted...\n",
           kQueryRounds);
    fflush(stdout);
    std::vector<bench::Sample> m = bench::Middles(runners, kQueryRounds);
    IndexFiles after = FindIndex(c.QueryCache());
    if (after.index != before.index || after.bytes != before.bytes || ModifiedAt(after.index) != modified) {
        fprintf(stderr, "fulltext_bench: the queries wrote the index %s anew\n", before.index.c_str());
        exit(1);
    }
    return m;
}

void PrintQueries(const Config& c, const std::vector<Query>& queries, const std::vector<bench::Sample>& m) {
    printf("\n| run | hits | ms | / exact lookup | own peak / anonymous MiB |\n");
    printf("|-----|-----:|---:|---------------:|-------------------------:|\n");
    for (size_t i = 0; i < queries.size(); ++i) {
        bench::ProcessMemory memory = MemoryOf(c, OnDisc(c, queries[i].words), c.QueryCache(), false);
        printf("| %s | %ld | %.3f | %.2f | %s |\n", queries[i].name.c_str(), queries[i].hits, m[i].seconds * 1e3,
               m[i].seconds / m[0].seconds, MemoryText(memory).c_str());
    }
}

void PrintMachine(const Config& c) {
    printf("%sqz %s\n\n", bench::RunHeading().c_str(), c.qz.c_str());
    fflush(stdout);
}

int Measure(const std::string& qz, const fs::path& work) {
    Config c{qz, work, open("/dev/null", O_WRONLY | O_CLOEXEC)};
    double start = Now();
    PrintMachine(c);
    if (!StreamWritesEveryEntry(c)) {
        return 1;
    }
    uint64_t textBytes = BookTextBytes(BookFile(work));
    Building b = TimeBuild(c);
    std::vector<Query> queries = Queries();
    PrepareQueries(c, queries);
    std::vector<bench::Sample> m = TimeQueries(c, queries);

    printf("\nBuild: %.2f s (%.2f us an entry), own peak / anonymous %s MiB; the stream writing every entry: %.3f s, "
           "%s MiB.\n",
           b.build.seconds, b.build.seconds / kEntries * 1e6, MemoryText(b.buildMemory).c_str(), b.stream.seconds,
           MemoryText(b.streamMemory).c_str());
    printf("Index: %s, %ju bytes; the book's text: %ju bytes (body text blocks)", b.files.index.filename().c_str(),
           b.files.bytes, static_cast<uintmax_t>(textBytes));
    for (const std::string& other : b.files.others) {
        printf("; beside it %s", other.c_str());
    }
    printf(".\n");
    PrintQueries(c, queries, m);
    PrintGoals({
        {"1. building the index", "`--fulltext-index`", "every entry written once", Format("%.2f s", b.build.seconds),
         Format("%.3f s", b.stream.seconds), b.build.seconds / b.stream.seconds, kBuildBound},
        {"2. a query of two characters", "`--fulltext` (1 hit)", "exact lookup", Format("%.2f ms", m[1].seconds * 1e3),
         Format("%.2f ms", m[0].seconds * 1e3), m[1].seconds / m[0].seconds, kQueryBound},
        {"3. the index's size", "the `*.sqlite` file", "the book's text", Format("%.1f MiB", MiB(b.files.bytes)),
         Format("%.1f MiB", MiB(textBytes)), static_cast<double>(b.files.bytes) / textBytes, kSizeBound},
    });
    printf("\n(the measurements took %.0f s)\n", Now() - start);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--measure") {
        return bench::Saying([&] { return Measure(argv[2], argv[3]); });
    }
    if (argc != 3) {
        fprintf(stderr, "usage: fulltext_bench QZ WORK-DIRECTORY\n");
        return 1;
    }
    return bench::PrepareThenMeasure(argc, argv, {1}, [&] { WriteWork(argv[2]); });
}
