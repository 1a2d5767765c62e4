// print: the viewer's two printers and its one way out.
#pragma once

#include <cstdarg>
#include <string>

#include "extern.h"

// The viewer's exit statuses.
enum ExitStatus {
    kExitNormal = 0,          // a normal run, whether or not anything was found
    kExitUnknownEntryId = 1,  // an index page holds an entry id that the searches do not know
    kExitFailure = 2,         // every other stop
};

// The book title that error messages name from now on (empty until a book is selected).
void SetErrorBookTitle(const std::string& title);

// Writes "<program>: (文献=<book title>) " and the formatted message to standard error, after
// everything written to standard output before it, and flushes it. The caller decides whether
// the program ends.
void ErrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the formatted trace text to standard output.
void TraceWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));

// With -v, writes the formatted text to standard output; otherwise nothing. The renderers trace
// every escape they meet, so the test of -v is made before the arguments are even evaluated.
#define TracePrintf(...)                \
    do {                                \
        if (gSettings.verboseSwitch) {  \
            TraceWrite(__VA_ARGS__);    \
        }                               \
    } while (false)

// `width` rule characters, the frame lines of the listings.
std::string RuleChars(int width);

// Thrown by ExitProgram and caught by the program entry, which ends the process with `status`;
// tests catch it to see a stop in-process.
struct ProgramExit {
    ExitStatus status;
};

// Every stop of the viewer: flushes both streams and ends the program with `status`.
[[noreturn]] void ExitProgram(ExitStatus status);
