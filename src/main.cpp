// main: the program entry of the viewer and the run of one book.
#include <cstdio>
#include <string>

#include "catalog.h"
#include "cmdline.h"
#include "extern.h"
#include "getdrv.h"
#include "hitlist.h"
#include "pageent.h"
#include "platform/console.h"
#include "print.h"

namespace {

// Releases what the book run holds and closes its book file.
void EndBookRun() {
    HitFree(gCurrentHits);
    HitFree(gPreviousHits);
    ReleaseBlockEntries();
    CloseBook();
}

// Runs the KeyList on the book that `request` names. Returns 0 when results were written, 1
// when the run stopped before writing any.
int RunBook(const std::string& drivePath, std::string request, KeyList& keyList) {
    SelectBook(drivePath, request);
    LoadBlockEntries(gBook.file);
    if (keyList.empty()) {
        ExitProgram(0);
    }
    // Each keyword keeps only the hits that every keyword before it found too.
    for (KeyEntry& entry : keyList) {
        if (IndexSearch(entry) == 0 || gCurrentHits.hits.empty()) {
            EndBookRun();
            return 1;
        }
        gPreviousHits = std::move(gCurrentHits);
        HitFree(gCurrentHits);
    }
    PrintResults(gPreviousHits);
    EndBookRun();
    return 0;
}

bool Skipped(int bookNumber) {
    return gSettings.skipList.find("," + std::to_string(bookNumber) + ",") != std::string::npos;
}

int Main(int argc, char** argv) {
    ConsoleOpen();
    GetDrv(gSettings.drivePath);
    KeyList parsed;
    ParseCmdLine(argc, argv, parsed);
    uint16_t books = CountBooks(gSettings.drivePath);
    if (gSettings.bookRequest != "a") {
        RunBook(gSettings.drivePath, gSettings.bookRequest, parsed);
        return 0;
    }
    for (int n = 1; n <= books; ++n) {
        if (Skipped(n)) {
            continue;
        }
        // Each book starts from the keywords as parsed: searches turn keys around in place.
        KeyList working = parsed;
        RunBook(gSettings.drivePath, std::to_string(n), working);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int status;
    try {
        status = Main(argc, argv);
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    ConsoleFlushAll();
    return status;
}
