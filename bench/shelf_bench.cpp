// shelf_bench: an exact lookup over a shelf of twenty books against the same lookup on one book.
//
// Usage: shelf_bench QZ WORK-DIRECTORY [OTHER-QZ]
//
// Writes WORK-DIRECTORY/shelf, a shelf directory of five discs of four books each, with the book
// writer:
//   disc1      the first catalog layout, a directory
//   disc2.iso  the second layout, an ISO 9660 image (genisoimage -quiet -iso-level 1, made from
//              WORK-DIRECTORY/images/disc2)
//   disc3      the first layout, a directory
//   disc4      the second layout, a directory
//   disc5.iso  the first layout, an image
// Each book holds 5,000 entries whose kana keys (those of largebook.h: さ and five kana digits)
// are in a forward index of more than one level, so that every book holds the key さあいうえお once;
// each heading names the book's number on the shelf. Then a fresh image of this program (a
// process's peak memory counts that of the one that started it, and the book writer's is large):
//  - checks that the lookup over the shelf writes exactly what the lookups on each of the twenty
//    books alone write, one after the other, each of them finding its book's entry, with nothing
//    on standard error and status 0; prints "outputs equal", or the first difference and ends
//    with status 1;
//  - times the exact lookup of さあいうえお on one book alone (qz -d disc1 -b 1 KEY) and over the
//    shelf (qz --shelf shelf KEY), on a Shift-JIS console (LC_ALL=C), output to /dev/null: the
//    middle of 201 runs of each, in turns (one book, shelf, one book, ...) after a round that is
//    not counted, of the wall time and of the peak resident memory that rusage gives;
//  - takes the peak resident memory of the viewer's process itself (its VmHWM as it exits, the
//    middle of 11 runs of each), since rusage's figure for a process that this one starts is at
//    least this one's own peak, which is above that of a lookup on one book; and the anonymous
//    part of what the process holds then (its own memory, without the mapped pages of the book
//    files and programs, which belong to the page cache);
//  - gives the ratios shelf/one against the goals: below 3 for the time, at most 2 for the
//    memory (the process's own peak);
//  - counts the system calls of each by strace -f -c, once, apart from the timed runs (left out
//    without strace), and what each book beyond the first adds;
//  - times, in turns, the lookup on one book of an image and over parts of the shelf, each disc
//    given by --shelf (the first disc; two discs of the first layout; the disc of the second
//    layout; an image; both images), beside the one book and the whole shelf: where the shelf's
//    time goes (the middle of 101 runs of each).
// With OTHER-QZ (an earlier build), its runs are made in the same turns and reported beside.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "book.h"
#include "disc.h"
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

constexpr int kBooksPerDisc = 4;
constexpr int kEntries = 5000;
constexpr int kKeyNumber = 1234;  // さあいうえお, the key of the exact lookup
constexpr char kKeyword[] = "さあいうえお";
constexpr int kRounds = 201;
constexpr int kMemoryRuns = 11;
constexpr int kPartRounds = 101;
constexpr double kTimeGoal = 3;    // shelf/one, below
constexpr double kMemoryGoal = 2;  // shelf/one, at most

// A disc of the shelf: its name in the shelf directory (an image's without ".iso") and layout.
struct DiscPlan {
    const char* name;
    mkbook::Layout layout;
    bool image;
};

const DiscPlan kDiscs[] = {
    {"disc1", mkbook::Layout::kCatalog, false},  {"disc2", mkbook::Layout::kCatalogs, true},
    {"disc3", mkbook::Layout::kCatalog, false},  {"disc4", mkbook::Layout::kCatalogs, false},
    {"disc5", mkbook::Layout::kCatalog, true},
};
constexpr int kShelfBooks = std::size(kDiscs) * kBooksPerDisc;

std::string EntryName(const DiscPlan& disc) { return std::string(disc.name) + (disc.image ? ".iso" : ""); }

fs::path ShelfDirectory(const fs::path& work) { return work / "shelf"; }

// --- writing the shelf -----------------------------------------------------------------------

