// search_bench: how the viewer's searches and output scale on a large book.
//
// Writes a book of 500,000 entries with the book writer, then times runs of the viewer on it
// (wall time and peak memory of the viewer's process, the middle of nine runs):
//   - a whole-word lookup that finds one entry;
//   - forward matches that find 10,000, 100,000 and 400,000 entries, printed as headings (-t)
//     and as whole entries;
//   - two keywords that find 100,000 entries each and share 50,000 of them;
//   - a condition search and a compound item search (on the item's own index) that find
//     100,000 entries each;
//   - qz -help, for the cost of starting the program.
// The cost per hit is given twice: of the whole run, and of what the run takes beyond starting
// the program (its time less that of qz -help). The output goes to /dev/null.
// Then the disc is made into an ISO 9660 image (with genisoimage) and an exact lookup and a
// forward match of 100,000 hits are timed on the directory and on the image, in turns (the
// middle of 31 runs of each).
// Usage: search_bench QZ-PROGRAM WORK-DIRECTORY
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "book.h"
#include "disc.h"
#include "spawn.h"
#include "text.h"

namespace {

// <chrono> cannot be used here: its texts have a character that code page 932 lacks.
using bench::Now;

constexpr int kEntries = 500000;
constexpr int kRuns = 9;

// The book writer takes UTF-8 (u8"" literals); the viewer's arguments are Shift-JIS, as narrow
// literals are.
using mkbook::U8;

// Kana digits: kana keys are a prefix and five of these, so that each key is unique and the
// prefixes pick out known numbers of entries.
const char8_t* const kKanaDigits[] = {u8"あ", u8"い", u8"う", u8"え", u8"お", u8"な", u8"に", u8"ぬ", u8"ね", u8"の"};

std::string KanaNumber(int n) {
    std::string digits;
    for (int divisor = 10000; divisor > 0; divisor /= 10) {
        digits += U8(kKanaDigits[n / divisor % 10]);
    }
    return digits;
}

std::string LetterNumber(int n) {
    std::string letters;
    for (int i = 0; i < 4; ++i) {
        letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
        n /= 26;
    }
    return letters;
}

// Entries 0-99,999 have the kana keys さ and five digits; the others た, a digit for the hundred
// thousands and five digits. Entries 50,000-149,999 have the alphabet keys B and four letters.
// The kana keys are in a forward and a condition index; those of entries 0-199,999 are also the
// keys of the one item of compound search 1, which has an index of its own.
mkbook::Book LargeBook() {
    mkbook::Book book;
    book.entries.reserve(kEntries);
    mkbook::CompoundItem item{.name = U8(u8"読み"), .indexes = {{.type = 0xA1}}};
    for (int i = 0; i < kEntries; ++i) {
        std::string number = std::to_string(i);
        mkbook::EntryKeys keys;
        std::string prefix = i < 100000 ? U8(u8"さ") : U8(u8"た") + U8(kKanaDigits[i / 100000]);
        keys.kana.push_back(prefix + KanaNumber(i % 100000));
        if (i >= 50000 && i < 150000) {
            keys.alphabet.push_back("B" + LetterNumber(i));
        }
        if (i < 200000) {
            item.keys.push_back({static_cast<size_t>(i), keys.kana[0]});
        }
        mkbook::AddEntry(book, U8(u8"見出し") + number, {U8(u8"本文の一行目、項目") + number + U8(u8"。")}, keys);
    }
    for (uint8_t type : {0x90, 0x92, 0x80}) {
        mkbook::BookIndex index;
        index.type = type;
        book.indexes.push_back(index);
    }
    book.compounds = {{.items = {item}}};
    return book;
}

struct Measure {
    double seconds;
    long peakKilobytes;
};

Measure RunOnce(const std::string& program, const std::vector<std::string>& arguments) {
    int null = open("/dev/null", O_WRONLY);
    double start = Now();
    rusage usage;
    bench::Spawn(program, arguments, null, null, usage);
    double seconds = Now() - start;
    close(null);
    return {seconds, usage.ru_maxrss};
}

Measure Median(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<Measure> runs;
    for (int i = 0; i < kRuns; ++i) {
        runs.push_back(RunOnce(program, arguments));
    }
    std::sort(runs.begin(), runs.end(), [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
    return runs[kRuns / 2];
}

// `start` is the time of qz -help. A run of one hit or none has no cost per hit beyond starting.
void Report(const char* what, long hits, const Measure& m, double start) {
    double perHit = hits > 0 ? m.seconds / hits * 1e6 : 0;
    char beyondStart[16] = "       -";
    if (hits > 1) {
        snprintf(beyondStart, sizeof beyondStart, "%8.2f", (m.seconds - start) / hits * 1e6);
    }
    printf("| %-40s | %7ld | %8.3f | %8.2f | %s | %8.1f |\n", what, hits, m.seconds, perHit, beyondStart,
           m.peakKilobytes / 1024.0);
    fflush(stdout);
}

// Runs `arguments` (the program first, looked for along PATH) to its end; false when it failed.
bool RunToEnd(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& word : arguments) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid;
    int status;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WriteLargeDisc(const std::filesystem::path& work) {
    double start = Now();
    mkbook::BookImage image = mkbook::BuildBook(LargeBook());
    mkbook::Disc disc;
    mkbook::DiscBook entry;
    entry.number = 1;
    entry.title = U8(u8"大きな本");
    entry.directory = "LARGE";
    entry.bookFile = image.bytes;
    disc.books = {entry};
    mkbook::WriteDisc(disc, work);
    printf("book of %d entries, %zu bytes, written in %.1f s\n\n", kEntries, image.bytes.size(), Now() - start);
    fflush(stdout);
}

void TimeRuns(const std::string& qz, const std::string& d) {
    printf("| %-40s | %7s | %8s | %8s | %8s | %8s |\n", "run", "hits", "seconds", "us/hit", "beyond", "peak MiB");
    std::string column(10, '-');
    printf("|%s|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(9, '-').c_str(), column.c_str(),
           column.c_str(), column.c_str(), column.c_str());
    Measure help = Median(qz, {"-help"});
    double start = help.seconds;
    Report("qz -help", 0, help, start);
    Report("exact lookup, whole entry", 1, Median(qz, {"-d", d, "さあいうえお"}), start);
    Report("forward match, headings", 10000, Median(qz, {"-d", d, "-t", "さい*"}), start);
    Report("forward match, headings", 100000, Median(qz, {"-d", d, "-t", "さ*"}), start);
    Report("forward match, headings", 400000, Median(qz, {"-d", d, "-t", "た*"}), start);
    Report("forward match, whole entries", 10000, Median(qz, {"-d", d, "さい*"}), start);
    Report("forward match, whole entries", 100000, Median(qz, {"-d", d, "さ*"}), start);
    Report("forward match, whole entries", 400000, Median(qz, {"-d", d, "た*"}), start);
    Report("two keywords of 100,000 sharing 50,000", 50000,
           Median(qz, {"-d", d, "-t", "-ak", "さ*", "-ak", "b*"}), start);
    Report("condition search, whole entries", 100000, Median(qz, {"-d", d, "-ck", "さ*"}), start);
    Report("compound item search, whole entries", 100000, Median(qz, {"-d", d, "-pk1", "1", "さ*"}), start);
}

// The same run on the directory and on the image, one after the other so that the machine's
// changing speed touches both alike; the middle of kPairedRuns of each.
constexpr int kPairedRuns = 31;

void ReportPair(const char* what, long hits, const std::string& qz, const std::string& d, const std::string& image,
                const std::vector<std::string>& arguments) {
    std::vector<double> onDirectory, onImage;
    for (int i = 0; i < kPairedRuns; ++i) {
        for (const std::string* drive : {&d, &image}) {
            std::vector<std::string> words = {"-d", *drive};
            words.insert(words.end(), arguments.begin(), arguments.end());
            (drive == &d ? onDirectory : onImage).push_back(RunOnce(qz, words).seconds);
        }
    }
    std::sort(onDirectory.begin(), onDirectory.end());
    std::sort(onImage.begin(), onImage.end());
    double directory = onDirectory[kPairedRuns / 2], onImageMiddle = onImage[kPairedRuns / 2];
    printf("| %-40s | %7ld | %9.4f | %9.4f | %6.2f |\n", what, hits, directory, onImageMiddle, onImageMiddle / directory);
    fflush(stdout);
}

void CompareImage(const std::string& qz, const std::string& d, const std::string& image) {
    printf("\n| %-40s | %7s | %9s | %9s | %6s |\n", "run", "hits", "directory", "image", "ratio");
    printf("|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(9, '-').c_str(),
           std::string(11, '-').c_str(), std::string(11, '-').c_str(), std::string(8, '-').c_str());
    ReportPair("exact lookup, whole entry", 1, qz, d, image, {"さあいうえお"});
    ReportPair("forward match, headings", 100000, qz, d, image, {"-t", "さ*"});
    ReportPair("forward match, whole entries", 100000, qz, d, image, {"さ*"});
}

}  // namespace

// The runs are timed by a fresh image of this program: a process's peak memory counts the
// memory of the one that started it, and the book writer's is large.
int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--time") {
        TimeRuns(argv[2], argv[3]);
        CompareImage(argv[2], argv[3], argv[4]);
        return 0;
    }
    if (argc != 3) {
        fprintf(stderr, "usage: search_bench QZ-PROGRAM WORK-DIRECTORY\n");
        return 1;
    }
    WriteLargeDisc(argv[2]);
    std::string image = std::string(argv[2]) + ".iso";
    if (!RunToEnd({"genisoimage", "-quiet", "-iso-level", "1", "-o", image, argv[2]})) {
        fprintf(stderr, "search_bench: genisoimage could not make %s\n", image.c_str());
        return 1;
    }
    char timeWord[] = "--time";
    char* again[] = {argv[0], timeWord, argv[1], argv[2], image.data(), nullptr};
    execv("/proc/self/exe", again);
    perror("search_bench");
    return 1;
}
