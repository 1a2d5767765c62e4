// main: the program entry of the viewer and the run of one book.
#include <new>
#include <string>

#include "catalog.h"
#include "cmdline.h"
#include "dump.h"
#include "extern.h"
#include "gaiji.h"
#include "getdrv.h"
#include "hitlist.h"
#include "indexcpd.h"
#include "indexsearch.h"
#include "pageent.h"
#include "platform/console.h"
#include "print.h"
#include "results.h"

namespace {

// Releases what the book run holds and closes its book file.
void EndBookRun() {
    HitFree(gCurrentHits);
    HitFree(gPreviousHits);
    ReleaseCompound();
    ReleaseBlockEntries();
    CloseBook();
}

// Runs the KeyList on the book that `request` names. Returns 0 when results were written, 1
// when the run stopped before writing any.
int RunBook(const std::string& drivePath, std::string request, KeyList& keyList) {
    SelectBook(drivePath, request);
    LoadBlockEntries();
    LoadCompound();
    GaijiSetup();
    if (gSettings.copyrightSwitch) {
        ShowCopyright();
    }
    if (keyList.empty()) {
        ExitProgram(kExitNormal);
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

void Main(int argc, char** argv) {
    ConsoleOpen();
    GetDrv(gSettings.drivePath);
    KeyList parsed;
    ParseCmdLine(argc, argv, parsed);
    if (gSettings.catalogSwitch) {
        ListCatalog(gSettings.drivePath);
    }
    uint16_t books = CountBooks(gSettings.drivePath);
    if (gSettings.bookRequest != "a") {
        RunBook(gSettings.drivePath, gSettings.bookRequest, parsed);
        return;
    }
    for (int n = 1; n <= books; ++n) {
        if (Skipped(n)) {
            continue;
        }
        // Each book starts from the keywords as parsed: searches turn keys around in place.
        KeyList working = parsed;
        RunBook(gSettings.drivePath, std::to_string(n), working);
    }
}

// The status of the whole run. Memory that no module had a message for ends it here.
ExitStatus Run(int argc, char** argv) {
    try {
        Main(argc, argv);
        return kExitNormal;
    } catch (const ProgramExit& exit) {
        return exit.status;
    } catch (const std::bad_alloc&) {
        try {
            ErrPrintf("メモリーが足りません．\n");
        } catch (const std::bad_alloc&) {
            // not even the message could be had: the status alone tells
        }
        return kExitFailure;
    }
}

// A run whose output could not be written out is no normal run.
ExitStatus CheckOutput(ExitStatus status) {
    if (int error = ConsoleFinish()) {
        ErrPrintf("標準出力に書き込めません(%d)．\n", error);
        return kExitFailure;
    }
    return ConsoleWriteError(kStderr) != 0 ? kExitFailure : status;
}

}  // namespace

int main(int argc, char** argv) { return CheckOutput(Run(argc, argv)); }
