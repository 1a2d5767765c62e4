// print: the viewer's two printers and its one way out.
#pragma once

#include <cstdarg>
#include <string>

// Writes "<program>: (文献=<book title>) " and the formatted message to standard error, then
// flushes it. The caller decides whether the program ends.
void ErrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// With -v, writes the formatted text to standard output and flushes it; otherwise nothing.
void TracePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// `width` rule characters, the frame lines of the listings.
std::string RuleChars(int width);

// Thrown by ExitProgram and caught by the program entry, which ends the process with `status`;
// tests catch it to see a stop in-process.
struct ProgramExit {
    int status;
};

// Every stop of the viewer: flushes both streams and ends the program with `status`.
[[noreturn]] void ExitProgram(int status);
