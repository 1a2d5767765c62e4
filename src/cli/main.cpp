// main: the program entry of the viewer: the console and the language, the command line, one run
// of it or a query stream, and the exit status. Below here nothing writes a message or ends the program:
// every stop arrives here as a `Stop`, which is written and becomes the status.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "cli/cmdline.h"
#include "cli/programinfo.h"
#include "cli/prompt.h"
#include "cli/querystream.h"
#include "cli/servestart.h"
#include "cli/stopreport.h"
#include "engine/extern.h"
#include "engine/lookup.h"
#include "engine/print.h"
#include "platform/console.h"
#include "platform/language.h"
#include "text/jsonout.h"

namespace {

// On a terminal a run whose keywords found nothing says so, on standard error; a pipe or a file
// gets nothing, as scripts expect.
void SayWhenNothingFound(const KeyList& keyList, size_t hits) {
    bool keywords = std::any_of(keyList.begin(), keyList.end(),
                                [](const KeyEntry& entry) { return entry.ref != kHexDump && entry.ref != kStringDump; });
    if (keywords && hits == 0 && ConsoleIsTerminal(kStdout)) {
        ConsoleWrite(kStderr, Tr("見つかりませんでした．\n"));
    }
}

// The command line's run: one lookup, or the query stream. `bookTitle` becomes the title of the
// book chosen last.
ExitStatus Run(const std::vector<std::string>& words, const std::string& programName, std::string& bookTitle) {
    Settings settings;
    KeyList keyList;
    ConsoleReporter reporter(programName);
    ParseCmdLine(words, words.size(), settings, keyList);
    if (settings.serveSwitch) {
        StartServer(words);
    }
    Session session = SessionOf(settings, reporter);
    if (settings.queriesSwitch || settings.interactiveSwitch) {
        int status = settings.queriesSwitch
                         ? RunQueryStream(session, WordsWithout(words, settings.queriesAt, 2), settings, reporter)
                         : RunPrompt(session, WordsWithout(words, settings.interactiveAt, 1), settings, reporter);
        bookTitle = session.LastTitle();
        return static_cast<ExitStatus>(status);
    }
    JsonLines json;
    size_t hits = 0;
    ExitStatus status = kExitNormal;
    try {
        RunLookup(session, settings, keyList, settings.jsonSwitch ? &json : nullptr, hits);
        SayWhenNothingFound(keyList, hits);
    } catch (const Stop& stop) {
        json.Flush();  // what the run wrote comes before its message
        ReportStop(stop, programName, kOnCommandLine);
        status = stop.status;
    }
    json.Flush();
    bookTitle = session.LastTitle();
    return status;
}

// The status of the whole run, with what its stop says written. Memory that not even a message
// could be had for ends it here.
ExitStatus RunReportingStops(int argc, char** argv, std::string& programName, std::string& bookTitle) {
    try {
        std::vector<std::string> words(argv, argv + argc);
        programName = ProgramName(words.empty() ? "" : words[0]);
        return Run(words, programName, bookTitle);
    } catch (const Stop& stop) {
        ReportStop(stop, programName, kOnCommandLine);
        return stop.status;
    } catch (const std::bad_alloc&) {
        try {
            Stop stop;
            stop.message = Tr(msg::kNoMemory);
            stop.bookTitle = bookTitle;
            ReportStop(stop, programName, kOnCommandLine);
        } catch (const std::bad_alloc&) {
            // not even the message could be had: the status alone tells
        }
        return kExitFailure;
    }
}

// A run whose output could not be written out is no normal run.
ExitStatus CheckOutput(ExitStatus status, const std::string& programName, const std::string& bookTitle) {
    if (int error = ConsoleFinish()) {
        try {
            Stop stop;
            stop.message = Formatted(Tr(kOutputLost), error);
            stop.bookTitle = bookTitle;
            ReportStop(stop, programName, kOnCommandLine);
        } catch (const std::bad_alloc&) {
            // the status alone tells
        }
        return kExitFailure;
    }
    return ConsoleWriteError(kStderr) != 0 ? kExitFailure : status;
}

}  // namespace

int main(int argc, char** argv) {
    ConsoleOpen();
    LanguageOpen();
    std::string programName;
    std::string bookTitle;
    ExitStatus status = RunReportingStops(argc, argv, programName, bookTitle);
    return CheckOutput(status, programName, bookTitle);
}
