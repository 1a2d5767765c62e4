// prompt_bench: what a lookup typed at the prompt (qz --interactive) costs against a separate run.
//
// Writes the book of largebook.h, then starts `qz -d DISC --interactive` on a pseudo-terminal of
// its own, as a user at a terminal starts it, and types kLookups exact lookups of different
// entries at its prompt, one at a time: the keyword, then (once the terminal shows it) Enter. For
// each it times the wait from Enter to the next prompt. Before each lookup at the prompt, the
// same keyword is looked up by a separate run, `qz -d DISC KEYWORD` without a terminal, output to
// /dev/null, and timed, so that the machine's changing speed touches both alike. After it, an
// empty line is typed and timed the same way: what the terminal and the line editor cost without
// a lookup. Ctrl-D ends the prompt, which must end with status 0.
// Then it prints the middle and the 90th percentile of each and the ratio of the middles of the
// lookups: the goal is a lookup at the prompt taking under a tenth of a separate run. Every
// answer at the prompt must hold what a separate run writes for its keyword (captured in a run of
// its own), as the terminal shows it: its line ends as "\r\n".
// Usage: prompt_bench QZ-PROGRAM WORK-DIRECTORY
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "book.h"
#include "disc.h"
#include "figures.h"
#include "largebook.h"
#include "spawn.h"
#include "terminal.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;

// <chrono> cannot be used here: its texts have a character that code page 932 lacks.
using bench::Now;

constexpr int kLookups = 100;
constexpr double kGoal = 0.1;
const std::string kPrompt = "qz> ";

void WriteLargeDisc(const fs::path& root) {
    double start = Now();
    mkbook::BookImage image = mkbook::BuildBook(bench::LargeBook());
    bench::WriteOneBookDisc(image.bytes, root);
    printf("book of %d entries, %zu bytes, written in %.1f s\n", bench::kLargeBookEntries, image.bytes.size(),
           Now() - start);
    fflush(stdout);
}

// The keywords, in UTF-8 as a UTF-8 terminal sends them: keys spread evenly over the whole index.
std::vector<std::string> Keywords() {
    std::vector<std::string> keywords;
    for (int i = 0; i < kLookups; ++i) {
        keywords.push_back(bench::KanaKey(i * (bench::kLargeBookEntries / kLookups) + i));
    }
    return keywords;
}

// What both the prompt and the separate runs are started with: a UTF-8 console, no pager, and a
// history of the prompt's own in the work directory.
bench::Environment PromptEnvironment(const fs::path& work) {
    return {"LC_ALL=C.UTF-8", "PAGER=", "NO_COLOR=1", "XDG_STATE_HOME=" + (work / "state").string()};
}

struct Setup {
    std::string qz;
    std::string disc;
    fs::path work;
    bench::Environment environment;
};

// A separate run's seconds, its output to /dev/null; -1 when it failed.
double TimeSeparate(const Setup& s, const std::string& keyword) {
    int null = open("/dev/null", O_WRONLY);
    rusage usage;
    double start = Now();
    int status = bench::Spawn(s.qz, {"-d", s.disc, keyword}, s.environment, null, null, usage);
    double seconds = Now() - start;
    close(null);
    return status == 0 ? seconds : -1;
}

// What a separate run writes for `keyword`, as a terminal shows it: "\r\n" for each line end.
std::string SeparateAnswer(const Setup& s, const std::string& keyword) {
    std::string written;
    int null = open("/dev/null", O_WRONLY);
    rusage usage;
    size_t bytes;
    bench::SpawnToPipe(s.qz, {"-d", s.disc, keyword}, s.environment, null, usage, bytes,
                       [&written](std::string_view piece) { written += piece; });
    close(null);
    std::string shown;
    for (char c : written) {
        shown += c == '\n' ? "\r\n" : std::string(1, c);
    }
    return shown;
}

