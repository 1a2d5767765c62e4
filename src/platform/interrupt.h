// interrupt: the interrupt (Ctrl-C) of a prompt, or of the building of a full-text index, which
// abandons what is under way instead of ending the program. The handler only notes it: a read it breaks into returns, and the console stops
// writing an answer at its next full buffer (ConsoleInterrupted).
#pragma once

// Catches SIGINT from now on, without restarting the calls it breaks into; put back with
// RestoreInterrupt; the calls nest, the outermost pair setting and putting back the handler.
// Outside them SIGINT ends the program as it always did.
void CatchInterrupt();
void RestoreInterrupt();

// Whether an interrupt came since the last ClearInterrupt.
bool InterruptRequested();
void ClearInterrupt();
