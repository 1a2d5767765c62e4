// serve_bench: the web page's server (qz --serve) on the large book: its answers to many clients
// at once against each request alone.
//
// Usage: serve_bench QZ WORK-DIRECTORY
//
// Writes WORK-DIRECTORY/disc, the book of largebook.h with its fonts of gaiji (AddGaijiFonts).
// Then a fresh image of this program starts `qz -d DISC --serve 0` (LC_ALL=C.UTF-8, XDG_DATA_HOME
// and XDG_CACHE_HOME empty directories of the work directory), reads the URL it prints, and:
//  - makes the mix of requests: API searches of each kind (a word, a forward match of 100 entries,
//    a backward match, a condition search), the API entries at the positions that the searches of
//    a word answer, the images of gaiji of both widths, and page searches (/?q=...: a word, the
//    first and the second page of headings of a forward match). A full-text search is not in the
//    mix: the first would build the book's full-text index, which fulltext_bench measures;
//  - gets each request of the mix alone, one after the other through one client that keeps its
//    connection alive, in kAloneRounds rounds after one that is not counted: the first answer
//    (status and body) is the request's own, every later one must equal it, and each is timed;
//  - runs kClients clients at once, each a thread with a client of its own that keeps its
//    connection alive, each making kRequestsEach requests drawn from the mix in an order of its
//    own; every answer must have the request's own status and body, and each is timed;
//  - reads the server's peak memory (VmHWM), the anonymous memory it holds (RssAnon) and the
//    pages of the files it maps that it holds (RssFile: the program's, the book file's) from
//    /proc/PID/status, at its start, after the requests alone and after the load; then, every
//    connection closed, ends the server by SIGTERM, which it must end with status 0;
//  - prints the figures: the requests, the errors (no answer, or a status other than the
//    request's own), the answers that are not byte for byte the request's own, the median and 99th
//    percentile of the latency alone and under load and the ratio of the medians, the requests a
//    second, and the peak memory beside its goal; then the latencies by kind of request. The
//    first error and the first unequal answer of each run are described, the unequal answer and
//    the request's own written into the work directory.
// Exits with status 1 when an answer had an error or was unequal, or the server did not end with
// status 0.
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "book.h"
#include "disc.h"
#include "figures.h"
#include "largebook.h"
#include "spawn.h"

namespace {

// <chrono> cannot be used here: its texts have a character that code page 932 lacks.
using bench::Now;
namespace fs = std::filesystem;

constexpr int kClients = 50;
constexpr int kRequestsEach = 200;
constexpr int kAloneRounds = 5;
constexpr double kMemoryGoalMiB = 64;
// A client waits so long for an answer before it counts as none: long enough that a request
// kept waiting under load shows as its latency.
constexpr time_t kClientTimeoutSeconds = 60;
// The entries whose keys the searches of a word ask for (the key of entry n is KanaKey(n)).
constexpr int kWordEntries[] = {1234, 23456, 45678, 99999, 123456, 234567, 345678, 499999};

fs::path DiscDirectory(const fs::path& work) { return work / "disc"; }

void WriteWork(const fs::path& work) {
    double start = Now();
    fs::create_directories(work);
    mkbook::Book book = bench::LargeBook();
    bench::AddGaijiFonts(book);
    mkbook::BookImage image = mkbook::BuildBook(book);
    fs::remove_all(DiscDirectory(work));
    bench::WriteOneBookDisc(image.bytes, DiscDirectory(work));
    printf("a book of %d entries and %zu gaiji of each width, %zu bytes, written in %.1f s\n", bench::kLargeBookEntries,
           bench::kLargeBookGaiji, image.bytes.size(), Now() - start);
    fflush(stdout);
}

// --- the server ------------------------------------------------------------------------------

struct Server {
    pid_t pid = -1;
    int port = 0;
    int output = -1;  // the read end of its standard output
    int errors = -1;  // a file in memory that holds its standard error
};

void MakeEmpty(const fs::path& directory) {
    fs::remove_all(directory);
    fs::create_directories(directory);
}

// What the file `fd` holds (a file in memory).
std::string FileText(int fd) { return bench::ReadFile("/proc/self/fd/" + std::to_string(fd)); }

// The first line that `fd` gives, without its end; what came before the end of the file when
// there is no line end.
std::string FirstLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

Server StartServer(const std::string& qz, const fs::path& work) {
    MakeEmpty(work / "data");
    MakeEmpty(work / "cache");
    bench::Environment environment = {"LC_ALL=C.UTF-8", "XDG_DATA_HOME=" + (work / "data").string(),
                                      "XDG_CACHE_HOME=" + (work / "cache").string()};
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        perror("pipe");
        exit(1);
    }
    Server server;
    server.errors = memfd_create("stderr", MFD_CLOEXEC);
    server.pid = bench::Start(qz, {"-d", DiscDirectory(work).string(), "--serve", "0"}, environment, ends[1], server.errors);
    close(ends[1]);
    server.output = ends[0];
    std::string url = FirstLine(server.output);
    if (sscanf(url.c_str(), "http://127.0.0.1:%d/", &server.port) != 1) {
        kill(server.pid, SIGTERM);
        fprintf(stderr, "serve_bench: the server's first line is not its URL: '%s'; standard error: %s\n", url.c_str(),
                FileText(server.errors).c_str());
        exit(1);
    }
    return server;
}