const char8_t* const kFullWidthDigits[] = {u8"０", u8"１", u8"２", u8"３", u8"４",
                                           u8"５", u8"６", u8"７", u8"８", u8"９"};

// `n` in full-width digits, as the book writer stores the ASCII digits of a text, and as a
// catalog title (JIS X 0208 only) must hold them.
std::string FullWidth(int n) {
    std::string digits;
    for (char digit : std::to_string(n)) {
        digits += U8(kFullWidthDigits[digit - '0']);
    }
    return digits;
}

// The heading of entry `entry` of the book numbered `shelfNumber` on the shelf, UTF-8.
std::string Heading(int shelfNumber, int entry) {
    return U8(u8"見出し") + FullWidth(entry) + U8(u8"、第") + FullWidth(shelfNumber) + U8(u8"巻");
}

std::string Title(int shelfNumber) { return U8(u8"辞典第") + FullWidth(shelfNumber) + U8(u8"巻"); }

mkbook::Book ShelfBook(int shelfNumber) {
    mkbook::Book book;
    book.entries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        mkbook::AddEntry(book, Heading(shelfNumber, i), {U8(u8"本文の一行目、項目") + FullWidth(i) + U8(u8"。")},
                         {.kana = {bench::KanaKey(i)}});
    }
    book.indexes = {{.type = 0x90}};
    return book;
}

// The book file of the book numbered `shelfNumber`; its index must have upper levels, so that
// the lookup descends as in a real book.
std::string ShelfBookFile(int shelfNumber) {
    mkbook::BookImage image = mkbook::BuildBook(ShelfBook(shelfNumber));
    if (image.indexes.at(0).levels.size() < 2) {
        throw std::runtime_error("a book's index has a single level");
    }
    return image.bytes;
}

// The disc `plan`, whose first book is numbered `firstNumber` on the shelf.
mkbook::Disc ShelfDisc(const DiscPlan& plan, int firstNumber) {
    mkbook::Disc disc;
    disc.layout = plan.layout;
    for (int i = 0; i < kBooksPerDisc; ++i) {
        int shelfNumber = firstNumber + i;
        char directory[16];
        snprintf(directory, sizeof directory, "JITEN%02d", shelfNumber);
        disc.books.push_back({.number = i + 1, .title = Title(shelfNumber), .directory = directory,
                              .bookFile = ShelfBookFile(shelfNumber)});
    }
    return disc;
}

void WriteShelf(const fs::path& work) {
    double start = Now();
    fs::path shelf = ShelfDirectory(work);
    fs::remove_all(shelf);
    fs::create_directories(shelf);
    int firstNumber = 1;
    for (const DiscPlan& plan : kDiscs) {
        mkbook::Disc disc = ShelfDisc(plan, firstNumber);
        firstNumber += kBooksPerDisc;
        if (!plan.image) {
            mkbook::WriteDisc(disc, shelf / plan.name);
            continue;
        }
        fs::path source = work / "images" / plan.name;
        mkbook::WriteDisc(disc, source);
        std::string image = (shelf / EntryName(plan)).string();
        if (!bench::RunToEnd({"genisoimage", "-quiet", "-iso-level", "1", "-o", image, source.string()})) {
            throw std::runtime_error("genisoimage could not make " + image);
        }
    }
    printf("a shelf of %zu discs, %d books of %d entries each, written in %.1f s\n", std::size(kDiscs), kShelfBooks,
           kEntries, Now() - start);
    fflush(stdout);
}

// --- the runs --------------------------------------------------------------------------------

// A book of the shelf as a run on its disc alone names it.
struct BookAlone {
    std::string drive;
    std::string request;
};

std::vector<BookAlone> BooksAlone(const fs::path& work) {
    std::vector<BookAlone> books;
    for (const DiscPlan& plan : kDiscs) {
        for (int i = 1; i <= kBooksPerDisc; ++i) {
            books.push_back({(ShelfDirectory(work) / EntryName(plan)).string(), std::to_string(i)});
        }
    }
    return books;
}

std::vector<std::string> AloneArguments(const BookAlone& book) { return {"-d", book.drive, "-b", book.request, kKeyword}; }

