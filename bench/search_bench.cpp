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
#include "largebook.h"
#include "spawn.h"
#include "text.h"

namespace {

// <chrono> cannot be used here: its texts have a character that code page 932 lacks.
using bench::Now;

using bench::LargeBook;
constexpr int kEntries = bench::kLargeBookEntries;
constexpr int kRuns = 9;

// The book writer takes UTF-8 (u8"" literals); the viewer's arguments are Shift-JIS, as narrow
// literals are.
using mkbook::U8;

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

void WriteLargeDisc(const std::filesystem::path& work) {
    double start = Now();
    mkbook::BookImage image = mkbook::BuildBook(LargeBook());
    bench::WriteOneBookDisc(image.bytes, work);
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
    if (!bench::RunToEnd({"genisoimage", "-quiet", "-iso-level", "1", "-o", image, argv[2]})) {
        fprintf(stderr, "search_bench: genisoimage could not make %s\n", image.c_str());
        return 1;
    }
    char timeWord[] = "--time";
    char* again[] = {argv[0], timeWord, argv[1], argv[2], image.data(), nullptr};
    execv("/proc/self/exe", again);
    perror("search_bench");
    return 1;
}
