// terminal: runs a program on a pseudo-terminal of its own, as a user at a terminal runs it: the
// terminal is its controlling terminal and its standard input, output and error, so that keys
// typed reach it as typed and Ctrl-C interrupts it.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace qztest {

class TerminalSession {
public:
    // Starts `program` with `arguments` and `environment` (NAME=value each) on a terminal of
    // `rows` lines, in the directory `directory`.
    TerminalSession(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment, const std::string& directory, int rows = 24);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Types `keys` ("\r" is Enter, "\x03" Ctrl-C, "\x04" Ctrl-D).
    void Type(std::string_view keys);

    // What the program writes from now until `text` has appeared (or the program has ended, or
    // kRunTimeoutSeconds have passed), `text` included.
    std::string ReadUntil(std::string_view text);

    // Whether the program has the terminal in a line editor's mode, reading each key as it is
    // typed, rather than in the terminal's own line editing.
    bool Editing() const;

    // Waits for the program's end; its exit status, -1 when it did not exit normally.
    int Wait();

private:
    int master_ = -1;
    pid_t pid_ = -1;
};

}  // namespace qztest
