// spawn: what the benchmarks share: the clock, and starting the viewer as a process of its own.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace bench {

// Seconds on the monotonic clock.
inline double Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// Runs `program` with `arguments` in a C locale, standard input from /dev/null and standard output
// and error to the open files `out` and `err`, and waits for it; `usage` receives what it used.
// Returns its exit status, -1 when it did not exit normally.
inline int Spawn(const std::string& program, const std::vector<std::string>& arguments, int out, int err,
                 rusage& usage) {
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    char locale[] = "LC_ALL=C";
    char* envp[] = {locale, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp) != 0) {
        perror(program.c_str());
        exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status;
    wait4(pid, &status, 0, &usage);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bench
