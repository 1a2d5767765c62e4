// run: starts a program with posix_spawn and collects its two output streams.
#include "run.h"

#include <fcntl.h>
#include <stdlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace qztest {

namespace {

void Pipe(int fds[2]) {
    // Close-on-exec keeps both ends out of the started program; the copies that dup2 makes at 1
    // and 2 do not carry the flag and stay open.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

double Seconds() {
    timespec now;
    // The monotonic clock is not moved when the system time is set, so a deadline stays true.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Reads the streams until the program has closed them; false when the time ran out first.
bool Collect(std::vector<std::pair<int, std::string*>> streams) {
    // One deadline serves both streams and the whole run; output arriving does not extend it.
    double deadline = Seconds() + kRunTimeoutSeconds;
    std::vector<pollfd> polls;
    for (const auto& [fd, sink] : streams) {
        polls.push_back({fd, POLLIN, 0});
    }
    size_t open = polls.size();
    while (open > 0) {
        int left = static_cast<int>((deadline - Seconds()) * 1000);
        if (left <= 0) {
            return false;
        }
        if (poll(polls.data(), polls.size(), left) < 0) {
            // An interrupted poll is tried again, with the time left worked out anew.
            continue;
        }
        for (size_t i = 0; i < polls.size(); ++i) {
            // poll ignores negative descriptors, which is how a finished stream is left out. Any
            // event leads to a read, a hang-up without data too.
            if (polls[i].fd < 0 || polls[i].revents == 0) {
                continue;
            }
            char buffer[65536];
            ssize_t n = read(polls[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                streams[i].second->append(buffer, n);
                continue;
            }
            // Both 0 and an error count as the end: on Linux a pseudo-terminal's master reports
            // EIO, not 0, once its other end is closed. The descriptor itself is closed by
            // RunProgramAs.
            polls[i].fd = -1;
            --open;
        }
    }
    return true;
}

// A pseudo-terminal in raw mode, so that what the program writes arrives as written: the
// program's end is `slave`, what it wrote is read from `master`.
void OpenTerminal(int& master, int& slave) {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test runner.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw;
    if (slave < 0 || tcgetattr(slave, &raw) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    // Raw mode turns off output processing, which would otherwise send "\n" as "\r\n".
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
}

// Ties the spawn actions to a scope, so they are also released when RunProgramAs throws.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

RunResult RunProgramAs(const std::string& program, const std::string& argv0,
                       const std::vector<std::string>& arguments, const RunOptions& options) {
    // Declared at function level so that a directory made here lasts until the program has been
    // waited for.
    std::unique_ptr<TempDir> ownDirectory;
    std::filesystem::path directory = options.directory;
    if (directory.empty()) {
        ownDirectory = std::make_unique<TempDir>();
        directory = ownDirectory->path();
    }
    int out[2], err[2];
    if (options.terminalOutput) {
        OpenTerminal(out[0], out[1]);
    } else {
        Pipe(out);
    }
    Pipe(err);
    FileActions files;
    std::filesystem::path input = options.stdinFile.empty() ? std::filesystem::path("/dev/null") : options.stdinFile;
    // The actions are carried out in the order added. The files are opened before the change of
    // directory, so relative names count from the runner's directory, and the descriptors from 3
    // up are closed last, because dup2 still needs the pipe ends.
    posix_spawn_file_actions_addopen(&files.actions, 0, input.c_str(), O_RDONLY, 0);
    if (options.stdoutFile.empty()) {
        posix_spawn_file_actions_adddup2(&files.actions, out[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&files.actions, 1, options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    posix_spawn_file_actions_adddup2(&files.actions, err[1], 2);
    posix_spawn_file_actions_addchdir_np(&files.actions, directory.c_str());
    // Nothing that the test runner left open reaches the program: it has what a user's shell gives.
    posix_spawn_file_actions_addclosefrom_np(&files.actions, 3);
    std::vector<std::string> words = {argv0};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Pointers are taken after the list is complete, since a growing vector would move its strings
    // and leave them dangling. The copies exist because argv wants writable characters.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = options.environment;
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid;
    int spawned = posix_spawn(&pid, program.c_str(), &files.actions, nullptr, argv.data(), envp.data());
    // The runner's own write ends must go before Collect: while one is open, reading never reaches
    // the end and each run would last until the timeout. With a stdoutFile no writer is left at
    // all, and that stream ends at once, empty.
    close(out[1]);
    close(err[1]);
    RunResult result;
    if (spawned == 0) {
        result.timedOut = !Collect({{out[0], &result.out}, {err[0], &result.err}});
    }
    close(out[0]);
    close(err[0]);
    // Thrown after the read ends are closed, so a failed start leaves none of these descriptors
    // open.
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    if (result.timedOut) {
        // Must come before waitpid, which would otherwise wait for the hanging program.
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal, the SIGKILL above included, gives -1; timedOut tells a timeout
    // from a crash.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const RunOptions& options) {
    return RunProgramAs(program, program, arguments, options);
}

}  // namespace qztest
