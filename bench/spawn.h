// spawn: what the benchmarks share: the clock, and starting the viewer as a process of its own.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Seconds on the monotonic clock.
inline double Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// The whole environment a process is started with: "NAME=value" words.
using Environment = std::vector<std::string>;

// The C locale, which the viewer takes for a Shift-JIS console.
inline Environment CLocale() { return {"LC_ALL=C"}; }

// Starts `program` with `arguments` and `environment`, standard input from /dev/null and standard
// output and error to the open files `out` and `err`; returns its process id. Ends this program
// when it cannot be started.
inline pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
                   const Environment& environment, int out, int err) {
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    pid_t pid;
    if (int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()); error != 0) {
        errno = error;
        perror(program.c_str());
        exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the process `pid`; `usage` receives what it used. Returns its exit status, -1 when it
// did not exit normally.
inline int Wait(pid_t pid, rusage& usage) {
    int status;
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `program` with `arguments` in `environment`, standard output and error to `out` and `err`,
// to its end; see Start and Wait.
inline int Spawn(const std::string& program, const std::vector<std::string>& arguments,
                 const Environment& environment, int out, int err, rusage& usage) {
    return Wait(Start(program, arguments, environment, out, err), usage);
}

// The same in a C locale.
inline int Spawn(const std::string& program, const std::vector<std::string>& arguments, int out, int err,
                 rusage& usage) {
    return Spawn(program, arguments, CLocale(), out, err, usage);
}

// Runs `program` with its standard output to a pipe that this process reads to its end, handing
// each piece read to `take` (when given), and standard error to `err`. `bytes` receives the
// length of the output. Returns the exit status, as Wait.
inline int SpawnToPipe(const std::string& program, const std::vector<std::string>& arguments,
                       const Environment& environment, int err, rusage& usage, size_t& bytes,
                       const std::function<void(std::string_view)>& take = nullptr) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        perror("pipe");
        exit(1);
    }
    pid_t pid = Start(program, arguments, environment, ends[1], err);
    close(ends[1]);
    static char buffer[1 << 17];
    bytes = 0;
    for (;;) {
        ssize_t n = read(ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        bytes += static_cast<size_t>(n);
        if (take) {
            take(std::string_view(buffer, static_cast<size_t>(n)));
        }
    }
    close(ends[0]);
    return Wait(pid, usage);
}

// Runs `arguments` (the program first, looked for along PATH) to its end; false when it failed.
inline bool RunToEnd(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& word : arguments) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid;
    int status;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench
