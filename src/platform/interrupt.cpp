// interrupt: a signal handler is the process's, and so is the note it leaves.
#include "platform/interrupt.h"

#include <csignal>

namespace {

volatile sig_atomic_t gInterrupted = 0;
struct sigaction gBefore;
int gCatching = 0;  // CatchInterrupt calls not yet put back: only the outermost pair sets the handler

void NoteInterrupt(int) { gInterrupted = 1; }

}  // namespace

void CatchInterrupt() {
    if (gCatching++ > 0) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a read at the prompt returns
    sigaction(SIGINT, &action, &gBefore);
}

void RestoreInterrupt() {
    if (--gCatching == 0) {
        sigaction(SIGINT, &gBefore, nullptr);
    }
}

bool InterruptRequested() { return gInterrupted != 0; }

void ClearInterrupt() { gInterrupted = 0; }
