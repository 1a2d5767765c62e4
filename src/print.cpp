// print: the error printer, the verbose trace and the program's one way out.
#include "print.h"

#include "catalog.h"
#include "extern.h"
#include "platform/console.h"

namespace {

// The two-byte rule character of the listings, a line-drawing character of the display.
constexpr char kRuleChar[] = "\x86\xA2";

}  // namespace

void ErrPrintf(const char* format, ...) {
    ConsoleFlush(kStdout);  // what was written before the message stays before it on a terminal
    if (!gSettings.programName.empty()) {
        ConsolePrintf(kStderr, "%s: (文献=%s) ", gSettings.programName.c_str(), gBook.title.c_str());
    }
    va_list args;
    va_start(args, format);
    ConsoleVprintf(kStderr, format, args);
    va_end(args);
    ConsoleFlush(kStderr);
}

void TracePrintf(const char* format, ...) {
    if (!gSettings.verboseSwitch) {
        return;
    }
    va_list args;
    va_start(args, format);
    ConsoleVprintf(kStdout, format, args);
    va_end(args);
    ConsoleFlush(kStdout);
}

std::string RuleChars(int width) {
    std::string rule;
    for (int i = 0; i < width; ++i) {
        rule += kRuleChar;
    }
    return rule;
}

void ExitProgram(int status) {
    ConsoleFlushAll();
    throw ProgramExit{status};
}