std::vector<std::string> ShelfArguments(const fs::path& work) {
    return {"--shelf", ShelfDirectory(work).string(), kKeyword};
}

// Where `shelf` first differs from `alone`.
void PrintDifference(const std::string& shelf, const std::string& alone) {
    size_t at = std::mismatch(shelf.begin(), shelf.end(), alone.begin(), alone.end()).first - shelf.begin();
    printf("the shelf's output differs from the books' alone at byte %zu (%zu bytes against %zu)\n", at, shelf.size(),
           alone.size());
}

// Whether `qz` writes over the shelf what it writes on each book alone, one after the other.
bool OutputsEqual(const std::string& qz, const fs::path& work) {
    std::string alone;
    int shelfNumber = 0;
    for (const BookAlone& book : BooksAlone(work)) {
        ++shelfNumber;
        bench::Outcome run = bench::Outputs(qz, AloneArguments(book), bench::CLocale());
        if (run.status != 0 || !run.err.empty() ||
            run.out.find(mkbook::SjisFromUtf8(Heading(shelfNumber, kKeyNumber))) == std::string::npos) {
            printf("%s -d %s -b %s: status %d, %zu bytes of output without the book's entry, or a message\n",
                   qz.c_str(), book.drive.c_str(), book.request.c_str(), run.status, run.out.size());
            return false;
        }
        alone += run.out;
    }
    bench::Outcome shelf = bench::Outputs(qz, ShelfArguments(work), bench::CLocale());
    if (shelf.status != 0 || !shelf.err.empty()) {
        printf("%s over the shelf: status %d, %zu bytes of messages\n", qz.c_str(), shelf.status, shelf.err.size());
        return false;
    }
    if (shelf.out != alone) {
        PrintDifference(shelf.out, alone);
        return false;
    }
    printf("%s: outputs equal: the shelf's lookup wrote the %d books' lookups alone, %zu bytes\n", qz.c_str(),
           kShelfBooks, alone.size());
    return true;
}

// --- the figures -----------------------------------------------------------------------------

struct Config {
    fs::path work;
    std::vector<std::string> programs;  // QZ, then OTHER-QZ when given
    std::string strace;
    int devNull = -1;
};

std::string Format(const char* format, double value) {
    char text[32];
    snprintf(text, sizeof text, format, value);
    return text;
}

// What each book beyond the first adds to the system calls: each call's count over the shelf
// less its count on one book, by book, the largest first.
std::string CallsByBook(const bench::Calls& one, const bench::Calls& shelf) {
    std::map<std::string, long> added;
    for (const auto& [count, name] : shelf.byName) {
        added[name] = count - one.Of(name);
    }
    std::vector<std::pair<long, std::string>> largest;
    for (const auto& [name, count] : added) {
        if (count != 0) {
            largest.push_back({count, name});
        }
    }
    std::sort(largest.rbegin(), largest.rend());
    int beyond = kShelfBooks - 1;
    std::string text = Format("%.1f", static_cast<double>(shelf.total - one.total) / beyond);
    for (size_t i = 0; i < largest.size() && i < 6; ++i) {
        text += (i == 0 ? " (" : ", ") + largest[i].second + " " +
                Format("%.1f", static_cast<double>(largest[i].first) / beyond);
    }
    return text + (largest.empty() ? "" : ")");
}

void PrintCalls(const Config& c, const std::string& qz, const std::vector<std::string>& one,
                const std::vector<std::string>& shelf) {
    if (c.strace.empty()) {
        printf("\n(no strace: the system calls are not counted)\n");
        return;
    }
    fs::path log = c.work / "strace.log";
    bench::Calls onOne = bench::CountCalls(c.strace, log, qz, one, bench::CLocale(), c.devNull);
    bench::Calls onShelf = bench::CountCalls(c.strace, log, qz, shelf, bench::CLocale(), c.devNull);
    printf("\n%s, system calls (strace -f -c, once each):\n\n", qz.c_str());
    printf("- one book: %ld (%s)\n", onOne.total, onOne.Most(5).c_str());
    printf("- the shelf: %ld (%s)\n", onShelf.total, onShelf.Most(5).c_str());
    printf("- each book beyond the first: %s\n", CallsByBook(onOne, onShelf).c_str());
}

