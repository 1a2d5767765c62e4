// stream_bench: what a stream of lookups in one process (--queries) saves over separate runs.
//
// Writes a book of 100,000 entries with the book writer, then times 10,000 whole-word lookups of
// different entries, each finding one entry and writing it whole: as 10,000 separate runs of the
// viewer, one after the other, and as one run that reads the 10,000 keywords from a file with
// --queries. The two are timed in turns, kRounds times each in the same benchmark run, so that the
// machine's changing speed touches both alike. Each round's wall times are printed, then the
// middle of each and the ratio of the stream's time to the separate runs' time: the goal is a
// ratio of at most 1/20.
// Every round also checks that the stream did the same work: the separate runs append their
// output to one file, the stream writes its own, and the two must be equal byte for byte, with
// every run (and the stream) ending with status 0.
// Usage: stream_bench QZ-PROGRAM WORK-DIRECTORY
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "book.h"
#include "disc.h"
#include "figures.h"
#include "jis.h"
#include "largebook.h"
#include "spawn.h"
#include "text.h"

namespace {

// <chrono> cannot be used here: its texts have a character that code page 932 lacks.
using bench::Middle;
using bench::Now;

constexpr int kEntries = 100000;
constexpr int kLookups = 10000;
constexpr int kRounds = 3;
constexpr double kGoal = 1.0 / 20;

// The book writer takes UTF-8 (u8"" literals).
using mkbook::U8;

// Kana digits: each kana key is さ and five of these, so that every key is unique.
const char8_t* const kKanaDigits[] = {u8"あ", u8"い", u8"う", u8"え", u8"お", u8"な", u8"に", u8"ぬ", u8"ね", u8"の"};

// The kana key of entry `n`, UTF-8.
std::string KanaKey(int n) {
    std::string key = U8(u8"さ");
    for (int divisor = 10000; divisor > 0; divisor /= 10) {
        key += U8(kKanaDigits[n / divisor % 10]);
    }
    return key;
}

// Entries with a heading and a line of text, each found by its kana key in a forward index.
mkbook::Book LargeBook() {
    mkbook::Book book;
    book.entries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        std::string number = std::to_string(i);
        mkbook::AddEntry(book, U8(u8"見出し") + number, {U8(u8"本文の一行目、項目") + number + U8(u8"。")},
                         {.kana = {KanaKey(i)}});
    }
    book.indexes = {{.type = 0x90}};
    return book;
}

void WriteLargeDisc(const std::filesystem::path& root) {
    double start = Now();
    mkbook::BookImage image = mkbook::BuildBook(LargeBook());
    bench::WriteOneBookDisc(image.bytes, root);
    printf("book of %d entries, %zu bytes, written in %.1f s\n", kEntries, image.bytes.size(), Now() - start);
    fflush(stdout);
}

// The keywords of the lookups, in Shift-JIS as the viewer takes them in a C locale: every tenth
// entry's key, so that the lookups spread over the whole index.
std::vector<std::string> Keywords() {
    std::vector<std::string> keywords;
    for (int i = 0; i < kLookups; ++i) {
        keywords.push_back(mkbook::SjisFromUtf8(KanaKey(i * (kEntries / kLookups))));
    }
    return keywords;
}

// Runs `program` with `arguments`, standard output and error to the open files `out` and `err`;
// returns its exit status.
int Run(const std::string& program, const std::vector<std::string>& arguments, int out, int err) {
    rusage usage;
    return bench::Spawn(program, arguments, out, err, usage);
}

int OpenForWriting(const std::filesystem::path& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (fd < 0) {
        perror(path.c_str());
        exit(1);
    }
    return fd;
}

struct Paths {
    std::string qz;
    std::string disc;
    std::filesystem::path queries, separateOut, streamOut, err;
};

// The lookups as separate runs, their output appended to one file; the seconds they took. `ok`
// is cleared when one of them fails.
double TimeSeparate(const Paths& p, const std::vector<std::string>& keywords, bool& ok) {
    int out = OpenForWriting(p.separateOut);
    int err = OpenForWriting(p.err);
    int failed = 0;
    double start = Now();
    for (const std::string& keyword : keywords) {
        failed += Run(p.qz, {"-d", p.disc, keyword}, out, err) != 0;
    }
    double seconds = Now() - start;
    close(out);
    close(err);
    if (failed > 0) {
        printf("  %d of the separate runs failed (their standard error is in %s)\n", failed, p.err.c_str());
        ok = false;
    }
    return seconds;
}

// The lookups as one stream; the seconds it took. `ok` is cleared when it fails.
double TimeStream(const Paths& p, bool& ok) {
    int out = OpenForWriting(p.streamOut);
    int err = OpenForWriting(p.err);
    double start = Now();
    int status = Run(p.qz, {"-d", p.disc, "--queries", p.queries.string()}, out, err);
    double seconds = Now() - start;
    close(out);
    close(err);
    if (status != 0) {
        printf("  the stream ended with status %d (its standard error is in %s)\n", status, p.err.c_str());
        ok = false;
    }
    return seconds;
}

void Compare(const Paths& p, const std::vector<std::string>& keywords) {
    std::string queries;
    for (const std::string& keyword : keywords) {
        queries += keyword + "\n";
    }
    std::ofstream(p.queries, std::ios::binary) << queries;

    // a lookup first, so that the program and the book's first blocks are in the page cache
    bool ok = true;
    TimeSeparate(p, {keywords[0]}, ok);
    printf("\n%d whole-word lookups, each finding one entry, in %d rounds\n\n", kLookups, kRounds);
    printf("| %5s | %12s | %12s | %8s | %-17s |\n", "round", "separate (s)", "stream (s)", "ratio", "outputs");
    printf("|-------|--------------|--------------|----------|-------------------|\n");
    fflush(stdout);
    std::vector<double> separate, stream;
    for (int round = 1; round <= kRounds; ++round) {
        separate.push_back(TimeSeparate(p, keywords, ok));
        stream.push_back(TimeStream(p, ok));
        bool same = bench::ReadFile(p.separateOut) == bench::ReadFile(p.streamOut);
        ok = ok && same;
        printf("| %5d | %12.3f | %12.4f | %8.4f | %-17s |\n", round, separate.back(), stream.back(),
               stream.back() / separate.back(), same ? "equal" : "DIFFERENT");
        fflush(stdout);
    }
    double separateMiddle = Middle(separate), streamMiddle = Middle(stream);
    double ratio = streamMiddle / separateMiddle;
    printf("\nmiddle of %d rounds: separate %.3f s (%.3f ms a lookup), stream %.4f s (%.1f us a lookup)\n", kRounds,
           separateMiddle, separateMiddle / kLookups * 1e3, streamMiddle, streamMiddle / kLookups * 1e6);
    if (!ok) {
        printf("no ratio: a run failed or the stream wrote other output than the separate runs\n");
        return;
    }
    printf("ratio stream/separate %.4f (1/%.0f); goal at most %.4f (1/20): %s\n", ratio, 1 / ratio, kGoal,
           ratio <= kGoal ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: stream_bench QZ-PROGRAM WORK-DIRECTORY\n");
        return 1;
    }
    std::filesystem::path work = argv[2];
    Paths paths{argv[1], (work / "disc").string(), work / "queries.txt", work / "separate.out", work / "stream.out",
                work / "stderr.txt"};
    WriteLargeDisc(paths.disc);
    Compare(paths, Keywords());
    return 0;
}
