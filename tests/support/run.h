// run: runs a built program as a user would, in a directory of its own and with a clean
// environment, standard input from /dev/null, and gives back what it wrote and its exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qztest {

struct RunResult {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

struct RunOptions {
    // The environment, "NAME=value" each. LC_ALL=C unless a case is about the console.
    std::vector<std::string> environment = {"LC_ALL=C"};
    std::filesystem::path directory;  // working directory; empty: the current one
};

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
              const RunOptions& options = {});

// Runs the program with `argv0` as its first word (how a program can be started under another
// name, QZG for one).
RunResult RunProgramAs(const std::string& program, const std::string& argv0,
                const std::vector<std::string>& arguments, const RunOptions& options = {});

// A fresh directory below the system's temporary directory, removed with its contents at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace qztest