// Types `line` at the prompt, waits for the terminal to show it, then types Enter; the seconds
// from Enter to the next prompt. `answer` receives what the terminal showed in between.
double TimeAtPrompt(qztest::TerminalSession& prompt, const std::string& line, std::string& answer) {
    if (!line.empty()) {
        prompt.Type(line);
        prompt.ReadUntil(line);
    }
    double start = Now();
    prompt.Type("\r");
    answer = prompt.ReadUntil("\n" + kPrompt);
    return Now() - start;
}

struct Timings {
    std::vector<double> prompt, emptyLine, separate;
    int failedRuns = 0, differentAnswers = 0;
};

// Counts an answer at the prompt that is not `expected`, showing the first.
void CheckAnswer(Timings& t, const std::string& line, const std::string& answer, const std::string& expected) {
    if (answer != expected && t.differentAnswers++ == 0) {
        printf("the prompt's answer to '%s':\n%s\nexpected:\n%s\n", line.c_str(), answer.c_str(), expected.c_str());
    }
}

void Report(const Timings& t, int promptStatus) {
    double promptMiddle = bench::Middle(t.prompt), separateMiddle = bench::Middle(t.separate);
    printf("\n| %-24s | %10s | %10s | %10s | %10s |\n", "run", "middle ms", "90% ms", "least ms", "most ms");
    printf("|--------------------------|------------|------------|------------|------------|\n");
    for (const auto& [what, times] : {std::pair{"lookup at the prompt", &t.prompt},
                                      std::pair{"empty line at the prompt", &t.emptyLine},
                                      std::pair{"lookup as a separate run", &t.separate}}) {
        printf("| %-24s | %10.3f | %10.3f | %10.3f | %10.3f |\n", what, bench::Middle(*times) * 1e3,
               bench::Percentile(*times, 0.9) * 1e3, bench::Percentile(*times, 0) * 1e3,
               bench::Percentile(*times, 1) * 1e3);
    }
    printf("\n%zu lookups at the prompt; answers equal to the separate runs': %zu; failed separate runs: %d; "
           "the prompt ended with status %d\n",
           t.prompt.size(), t.prompt.size() - t.differentAnswers, t.failedRuns, promptStatus);
    if (t.failedRuns > 0 || t.differentAnswers > 0 || promptStatus != 0) {
        printf("no ratio: a run failed or the prompt answered otherwise than the separate runs\n");
        return;
    }
    double ratio = promptMiddle / separateMiddle;
    printf("ratio prompt/separate %.4f (1/%.0f); goal under %.1f: %s\n", ratio, 1 / ratio, kGoal,
           ratio < kGoal ? "met" : "NOT met");
}

void Compare(const Setup& s, const std::vector<std::string>& keywords) {
    // a lookup first, so that the program and the book's first blocks are in the page cache
    TimeSeparate(s, keywords[0]);
    qztest::TerminalSession prompt(s.qz, {"-d", s.disc, "--interactive"}, s.environment, s.work.string());
    if (prompt.ReadUntil(kPrompt).find(kPrompt) == std::string::npos) {
        printf("the prompt did not appear\n");
        exit(1);
    }
    Timings t;
    for (const std::string& keyword : keywords) {
        double separate = TimeSeparate(s, keyword);
        t.failedRuns += separate < 0;
        t.separate.push_back(separate);
        std::string answer;
        t.prompt.push_back(TimeAtPrompt(prompt, keyword, answer));
        CheckAnswer(t, keyword, answer, "\r\n" + SeparateAnswer(s, keyword) + kPrompt);
        t.emptyLine.push_back(TimeAtPrompt(prompt, "", answer));
        CheckAnswer(t, "", answer, "\r\n" + kPrompt);
    }
    prompt.Type("\x04");
    prompt.ReadUntil("\n");
    Report(t, prompt.Wait());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: prompt_bench QZ-PROGRAM WORK-DIRECTORY\n");
        return 1;
    }
    fs::path work = fs::absolute(argv[2]);
    fs::create_directories(work);
    Setup setup{fs::absolute(argv[1]).string(), (work / "disc").string(), work, PromptEnvironment(work)};
    WriteLargeDisc(setup.disc);
    Compare(setup, Keywords());
    return 0;
}