// Ends the server by SIGTERM; its exit status, and the seconds it took to end.
std::pair<int, double> StopServer(const Server& server) {
    double start = Now();
    kill(server.pid, SIGTERM);
    rusage usage;
    int status = bench::Wait(server.pid, usage);
    double seconds = Now() - start;
    close(server.output);
    return {status, seconds};
}

// --- the requests ----------------------------------------------------------------------------

enum Kind { kWord, kForward, kBackward, kCondition, kEntry, kGaiji, kPage, kKinds };
const char* const kKindNames[kKinds] = {"API search, a word", "API search, forward match", "API search, backward match",
                                        "API search, condition", "API entry", "gaiji image", "page search"};

// An answer: its status (-1 for none) and its body (for none, what the client says went wrong).
struct Answer {
    int status = -1;
    std::string body;
    bool operator==(const Answer&) const = default;
};

struct Request {
    Kind kind;
    std::string target;  // the path and the query
    Answer own{};        // its answer alone
};

httplib::Client MakeClient(int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_read_timeout(kClientTimeoutSeconds, 0);
    client.set_write_timeout(kClientTimeoutSeconds, 0);
    return client;
}

Answer Get(httplib::Client& client, const std::string& target) {
    httplib::Result result = client.Get(target);
    if (!result) {
        return {-1, "no answer: " + httplib::to_string(result.error())};
    }
    return {result->status, result->body};
}

std::string Target(const std::string& path, const httplib::Params& params) {
    return httplib::append_query_params(path, params);
}

// `key` without its last `count` kana (three bytes of UTF-8 each).
std::string WithoutLastKana(const std::string& key, size_t count) { return key.substr(0, key.size() - 3 * count); }
std::string LastKana(const std::string& key, size_t count) { return key.substr(key.size() - 3 * count); }

// The parameters of the entry of the first hit in an answer of /api/search.
std::string EntryParams(const Request& search, const Answer& answer) {
    size_t at = answer.body.find("\"position\":");
    unsigned text[2], heading[2];
    if (answer.status != 200 || at == std::string::npos ||
        sscanf(answer.body.c_str() + at, "\"position\":{\"text\":{\"block\":%u,\"offset\":%u},\"heading\":{\"block\":%u,"
               "\"offset\":%u}", &text[0], &text[1], &heading[0], &heading[1]) != 4) {
        fprintf(stderr, "serve_bench: %s answered no hit with its position (status %d): %s\n", search.target.c_str(),
                answer.status, answer.body.c_str());
        exit(1);
    }
    char params[96];
    snprintf(params, sizeof params, "book=1&text=%u:%u&heading=%u:%u", text[0], text[1], heading[0], heading[1]);
    return params;
}

