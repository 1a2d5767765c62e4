// run: runs a built program as a user would, in a directory of its own and with a clean
// environment, standard input from /dev/null (or a file) and no other file open than the three
// standard ones, and gives back what it wrote and its exit status.
// A program that has not ended after kRunTimeoutSeconds is killed, so that a hang fails its test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tempdir.h"

namespace qztest {

inline constexpr int kRunTimeoutSeconds = 10;

struct RunResult {
    int status = -1;        // exit status; -1 when the program did not exit normally
    bool timedOut = false;  // the program was killed after kRunTimeoutSeconds
    std::string out;        // standard output
    std::string err;        // standard error
};

struct RunOptions {
    // The environment, "NAME=value" each. LC_ALL=C unless a case is about the console.
    std::vector<std::string> environment = {"LC_ALL=C"};
    std::filesystem::path directory;  // working directory; empty: a fresh one of its own
    std::filesystem::path stdoutFile; // a file to write standard output to instead of collecting it
    std::filesystem::path stdinFile;  // a file to read standard input from instead of /dev/null
    bool terminalOutput = false;      // standard output is a terminal (a pseudo-terminal, raw)
};

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const RunOptions& options = {});

// Runs the program with `argv0` as its first word (how a program can be started under another
// name, QZG for one).
RunResult RunProgramAs(const std::string& program, const std::string& argv0,
                       const std::vector<std::string>& arguments, const RunOptions& options = {});

}  // namespace qztest
