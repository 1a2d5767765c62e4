// stopreport: the messages of stops and warnings.
#include "cli/stopreport.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "cli/programinfo.h"
#include "cli/usage.h"
#include "platform/console.h"
#include "platform/language.h"

namespace {

constexpr double kProgressInterval = 0.1;  // seconds between two writes of the progress line

double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The prefix of a message: the program's name, the stream's line, and the book. The Japanese
// texts frame the book's title as the DOS program did, also before a book was chosen ("(文献=) ");
// the other languages name a book only when there is one.
void WritePrefix(const std::string& programName, const std::string& where, const std::string* bookTitle) {
    if (programName.empty()) {
        return;
    }
    ConsolePrintf(kStderr, "%s: ", programName.c_str());
    if (!where.empty()) {
        ConsolePrintf(kStderr, "%s: ", where.c_str());
    }
    if (bookTitle != nullptr && (LanguageIsJapanese() || !bookTitle->empty())) {
        ConsolePrintf(kStderr, Tr("(文献=%s) "), bookTitle->c_str());
    }
}

void WriteMessage(const std::string& programName, const std::string& where, const std::string& bookTitle,
                  const std::string& message) {
    ConsoleFlush(kStdout);
    WritePrefix(programName, where, &bookTitle);
    ConsoleWrite(kStderr, message);
    ConsoleFlush(kStderr);
}

// A command-line error on a line of its own, as a query stream's line gets it, and as every
// language but Japanese gets it on the command line, followed there by where the usage is.
void WriteErrorLine(const std::string& programName, const StopPlace& place, const std::string& message) {
    ConsoleFlush(kStdout);
    WritePrefix(programName, place.name, nullptr);
    ConsolePrintf(kStderr, LanguageIsJapanese() ? "エラー: %s" : "%s", message.c_str());
    if (!place.line) {
        ConsolePrintf(kStderr, Tr(kHelpPointer), programName.c_str());
    }
    ConsoleFlush(kStderr);
}

}  // namespace

void ReportStop(const Stop& stop, const std::string& programName, const StopPlace& place) {
    switch (stop.kind) {
    case Stop::Kind::kMessage: WriteMessage(programName, place.name, stop.bookTitle, stop.message); break;
    case Stop::Kind::kUsage:
        // In Japanese the error stands inside the DOS program's usage text, on its third line.
        if (!place.line && (LanguageIsJapanese() || stop.message.empty())) {
            WriteUsage(kStderr, programName, stop.message);
        } else {
            WriteErrorLine(programName, place, stop.message);
        }
        break;
    case Stop::Kind::kHelp:
        WriteUsage(kStdout, programName, "");
        WriteLongOptions(kStdout);
        break;
    case Stop::Kind::kVersion: WriteVersion(programName); break;
    case Stop::Kind::kMemoryNotice: ConsoleWrite(kStdout, "Not enough memory.\n"); break;
    case Stop::Kind::kQuiet: break;
    }
    ConsoleFlushAll();
}

void ConsoleReporter::Warn(const std::string& bookTitle, const std::string& message) {
    WriteMessage(programName_, place_.name, bookTitle, message);
}

void ConsoleReporter::Progress(const std::string& bookTitle, size_t done, size_t total) {
    if (!isatty(STDERR_FILENO)) {
        return;
    }
    double now = MonotonicSeconds();
    if (done == 0) {
        progressStart_ = now;
    }
    if (done >= total) {
        if (progressShown_ > 0) {
            ConsoleWrite(kStderr, "\r\x1b[K");
            ConsoleFlush(kStderr);
        }
        progressShown_ = 0;
        return;
    }
    if (done == 0 || now - progressShown_ < kProgressInterval) {
        return;
    }
    double rate = static_cast<double>(done) / std::max(now - progressStart_, 1e-6);
    auto left = static_cast<long>(static_cast<double>(total - done) / rate);
    ConsoleFlush(kStdout);
    ConsolePrintf(kStderr, "\r");
    ConsolePrintf(kStderr, Tr("全文索引(%s): %zu/%zu件 %.0f件/秒 残り%ld:%02ld"), bookTitle.c_str(), done, total, rate,
                  left / 60, left % 60);
    ConsoleWrite(kStderr, "\x1b[K");
    ConsoleFlush(kStderr);
    progressShown_ = now;
}
