// interrupt: a signal handler is the process's, and so is the note it leaves.
#include "platform/interrupt.h"

#include <csignal>

namespace {

volatile sig_atomic_t gInterrupted = 0;
struct sigaction gBefore;

void NoteInterrupt(int) { gInterrupted = 1; }

}  // namespace

void CatchInterrupt() {
    struct sigaction action = {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a read at the prompt returns
    sigaction(SIGINT, &action, &gBefore);
}

void RestoreInterrupt() { sigaction(SIGINT, &gBefore, nullptr); }

bool InterruptRequested() { return gInterrupted != 0; }

void ClearInterrupt() { gInterrupted = 0; }
