// print: how the viewer's work reports: the trace of -v, the messages of a stop, and the warnings
// after which a run goes on.
//
// Nothing below the program entry writes a message or ends the program. A stop is thrown as a
// `Stop`, which says what is to be written and the status; the program entry writes it (the
// error prefix, the usage text) and decides whether the program ends. Warnings go to the
// `Reporter` that the program entry hands down, at the moment they arise.
//
// A message is translated where it is made, by `Tr` of the language module, which every user of
// the stops and warnings gets with them: `Fail(Tr("..."), ...)`.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/language.h"

// The viewer's exit statuses.
enum ExitStatus {
    kExitNormal = 0,          // a normal run, whether or not anything was found
    kExitUnknownEntryId = 1,  // an index page holds an entry id that the searches do not know
    kExitFailure = 2,         // every other stop
    kExitInterrupted = 130,   // an interrupt (SIGINT) that ended the building of a full-text index
};

// Whether the trace of -v is written. It goes to standard output, between the results.
struct Trace {
    bool on = false;
};

// Writes the formatted trace text to standard output.
void TraceWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));

// With the trace on, writes the formatted text to standard output; otherwise nothing. The
// renderers trace every escape they meet, so the test is made before the arguments are even
// evaluated.
#define TracePrintf(trace, ...)       \
    do {                              \
        if ((trace).on) {             \
            TraceWrite(__VA_ARGS__);  \
        }                             \
    } while (false)

// `width` rule characters, the frame lines of the listings.
std::string RuleChars(int width);

// A stop of a run: what the program entry writes for it, and the status.
struct Stop {
    enum class Kind {
        kMessage,       // "<program>: (文献=<book title>) " and the message, on standard error
        kUsage,         // a command-line error (the usage text when its message is empty)
        kHelp,          // --help: the usage text on standard output
        kVersion,       // --version
        kMemoryNotice,  // "Not enough memory.\n" on standard output, where the hit lists ran out
        kQuiet,         // nothing more: what there was to say has been said
    };
    Kind kind = Kind::kMessage;
    ExitStatus status = kExitFailure;
    std::string message;     // Shift-JIS, with its own line end
    std::string bookTitle;   // the book whose run stopped; empty before a book is chosen
    bool titled = false;     // bookTitle has been set
};

// Stops the run with the formatted message and status 2 (or `status`).
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void FailWithStatus(ExitStatus status, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Stops the run as a command-line error with `message`, or with the usage text alone when
// `message` is empty (status 2).
[[noreturn]] void FailUsage(const std::string& message);
[[noreturn]] void FailUsageFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Stops the run with `status` and nothing more to write.
[[noreturn]] void FailQuietly(ExitStatus status);

// The formatted text, as a string.
std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormattedV(const char* format, va_list args);

// Where the warnings of a run go: messages on standard error after which the run goes on.
class Reporter {
public:
    virtual ~Reporter() = default;
    // A message about the book `bookTitle` (empty before one is chosen), with its own line end.
    virtual void Warn(const std::string& bookTitle, const std::string& message) = 0;
    // The stop of one book of a shelf, after which the run goes on with the next book.
    virtual void BookStopped(const Stop& stop) { Warn(stop.bookTitle, stop.message); }
    // How far the work on the book `bookTitle` has come: `done` of `total` (a full-text index
    // being built); called at the start with 0 and at the end with `total`.
    virtual void Progress(const std::string& bookTitle, size_t done, size_t total) {
        (void)bookTitle, (void)done, (void)total;
    }
};