// Of the words, the first half give forward and backward matches to the API, the second half
// forward matches to the page, their first page of headings and their second.
std::vector<Request> MakeMix(httplib::Client& client) {
    std::vector<Request> mix;
    const size_t half = std::size(kWordEntries) / 2;
    for (size_t i = 0; i < std::size(kWordEntries); ++i) {
        std::string key = bench::KanaKey(kWordEntries[i]);
        std::string prefix = WithoutLastKana(key, 2);  // 100 entries
        mix.push_back({kWord, Target("/api/search", {{"q", key}})});
        mix.push_back({kCondition, Target("/api/search", {{"q", key}, {"kind", "condition"}})});
        if (i < half) {
            mix.push_back({kForward, Target("/api/search", {{"q", prefix}, {"kind", "forward"}})});
            mix.push_back({kBackward, Target("/api/search", {{"q", LastKana(key, 4)}, {"kind", "backward"}})});
        } else {
            mix.push_back({kPage, Target("/", {{"q", key}})});
            mix.push_back({kPage, Target("/", {{"q", prefix}, {"kind", "forward"}, {"first", i % 2 ? "50" : "0"}})});
        }
    }
    for (const Request& search : std::vector<Request>(mix)) {
        if (search.kind == kWord) {
            mix.push_back({kEntry, "/api/entry?" + EntryParams(search, Get(client, search.target))});
        }
    }
    for (const char* code : {"A121", "A122"}) {
        for (const char* width : {"full", "half"}) {
            mix.push_back({kGaiji, Target("/api/gaiji", {{"book", "1"}, {"code", code}, {"width", width}})});
        }
    }
    return mix;
}

// --- the runs --------------------------------------------------------------------------------

// What the answers of a run were: their latencies (by kind too), the errors and the unequal
// answers, the first of each kept.
struct Tally {
    std::vector<double> seconds;
    std::vector<double> byKind[kKinds];
    long errors = 0;
    long unequal = 0;
    std::optional<std::pair<const Request*, Answer>> firstError, firstUnequal;

    void Add(const Request& request, Answer answer, double latency) {
        seconds.push_back(latency);
        byKind[request.kind].push_back(latency);
        if (answer.status != request.own.status) {
            ++errors;
            if (!firstError) {
                firstError.emplace(&request, std::move(answer));
            }
        } else if (answer.body != request.own.body) {
            ++unequal;
            if (!firstUnequal) {
                firstUnequal.emplace(&request, std::move(answer));
            }
        }
    }

    void Merge(Tally& other) {
        seconds.insert(seconds.end(), other.seconds.begin(), other.seconds.end());
        for (int kind = 0; kind < kKinds; ++kind) {
            byKind[kind].insert(byKind[kind].end(), other.byKind[kind].begin(), other.byKind[kind].end());
        }
        errors += other.errors;
        unequal += other.unequal;
        if (!firstError) {
            firstError = std::move(other.firstError);
        }
        if (!firstUnequal) {
            firstUnequal = std::move(other.firstUnequal);
        }
    }
};

// The requests of the mix alone, one after the other; the first round gives each its own answer.
Tally RunAlone(httplib::Client& client, std::vector<Request>& mix) {
    for (Request& request : mix) {
        request.own = Get(client, request.target);
    }
    Tally tally;
    for (int round = 0; round < kAloneRounds; ++round) {
        for (const Request& request : mix) {
            double start = Now();
            Answer answer = Get(client, request.target);
            tally.Add(request, std::move(answer), Now() - start);
        }
    }
    return tally;
}

void RunClient(int number, int port, const std::vector<Request>& mix, Tally& tally) {
    httplib::Client client = MakeClient(port);
    std::minstd_rand choice(static_cast<unsigned>(number) + 1);
    std::uniform_int_distribution<size_t> place(0, mix.size() - 1);
    for (int i = 0; i < kRequestsEach; ++i) {
        const Request& request = mix[place(choice)];
        double start = Now();
        Answer answer = Get(client, request.target);
        tally.Add(request, std::move(answer), Now() - start);
    }
}

