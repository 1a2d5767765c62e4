// pglook: shows any regular file page by page, in hexadecimal beside a text column, so that a
// block number seen in the viewer's trace can be looked at directly in a disc's files. A page is
// 2048 bytes, the block size of the books, and pages are numbered from 1, as blocks are.
//
//   pglook [-options] file-name [start-page] [page-count]
//
// The file name may also be IMAGE:PATH, the file PATH of an ISO 9660 disc image, found as the
// viewer finds the files of a disc.
//
// Only the second character of an option counts, and the last mode given wins: -j reads the
// text column as JIS double-byte text (the books' own code, the default), -s as Shift-JIS; -d
// (EUC) and -e (EBCDIC) read it as single bytes, as the DOS program did. Other options are
// passed over. The numbers are decimal, read as 16-bit signed numbers; both default to 1.
//
// --help writes the usage and --version the version line, both to standard output. The usage and
// the messages are in the language of the locale (platform/language).
//
// Exit status: 0 pages dumped (or --help, --version); 1 no file name, or a QZCONSOLE value that
// names no console encoding (the usage is shown, or in a language other than Japanese where it
// is); 2 the file cannot be opened (or standard output cannot be written); 3 a start page or
// page count below 1.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "cli/programinfo.h"
#include "format/readnum.h"
#include "platform/console.h"
#include "platform/discfile.h"
#include "platform/isoimage.h"
#include "platform/language.h"
#include "text/pagedump.h"

namespace {

enum PglookStatus { kDone = 0, kNoFileName = 1, kCannotOpen = 2, kBadNumber = 3 };

// How the text column reads the bytes.
enum class Mode { kJis, kShiftJis, kEuc, kEbcdic };

constexpr const char* kUsageLines[] = {
    N_("使い方: PGLOOK [-オプション] <ファイル名> [開始ページ] [ダンプページ数]"),
    N_("        -d | DEC漢字(EUC)としてコードを解釈する．"),
    N_("        -e | EBCDICとしてコードを解釈する．"),
    N_("        -j | JIS漢字としてコードを解釈する．"),
    N_("        -s | シフトJIS漢字としてコードを解釈する．"),
};

struct Request {
    Mode mode = Mode::kJis;
    const char* fileName = nullptr;
    int32_t startPage = 1;
    int32_t pageCount = 1;
};

PageText TextRule(Mode mode) {
    switch (mode) {
    case Mode::kJis: return PageText::kJisPairs;
    case Mode::kShiftJis: return PageText::kShiftJisPairs;
    case Mode::kEuc:
    case Mode::kEbcdic: return PageText::kSingleBytes;
    }
    return PageText::kSingleBytes;
}

void SetMode(char letter, Mode& mode) {
    switch (letter) {
    case 'd': mode = Mode::kEuc; break;
    case 'e': mode = Mode::kEbcdic; break;
    case 'j': mode = Mode::kJis; break;
    case 's': mode = Mode::kShiftJis; break;
    default: break;
    }
}

void WriteUsage(ConsoleStream stream) {
    ConsoleWrite(stream, BannerLine("PGLOOK.EXE Ver.1.01"));
    for (const char* line : kUsageLines) {
        ConsolePrintf(stream, "%s\n", Tr(line));
    }
}

// Reads a page number or count into `number`; false, after `complaint` (translated here), when it
// is below 1.
bool ReadAtLeastOne(const char* argument, const char* complaint, int32_t& number) {
    number = DecimalToShort(argument);
    if (number < 1) {
        ConsoleWrite(kStderr, Tr(complaint));
        return false;
    }
    return true;
}

// Reads the command line into `request`; the exit status when it ends the program, else -1.
int ReadCommandLine(int argc, char** argv, Request& request) {
    if (const char* choice = ConsoleUnknownChoice()) {
        ConsolePrintf(kStderr, Tr(kUnknownConsoleChoice), ConsoleEcho(choice).c_str());
        if (LanguageIsJapanese()) {
            WriteUsage(kStderr);
        } else {
            ConsolePrintf(kStderr, Tr(kHelpPointer), "pglook");
        }
        return kNoFileName;
    }
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (strcmp(argument, "--help") == 0) {
            WriteUsage(kStdout);
            return kDone;
        }
        if (strcmp(argument, "--version") == 0) {
            ConsoleWrite(kStdout, VersionLine("pglook", "1.01"));
            return kDone;
        }
        if (argument[0] == '-') {
            SetMode(argument[1], request.mode);
            continue;
        }
        switch (positional++) {
        case 0: request.fileName = argument; break;
        case 1:
            if (!ReadAtLeastOne(argument, N_("開始ページは１以上の値を入力してください．\n"), request.startPage)) {
                return kBadNumber;
            }
            break;
        case 2:
            if (!ReadAtLeastOne(argument, N_("ダンプページ数は１以上の値を入力してください．\n"), request.pageCount)) {
                return kBadNumber;
            }
            break;
        default: break;
        }
    }
    if (request.fileName == nullptr) {
        WriteUsage(kStderr);
        return kNoFileName;
    }
    return -1;
}

// The file to dump: a file of the file system, or IMAGE:PATH, the file PATH of a disc image. An
// image that cannot be read for want of the library that reads images is said so on standard
// error, before the line that every file that cannot be opened gets.
std::unique_ptr<DiscFile> OpenDumped(const std::string& name) {
    if (std::unique_ptr<DiscFile> file = DiscFile::Open(name)) {
        return file;
    }
    for (size_t colon = name.find(':'); colon != std::string::npos; colon = name.find(':', colon + 1)) {
        if (std::string image = name.substr(0, colon); IsDiscImage(image)) {
            DiscFault fault;
            std::unique_ptr<DiscFile> file = DiscDrive(image).Open(name.substr(colon + 1), fault);
            if (fault == DiscFault::kNoImageLibrary) {
                std::string error;
                IsoLibrary::Shared(error);
                ConsoleWrite(kStderr, "pglook: ");
                ConsolePrintf(kStderr, Tr("ディスクイメージ%sを読むライブラリ%sを読み込めません(%s)．\n"),
                              ConsoleEcho(image).c_str(), IsoLibrary::kFileName, ConsoleEcho(error).c_str());
            }
            return file;
        }
    }
    return nullptr;
}

int Run(int argc, char** argv) {
    Request request;
    if (int status = ReadCommandLine(argc, argv, request); status >= 0) {
        return status;
    }
    std::unique_ptr<DiscFile> file = OpenDumped(request.fileName);
    if (file == nullptr) {
        const char* program = argc > 0 ? argv[0] : "pglook";
        ConsolePrintf(kStdout, "%s: Can not open %s file.\n", ConsoleEcho(program).c_str(),
                      ConsoleEcho(request.fileName).c_str());
        return kCannotOpen;
    }
    int32_t end = request.startPage + request.pageCount;
    for (int32_t page = request.startPage; page < end; ++page) {
        if (!DumpPage(*file, static_cast<uint32_t>(page), TextRule(request.mode))) {
            break;
        }
    }
    return kDone;
}

}  // namespace

int main(int argc, char** argv) {
    ConsoleOpen();
    LanguageOpen();
    int status = Run(argc, argv);
    if (int error = ConsoleFinish()) {
        ConsoleWrite(kStderr, "pglook: ");
        ConsolePrintf(kStderr, Tr(kOutputLost), error);
        ConsoleFlush(kStderr);
        return kCannotOpen;
    }
    return status;
}
