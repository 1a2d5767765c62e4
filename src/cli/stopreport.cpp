// stopreport: the messages of stops and warnings.
#include "cli/stopreport.h"

#include "cli/usage.h"
#include "platform/console.h"

namespace {

// The prefix of a message: the program's name, the stream's line, and the book.
void WritePrefix(const std::string& programName, const std::string& where, const std::string* bookTitle) {
    if (programName.empty()) {
        return;
    }
    ConsolePrintf(kStderr, "%s: ", programName.c_str());
    if (!where.empty()) {
        ConsolePrintf(kStderr, "%s: ", where.c_str());
    }
    if (bookTitle != nullptr) {
        ConsolePrintf(kStderr, "(文献=%s) ", bookTitle->c_str());
    }
}

void WriteMessage(const std::string& programName, const std::string& where, const std::string& bookTitle,
                  const std::string& message) {
    ConsoleFlush(kStdout);
    WritePrefix(programName, where, &bookTitle);
    ConsoleWrite(kStderr, message);
    ConsoleFlush(kStderr);
}

}  // namespace

void ReportStop(const Stop& stop, const std::string& programName, const std::string& where) {
    switch (stop.kind) {
    case Stop::Kind::kMessage: WriteMessage(programName, where, stop.bookTitle, stop.message); break;
    case Stop::Kind::kUsage:
        if (where.empty()) {
            WriteUsage(kStderr, programName, stop.message);
        } else {
            ConsoleFlush(kStdout);
            WritePrefix(programName, where, nullptr);
            ConsolePrintf(kStderr, "エラー: %s", stop.message.c_str());
            ConsoleFlush(kStderr);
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
    WriteMessage(programName_, where_, bookTitle, message);
}
