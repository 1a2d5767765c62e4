// stopreport: what the program writes for a stop and a warning of a run: the error prefix
// "<program>: (文献=<book title>) ", the usage text, the notices on standard output. In a query
// stream each message names its line.
#pragma once

#include <string>

#include "engine/print.h"

// Writes what `stop` says. `where` is empty for a run of the command line, else "FILE:N" of the
// query stream's line, which then gets the message line alone in place of the usage text. In a
// language other than Japanese a command-line error is its message line on the command line too,
// followed by where the usage is (--help).
void ReportStop(const Stop& stop, const std::string& programName, const std::string& where);

// Warnings on standard error with the error prefix, after everything written to standard output
// before them.
class ConsoleReporter : public Reporter {
public:
    explicit ConsoleReporter(std::string programName) : programName_(std::move(programName)) {}
    void SetWhere(std::string where) { where_ = std::move(where); }
    void Warn(const std::string& bookTitle, const std::string& message) override;
    void BookStopped(const Stop& stop) override { ReportStop(stop, programName_, where_); }

private:
    std::string programName_;
    std::string where_;  // the line of the query stream, as "FILE:N"; empty outside a stream
};