// The middle of kMemoryRuns runs of `qz` with `arguments` as they exit (the peaks and the
// anonymous memory taken apart).
bench::ProcessMemory MiddleMemory(const Config& c, const std::string& qz, const std::vector<std::string>& arguments) {
    std::vector<long> peaks, anonymous;
    for (int i = 0; i < kMemoryRuns; ++i) {
        bench::ProcessMemory memory = bench::MemoryAtExit(qz, arguments, bench::CLocale(), c.devNull);
        peaks.push_back(memory.peak);
        anonymous.push_back(memory.anonymous);
    }
    std::sort(peaks.begin(), peaks.end());
    std::sort(anonymous.begin(), anonymous.end());
    return {peaks[kMemoryRuns / 2], anonymous[kMemoryRuns / 2]};
}

// The figures of one program's run.
struct Figure {
    bench::Sample timed;           // the middle of the timed runs, with rusage's peak
    bench::ProcessMemory atExit;  // the middle of the runs apart
};

void PrintRow(const char* program, const char* run, const Figure& f) {
    printf("| %-7s | %-30s | %7.3f | %10.1f | %7.1f | %8.2f |\n", program, run, f.timed.seconds * 1e3,
           f.timed.peakKilobytes / 1024.0, f.atExit.peak / 1024.0, f.atExit.anonymous / 1024.0);
}

void PrintRatios(const std::string& qz, const Figure& one, const Figure& shelf) {
    double time = shelf.timed.seconds / one.timed.seconds;
    double memory = static_cast<double>(shelf.atExit.peak) / one.atExit.peak;
    double usage = static_cast<double>(shelf.timed.peakKilobytes) / one.timed.peakKilobytes;
    double anonymous = static_cast<double>(shelf.atExit.anonymous) / one.atExit.anonymous;
    printf("%s: shelf/one: time %.2f (goal below %.0f: %s); peak memory %.2f (goal at most %.0f: %s), by rusage "
           "%.2f; anonymous memory %.2f\n",
           qz.c_str(), time, kTimeGoal, time < kTimeGoal ? "met" : "NOT met", memory, kMemoryGoal,
           memory <= kMemoryGoal ? "met" : "NOT met", usage, anonymous);
}

// The timed runs of each program in turns, then the peaks and system calls of each.
void Figures(const Config& c) {
    std::vector<std::string> one = AloneArguments(BooksAlone(c.work).front());
    std::vector<std::string> shelf = ShelfArguments(c.work);
    std::vector<bench::Runner> runners;
    for (const std::string& qz : c.programs) {
        runners.push_back(bench::ToDevNull(qz, one, bench::CLocale(), c.devNull));
        runners.push_back(bench::ToDevNull(qz, shelf, bench::CLocale(), c.devNull));
    }
    printf("\nExact lookup, one hit a book written whole, Shift-JIS console, output to /dev/null; the middle of %d "
           "runs of each, in turns. rusage MiB: the peak resident memory that rusage gives for the timed runs, "
           "which for a process started by this benchmark is at least the benchmark's own peak (%.1f MiB); own MiB: "
           "the peak of the viewer's process itself, and anon MiB the anonymous memory it holds, both read as it "
           "exits (the middle of %d runs apart).\n\n",
           kRounds, bench::MemoryOf("self").peak / 1024.0, kMemoryRuns);
    fflush(stdout);
    std::vector<bench::Sample> timed = bench::Middles(runners, kRounds);
    std::vector<Figure> figures;
    for (size_t p = 0; p < c.programs.size(); ++p) {
        figures.push_back({timed[2 * p], MiddleMemory(c, c.programs[p], one)});
        figures.push_back({timed[2 * p + 1], MiddleMemory(c, c.programs[p], shelf)});
    }
    printf("| %-7s | %-30s | %7s | %10s | %7s | %8s |\n", "program", "run", "ms", "rusage MiB", "own MiB",
           "anon MiB");
    printf("|---------|--------------------------------|--------:|-----------:|--------:|---------:|\n");
    for (size_t p = 0; p < c.programs.size(); ++p) {
        const char* name = p == 0 ? "qz" : "other";
        PrintRow(name, "one book (-d disc1 -b 1)", figures[2 * p]);
        PrintRow(name, "the shelf (--shelf, 20 books)", figures[2 * p + 1]);
    }
    printf("\n");
    for (size_t p = 0; p < c.programs.size(); ++p) {
        PrintRatios(c.programs[p], figures[2 * p], figures[2 * p + 1]);
    }
    for (const std::string& qz : c.programs) {
        PrintCalls(c, qz, one, shelf);
    }
}

