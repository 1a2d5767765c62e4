// print: the error printer, the verbose trace and the program's one way out.
//
// The trace is buffered with the results; an error message flushes standard output first, so
// that on a terminal it stands after everything written before it.
#include "print.h"

#include "extern.h"
#include "platform/console.h"

namespace {

// The two-byte rule character of the listings, a line-drawing character of the display.
constexpr char kRuleChar[] = "\x86\xA2";

std::string gErrorBookTitle;  // the book title in the prefix of error messages

}  // namespace

void SetErrorBookTitle(const std::string& title) { gErrorBookTitle = title; }

void ErrPrintf(const char* format, ...) {
    ConsoleFlush(kStdout);
    if (!gSettings.programName.empty()) {
        ConsolePrintf(kStderr, "%s: (文献=%s) ", gSettings.programName.c_str(), gErrorBookTitle.c_str());
    }
    va_list args;
    va_start(args, format);
    ConsoleVprintf(kStderr, format, args);
    va_end(args);
    ConsoleFlush(kStderr);
}

void TraceWrite(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ConsoleVprintf(kStdout, format, args);
    va_end(args);
}

std::string RuleChars(int width) {
    std::string rule;
    for (int i = 0; i < width; ++i) {
        rule += kRuleChar;
    }
    return rule;
}

void ExitProgram(ExitStatus status) {
    ConsoleFlushAll();
    throw ProgramExit{status};
}
