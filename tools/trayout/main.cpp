// The trayout program.
#include "cli/programinfo.h"
#include "platform/console.h"
#include "platform/language.h"
#include "trayout.h"

int main(int argc, char** argv) {
    ConsoleOpen();
    LanguageOpen();
    int status = RunTrayout(argc, argv);
    // Lost output overrides the result of the run: even a status of 0 becomes 1, after a message
    // on standard error.
    if (int error = ConsoleFinish()) {
        ConsoleWrite(kStderr, "trayout: ");
        ConsolePrintf(kStderr, Tr(kOutputLost), error);
        ConsoleFlush(kStderr);
        return 1;
    }
    return status;
}