// kClients clients at once; the tally of all their answers, and the seconds from the first
// client's start to the last one's end.
std::pair<Tally, double> RunLoad(int port, const std::vector<Request>& mix) {
    std::vector<Tally> tallies(kClients);
    std::vector<std::thread> clients;
    double start = Now();
    for (int number = 0; number < kClients; ++number) {
        clients.emplace_back(RunClient, number, port, std::cref(mix), std::ref(tallies[number]));
    }
    for (std::thread& client : clients) {
        client.join();
    }
    double seconds = Now() - start;
    Tally all;
    for (Tally& tally : tallies) {
        all.Merge(tally);
    }
    return {std::move(all), seconds};
}

// --- the figures -----------------------------------------------------------------------------

double Sum(const std::vector<double>& values) {
    double sum = 0;
    for (double value : values) {
        sum += value;
    }
    return sum;
}

// "MEDIAN / 99TH PERCENTILE" in milliseconds.
std::string Latencies(const std::vector<double>& seconds) {
    char text[64];
    snprintf(text, sizeof text, "%.3f / %.3f", bench::Middle(seconds) * 1e3, bench::Percentile(seconds, 0.99) * 1e3);
    return text;
}

// The beginning of `body`, for a message.
std::string Shown(const std::string& body) {
    constexpr size_t kShown = 300;
    return body.size() <= kShown ? body : body.substr(0, kShown) + "...";
}

// Describes the first error or unequal answer of a run (`what`, `run`), if there is one; an unequal
// answer and the request's own are written into `work` as RUN-unequal-answer and RUN-own-answer,
// a blank of RUN a '-'.
void Describe(const char* what, const char* run, const std::optional<std::pair<const Request*, Answer>>& first,
              const fs::path& work) {
    if (!first) {
        return;
    }
    const auto& [request, answer] = *first;
    printf("\nThe first %s %s: %s, alone status %d and %zu bytes, here status %d and %zu bytes: %s\n", what, run,
           request->target.c_str(), request->own.status, request->own.body.size(), answer.status, answer.body.size(),
           Shown(answer.body).c_str());
    if (answer.status == request->own.status) {
        std::string name = run;
        std::replace(name.begin(), name.end(), ' ', '-');
        std::string prefix = (work / name).string() + "-";
        mkbook::WriteFile(prefix + "own-answer", request->own.body);
        mkbook::WriteFile(prefix + "unequal-answer", answer.body);
        printf("(the two bodies are %sown-answer and %sunequal-answer)\n", prefix.c_str(), prefix.c_str());
    }
}

double MiB(long kilobytes) { return kilobytes / 1024.0; }

// "PEAK / ANONYMOUS / FILE" in MiB.
std::string MemoryText(const bench::ProcessMemory& memory) {
    char text[64];
    snprintf(text, sizeof text, "%.1f / %.1f / %.1f", MiB(memory.peak), MiB(memory.anonymous), MiB(memory.file));
    return text;
}

struct Figures {
    Tally alone, load;
    double loadSeconds;
    bench::ProcessMemory atStart, afterAlone, afterLoad;
    std::pair<int, double> stopped;
};

