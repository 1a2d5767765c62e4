// print: the trace, the stops and their texts.
#include "engine/print.h"

#include <cstdio>

#include "platform/console.h"

namespace {

// The two-byte rule character of the listings, a line-drawing character of the display.
constexpr char kRuleChar[] = "\x86\xA2";

// The stop leaves with `titled` false, so the first catcher that knows the book, such as
// RunChosenBook or WithBook, can fill in its title.
[[noreturn]] void Throw(Stop::Kind kind, ExitStatus status, std::string message) {
    Stop stop;
    stop.kind = kind;
    stop.status = status;
    stop.message = std::move(message);
    throw stop;
}

}  // namespace

// Does not test the trace switch itself; TracePrintf does that before calling.
void TraceWrite(const char* format, ...) {
    va_list args;
    va_start(args, format);
    ConsoleVprintf(kStdout, format, args);
    va_end(args);
}

std::string RuleChars(int width) {
    std::string rule;
    for (int i = 0; i < width; ++i) {
        // Each step adds two bytes, so a width of 4 gives a string of 8 bytes.
        rule += kRuleChar;
    }
    return rule;
}

// Formats twice, first only to measure. A va_list can be walked once, so the measuring pass takes
// a copy.
std::string FormattedV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error (negative) gives the same empty string as empty text.
    if (length <= 0) {
        return std::string();
    }
    // One byte more for the NUL that vsnprintf writes; pop_back drops it. Five characters take a
    // buffer of 6 and leave 5.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(text.data(), text.size(), format, args);
    text.pop_back();
    return text;
}

std::string Formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormattedV(format, args);
    va_end(args);
    return text;
}

void Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = FormattedV(format, args);
    // Must come before Throw, which never returns.
    va_end(args);
    Throw(Stop::Kind::kMessage, kExitFailure, std::move(message));
}

void FailWithStatus(ExitStatus status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = FormattedV(format, args);
    va_end(args);
    Throw(Stop::Kind::kMessage, status, std::move(message));
}

// The message is not a format, so percent signs in it stay as they are.
void FailUsage(const std::string& message) { Throw(Stop::Kind::kUsage, kExitFailure, message); }

void FailUsageFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = FormattedV(format, args);
    va_end(args);
    FailUsage(message);
}

// The status still reaches the catcher; RunShelfLookup passes on the highest of its books this
// way.
void FailQuietly(ExitStatus status) { Throw(Stop::Kind::kQuiet, status, std::string()); }