// The lookup over the discs `names` of the shelf directory, each given by --shelf.
std::vector<std::string> PartArguments(const fs::path& work, const std::vector<const char*>& names) {
    std::vector<std::string> arguments;
    for (const char* name : names) {
        arguments.insert(arguments.end(), {"--shelf", (ShelfDirectory(work) / name).string()});
    }
    arguments.push_back(kKeyword);
    return arguments;
}

// Where the shelf's time goes: the lookup on one book of a directory and of an image, and over
// parts of the shelf, timed in turns with the whole shelf.
void Parts(const Config& c) {
    std::vector<BookAlone> books = BooksAlone(c.work);
    const std::vector<std::pair<const char*, std::vector<std::string>>> runs = {
        {"one book of disc1", AloneArguments(books.front())},
        {"one book of disc2.iso (an image)", AloneArguments(books[kBooksPerDisc])},
        {"disc1: 4 books", PartArguments(c.work, {"disc1"})},
        {"disc1, disc3: 8 books", PartArguments(c.work, {"disc1", "disc3"})},
        {"disc4: 4 books, second layout", PartArguments(c.work, {"disc4"})},
        {"disc2.iso: 4 books, an image", PartArguments(c.work, {"disc2.iso"})},
        {"disc2.iso, disc5.iso: 8 books", PartArguments(c.work, {"disc2.iso", "disc5.iso"})},
        {"the shelf: 20 books", ShelfArguments(c.work)},
    };
    std::vector<bench::Runner> runners;
    for (const auto& [name, arguments] : runs) {
        runners.push_back(bench::ToDevNull(c.programs[0], arguments, bench::CLocale(), c.devNull));
    }
    printf("\nParts of the shelf, each disc given by --shelf; %s, the middle of %d runs of each, in turns:\n\n",
           c.programs[0].c_str(), kPartRounds);
    fflush(stdout);
    std::vector<bench::Sample> m = bench::Middles(runners, kPartRounds);
    printf("| %-32s | %7s | %14s |\n", "run", "ms", "beyond one (ms)");
    printf("|----------------------------------|--------:|----------------:|\n");
    for (size_t i = 0; i < runs.size(); ++i) {
        printf("| %-32s | %7.3f | %15.3f |\n", runs[i].first, m[i].seconds * 1e3, (m[i].seconds - m[0].seconds) * 1e3);
    }
}

void PrintMachine(const Config& c) {
    printf("%sqz %s", bench::RunHeading().c_str(), c.programs[0].c_str());
    if (c.programs.size() > 1) {
        printf(", other %s", c.programs[1].c_str());
    }
    printf("\n");
    fflush(stdout);
}

int Measure(char** argv, int argc) {
    Config c;
    c.programs = {argv[0]};
    if (argc == 3) {
        c.programs.push_back(argv[2]);
    }
    c.work = argv[1];
    c.strace = bench::FindStrace();
    c.devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    PrintMachine(c);
    printf("\n");
    for (const std::string& qz : c.programs) {
        if (!OutputsEqual(qz, c.work)) {
            return 1;
        }
    }
    Figures(c);
    Parts(c);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--measure" && (argc == 4 || argc == 5)) {
        return Measure(argv + 2, argc - 2);
    }
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: shelf_bench QZ WORK-DIRECTORY [OTHER-QZ]\n");
        return 1;
    }
    return bench::PrepareThenMeasure(argc, argv, {1, 3}, [&] { WriteShelf(argv[2]); });
}
