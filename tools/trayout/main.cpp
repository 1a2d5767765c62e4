// The trayout program.
#include "platform/console.h"
#include "trayout.h"

int main(int argc, char** argv) {
    ConsoleOpen();
    int status = RunTrayout(argc, argv);
    if (int error = ConsoleFinish()) {
        ConsolePrintf(kStderr, "trayout: 標準出力に書き込めません(%d)．\n", error);
        ConsoleFlush(kStderr);
        return 1;
    }
    return status;
}
