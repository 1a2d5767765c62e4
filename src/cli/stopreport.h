// stopreport: what the program writes for a stop and a warning of a run: the error prefix
// "<program>: (文献=<book title>) ", the usage text, the notices on standard output. In a query
// stream each message names its line.
#pragma once

#include <string>

#include "engine/print.h"

// Where a stop arose: on the command line, or on a line of a query stream or of the prompt. A
// line gets a command-line error as its message line alone, in place of the usage text; a
// stream's line is named in every message ("FILE:N").
struct StopPlace {
    bool line = false;
    std::string name;  // "FILE:N" of a stream's line; empty on the command line and at the prompt
};
inline const StopPlace kOnCommandLine{};

// Writes what `stop` says. In a language other than Japanese a command-line error is its message
// line on the command line too, followed by where the usage is (--help).
void ReportStop(const Stop& stop, const std::string& programName, const StopPlace& place);

// Warnings on standard error with the error prefix, after everything written to standard output
// before them.
class ConsoleReporter : public Reporter {
public:
    explicit ConsoleReporter(std::string programName) : programName_(std::move(programName)) {}
    void SetPlace(StopPlace place) { place_ = std::move(place); }
    void Warn(const std::string& bookTitle, const std::string& message) override;
    void BookStopped(const Stop& stop) override { ReportStop(stop, programName_, place_); }
    // On standard error when it is a terminal: one line, written over at most ten times a
    // second, of the entries done, their rate and the time left; cleared when the work is done.
    void Progress(const std::string& bookTitle, size_t done, size_t total) override;

private:
    std::string programName_;
    StopPlace place_;  // the line under way of a query stream or the prompt
    double progressStart_ = 0;  // seconds of the monotonic clock when the work began
    double progressShown_ = 0;  // when its line was last written; 0 while none stands
};
