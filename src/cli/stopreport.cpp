// stopreport: the messages of stops and warnings.
#include "cli/stopreport.h"

#include "cli/programinfo.h"
#include "cli/usage.h"
#include "platform/console.h"
#include "platform/language.h"

namespace {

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