void PrintFigures(const std::vector<Request>& mix, const Figures& f) {
    double medianRatio = bench::Middle(f.load.seconds) / bench::Middle(f.alone.seconds);
    printf("\n| requests | errors | unequal | alone: median / 99%% (ms) | under load: median / 99%% (ms) | ratio of the "
           "medians | requests/s alone / under load | server peak / anonymous / file (MiB) | peak at most %.0f MiB |\n",
           kMemoryGoalMiB);
    printf("|---------:|-------:|--------:|--------------------------|-------------------------------|------------------:|"
           "------------------------------|--------------------------------------|--------------------|\n");
    printf("| %zu | %ld | %ld | %s | %s | %.2f | %.0f / %.0f | %s | %s |\n", f.load.seconds.size(), f.load.errors,
           f.load.unequal, Latencies(f.alone.seconds).c_str(), Latencies(f.load.seconds).c_str(), medianRatio,
           f.alone.seconds.size() / Sum(f.alone.seconds), f.load.seconds.size() / f.loadSeconds,
           MemoryText(f.afterLoad).c_str(), MiB(f.afterLoad.peak) <= kMemoryGoalMiB ? "met" : "NOT met");

    printf("\n| kind | in the mix | bytes of an answer | alone: median / 99%% (ms) | under load: median / 99%% (ms) |\n");
    printf("|------|-----------:|-------------------:|--------------------------|-------------------------------|\n");
    for (int kind = 0; kind < kKinds; ++kind) {
        size_t count = 0, bytes = 0;
        for (const Request& request : mix) {
            if (request.kind == kind) {
                ++count;
                bytes += request.own.body.size();
            }
        }
        printf("| %s | %zu | %zu | %s | %s |\n", kKindNames[kind], count, bytes / count,
               Latencies(f.alone.byKind[kind]).c_str(), Latencies(f.load.byKind[kind]).c_str());
    }
    printf("\nAlone, %zu answers of %zu requests: %ld errors, %ld unequal. Server memory, peak / anonymous / file "
           "(MiB): %s at its start, %s after the requests alone.\n",
           f.alone.seconds.size(), mix.size(), f.alone.errors, f.alone.unequal, MemoryText(f.atStart).c_str(),
           MemoryText(f.afterAlone).c_str());
    printf("Under load, %d clients of %d requests each: %.2f s. The server ended with status %d, %.3f s after SIGTERM.\n",
           kClients, kRequestsEach, f.loadSeconds, f.stopped.first, f.stopped.second);
}

int Measure(const std::string& qz, const fs::path& work) {
    signal(SIGPIPE, SIG_IGN);  // a connection that the server closes is the client's error to report
    double start = Now();
    printf("%sqz %s\n", bench::RunHeading().c_str(), qz.c_str());
    fflush(stdout);
    Server server = StartServer(qz, work);
    Figures f;
    f.atStart = bench::MemoryOf(std::to_string(server.pid));
    std::vector<Request> mix;
    {
        httplib::Client client = MakeClient(server.port);
        mix = MakeMix(client);
        f.alone = RunAlone(client, mix);
    }
    for (const Request& request : mix) {
        if (request.own.status != 200) {
            printf("%s answers status %d alone: %s\n", request.target.c_str(), request.own.status,
                   Shown(request.own.body).c_str());
        }
    }
    f.afterAlone = bench::MemoryOf(std::to_string(server.pid));
    printf("\n%zu requests alone, %d rounds after one not counted; then %d clients of %d requests each at once...\n",
           mix.size(), kAloneRounds, kClients, kRequestsEach);
    fflush(stdout);
    std::tie(f.load, f.loadSeconds) = RunLoad(server.port, mix);
    f.afterLoad = bench::MemoryOf(std::to_string(server.pid));
    f.stopped = StopServer(server);
    PrintFigures(mix, f);
    Describe("error", "alone", f.alone.firstError, work);
    Describe("unequal answer", "alone", f.alone.firstUnequal, work);
    Describe("error", "under load", f.load.firstError, work);
    Describe("unequal answer", "under load", f.load.firstUnequal, work);
    std::string errors = FileText(server.errors);
    if (!errors.empty()) {
        printf("\nThe server's standard error:\n%s", errors.c_str());
    }
    printf("\n(the measurements took %.0f s)\n", Now() - start);
    bool clean = f.load.errors + f.load.unequal + f.alone.errors + f.alone.unequal == 0 && f.stopped.first == 0;
    return clean ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--measure") {
        return bench::Saying([&] { return Measure(argv[2], argv[3]); });
    }
    if (argc != 3) {
        fprintf(stderr, "usage: serve_bench QZ WORK-DIRECTORY\n");
        return 1;
    }
    return bench::PrepareThenMeasure(argc, argv, {1}, [&] { WriteWork(argv[2]); });
}
