// trayout: the command line and the ejecting.
//
//   trayout [-options] [device-name ...]
//
// Options must match exactly: -v (verbose), -a (every drive, the default), -? (usage, status 1
// at once), --help and --version (the usage, or the version line, on standard output, status 0
// at once). Any other argument names a device and switches "every drive" off; as the switch is
// set and cleared in argument order, a later -a turns it on again and the names are then not
// used. With -v each device gets a line "Eject NAME ... done", ". failure" before "done" when it
// would not eject, and the line stays open when the device does not open. A device that refuses
// the command (busy, or access denied) is asked again at once, eleven times in all. The usage and
// the messages are in the language that the program entry chose (platform/language); the lines
// of -v are the DOS program's output and stay as they are.
#include "trayout.h"

#include <string>
#include <string_view>
#include <vector>

#include "cli/programinfo.h"
#include "platform/cdrom.h"
#include "platform/console.h"
#include "platform/eject.h"
#include "platform/language.h"

namespace {

constexpr int kEjectRequests = 11;

constexpr const char* kUsageLines[] = {
    N_("使い方: TRAYOUT [-オプション] [デバイス名] [デバイス名 ... ] "),
    N_("        -a | 全てのCD-ROMを排出する[デフォルト]"),
    N_("        -v | バーボーズモード"),
    N_("        -? | このメッセージを出力する"),
};

bool gVerbose = false;  // -v: say what is done

void Say(const char* text) {
    if (gVerbose) {
        ConsoleWrite(kStdout, text);
    }
}

void WriteUsage(ConsoleStream stream) {
    ConsoleWrite(stream, BannerLine("TRAYOUT.EXE Ver.1.01"));
    for (const char* line : kUsageLines) {
        ConsolePrintf(stream, "%s\n", Tr(line));
    }
}

void Eject(const std::string& name) {
    if (gVerbose) {
        ConsolePrintf(kStdout, "Eject %s .", name.c_str());
    }
    int device = OpenCdromDevice(name);
    if (device < 0) {
        return;
    }
    Say(".");
    EjectReply reply = SendEject(device);
    for (int request = 1; reply == EjectReply::kRefused && request < kEjectRequests; ++request) {
        reply = SendEject(device);
    }
    if (reply != EjectReply::kEjected) {
        Say(". failure\n");
    }
    CloseCdromDevice(device);
    Say(". done\n");
}

}  // namespace

int RunTrayout(int argc, char** argv) {
    if (const char* choice = ConsoleUnknownChoice()) {
        ConsolePrintf(kStderr, Tr(kUnknownConsoleChoice), ConsoleEcho(choice).c_str());
        if (LanguageIsJapanese()) {
            WriteUsage(kStderr);
        } else {
            ConsolePrintf(kStderr, Tr(kHelpPointer), "trayout");
        }
        return 1;
    }
    gVerbose = false;
    bool all = true;
    std::vector<std::string> named;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "-v") {
            gVerbose = true;
        } else if (argument == "-a") {
            all = true;
        } else if (argument == "-?") {
            WriteUsage(kStderr);
            return 1;
        } else if (argument == "--help") {
            WriteUsage(kStdout);
            return 0;
        } else if (argument == "--version") {
            ConsoleWrite(kStdout, VersionLine("trayout", "1.01"));
            return 0;
        } else {
            named.emplace_back(argument);
            all = false;
        }
    }
    for (const std::string& name : all ? CdromDeviceNames() : named) {
        Eject(name);
    }
    return 0;
}
