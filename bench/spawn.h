// spawn: what the benchmarks share: the clock, starting the viewer as a process of its own, the
// middle of runs made in turns, and the peak memory and the system calls of a run.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <exception>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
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

// The C strings of `words` followed by a null pointer, as exec takes them.
inline std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The words of a command line: the program, then its arguments.
inline std::vector<std::string> CommandWords(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

// Starts `program` with `arguments` and `environment`, standard input from /dev/null and standard
// output and error to the open files `out` and `err`; returns its process id. Ends this program
// when it cannot be started.
inline pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
                   const Environment& environment, int out, int err) {
    std::vector<std::string> words = CommandWords(program, arguments);
    std::vector<char*> argv = Pointers(words);
    std::vector<std::string> variables = environment;
    std::vector<char*> envp = Pointers(variables);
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
    std::vector<char*> argv = Pointers(arguments);
    pid_t pid;
    int status;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The whole of the file `path`; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// What a run wrote and how it ended.
struct Outcome {
    int status = 0;
    std::string out, err;
};

// Runs `program` to its end, its standard output read from a pipe and its standard error kept in
// a file in memory.
inline Outcome Outputs(const std::string& program, const std::vector<std::string>& arguments,
                       const Environment& environment) {
    Outcome outcome;
    int err = memfd_create("stderr", MFD_CLOEXEC);
    if (err < 0) {
        perror("memfd_create");
        exit(1);
    }
    rusage usage;
    size_t bytes;
    outcome.status = SpawnToPipe(program, arguments, environment, err, usage, bytes,
                                 [&outcome](std::string_view piece) { outcome.out += piece; });
    char buffer[4096];
    for (off_t at = 0;;) {
        ssize_t n = pread(err, buffer, sizeof buffer, at);
        if (n <= 0) {
            break;
        }
        outcome.err.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    close(err);
    return outcome;
}

// What one run used: its wall time and the peak resident memory that rusage gives for its
// process (which starts from this process's own; see MemoryAtExit).
struct Sample {
    double seconds = 0;
    long peakKilobytes = 0;
};

using Runner = std::function<Sample()>;

// Ends this program, naming the run of `program` that ended with `status`.
[[noreturn]] inline void RunFailed(const std::string& program, const std::vector<std::string>& arguments, int status) {
    fprintf(stderr, "%s: %s", program_invocation_short_name, program.c_str());
    for (const std::string& word : arguments) {
        fprintf(stderr, " %s", word.c_str());
    }
    fprintf(stderr, " ended with status %d\n", status);
    exit(1);
}

// A run with standard output and error to the open file `devNull`; it must end with status
// `expected`.
inline Runner ToDevNull(std::string program, std::vector<std::string> arguments, Environment environment, int devNull,
                        int expected = 0) {
    return [program, arguments, environment, devNull, expected] {
        double start = Now();
        rusage usage;
        int status = Spawn(program, arguments, environment, devNull, devNull, usage);
        Sample sample{Now() - start, usage.ru_maxrss};
        if (status != expected) {
            RunFailed(program, arguments, status);
        }
        return sample;
    };
}

// What a process holds in memory, in KiB: its peak resident memory (VmHWM), the anonymous part
// of what it holds now (RssAnon: its own memory, without the pages of the files it maps, which
// are the page cache's and shared), and the pages of those files that it holds now (RssFile).
struct ProcessMemory {
    long peak = 0;
    long anonymous = 0;
    long file = 0;
};

// The memory of the process `pid` (which may be "self"); zeros when it cannot be read.
inline ProcessMemory MemoryOf(const std::string& pid) {
    ProcessMemory memory;
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            memory.peak = std::stol(line.substr(6));
        } else if (line.rfind("RssAnon:", 0) == 0) {
            memory.anonymous = std::stol(line.substr(8));
        } else if (line.rfind("RssFile:", 0) == 0) {
            memory.file = std::stol(line.substr(8));
        }
    }
    return memory;
}

// The memory of one run of `program` as it exits, standard output and error to `devNull`: read
// while the process is held there (it is traced to that end). The rusage of a process that this
// one starts cannot tell its peak: that starts from this process's own, which may be the larger.
// The run must end with status 0.
inline ProcessMemory MemoryAtExit(const std::string& program, const std::vector<std::string>& arguments,
                                  const Environment& environment, int devNull) {
    std::vector<std::string> words = CommandWords(program, arguments);
    std::vector<char*> argv = Pointers(words);
    std::vector<std::string> variables = environment;
    std::vector<char*> envp = Pointers(variables);
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        exit(1);
    }
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        dup2(in, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The first stop is after the exec; then each stop is a signal to pass on, or the exit.
    ProcessMemory memory;
    int status;
    bool held = waitpid(pid, &status, 0) == pid && WIFSTOPPED(status);
    if (held) {
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    }
    for (int signal = 0; held;) {
        ptrace(PTRACE_CONT, pid, nullptr, signal);
        held = waitpid(pid, &status, 0) == pid && WIFSTOPPED(status);
        bool exiting = held && status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8));
        if (exiting) {
            memory = MemoryOf(std::to_string(pid));
        }
        signal = held && !exiting ? WSTOPSIG(status) : 0;
    }
    int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (exitStatus != 0) {
        RunFailed(program, arguments, exitStatus);
    }
    return memory;
}

// The middle run of each runner (seconds and peak memory taken apart), over `rounds` rounds in
// which each runs once in turn, after one round that is not counted: so the machine's changing
// speed touches them alike, and the files are in the page cache.
inline std::vector<Sample> Middles(const std::vector<Runner>& runners, int rounds) {
    for (const Runner& run : runners) {
        run();
    }
    std::vector<std::vector<double>> seconds(runners.size());
    std::vector<std::vector<long>> peaks(runners.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < runners.size(); ++i) {
            Sample sample = runners[i]();
            seconds[i].push_back(sample.seconds);
            peaks[i].push_back(sample.peakKilobytes);
        }
    }
    std::vector<Sample> middles;
    for (size_t i = 0; i < runners.size(); ++i) {
        std::sort(seconds[i].begin(), seconds[i].end());
        std::sort(peaks[i].begin(), peaks[i].end());
        middles.push_back({seconds[i][rounds / 2], peaks[i][rounds / 2]});
    }
    return middles;
}

// The system calls of one run: the total and the count of each call, the most frequent first.
struct Calls {
    long total = 0;
    std::vector<std::pair<long, std::string>> byName;

    // "name count, ..." of the `count` most frequent calls.
    std::string Most(size_t count) const {
        std::string text;
        for (size_t i = 0; i < byName.size() && i < count; ++i) {
            text += (i > 0 ? ", " : "") + byName[i].second + " " + std::to_string(byName[i].first);
        }
        return text;
    }

    // The count of the call `name`, 0 when the run made none.
    long Of(std::string_view name) const {
        auto found = std::find_if(byName.begin(), byName.end(), [name](const auto& call) { return call.second == name; });
        return found == byName.end() ? 0 : found->first;
    }
};

// The strace program, or an empty name when there is none.
inline std::string FindStrace() {
    for (const char* path : {"/usr/bin/strace", "/bin/strace"}) {
        if (access(path, X_OK) == 0) {
            return path;
        }
    }
    return "";
}

// Counts the system calls of one run of `program` by `strace` -f -c, its summary written to
// `log`, standard output and error to `devNull`; the count includes the execve that starts the
// program. A traced process is several times slower, so this is done apart from the timed runs.
// The run must end with status `expected`.
inline Calls CountCalls(const std::string& strace, const std::filesystem::path& log, const std::string& program,
                        const std::vector<std::string>& arguments, const Environment& environment, int devNull,
                        int expected = 0) {
    std::vector<std::string> words = {"-f", "-c", "-o", log.string(), "--", program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    rusage usage;
    int status = Spawn(strace, words, environment, devNull, devNull, usage);
    if (status != expected) {
        RunFailed(strace, words, status);
    }
    // Lines: "% time seconds usecs/call calls [errors] syscall", the last one "... total".
    Calls calls;
    std::istringstream lines(ReadFile(log));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> fieldWords;
        for (std::string word; fields >> word;) {
            fieldWords.push_back(word);
        }
        if (fieldWords.size() < 5 || fieldWords[0].find_first_not_of("0123456789.") != std::string::npos) {
            continue;
        }
        long count = std::stol(fieldWords[3]);
        if (fieldWords.back() == "total") {
            calls.total = count;
        } else {
            calls.byName.push_back({count, fieldWords.back()});
        }
    }
    std::sort(calls.byName.rbegin(), calls.byName.rend());
    return calls;
}

// The heading of a benchmark's run: its program's name, the date and time, and the machine (the
// system, its release and architecture, the processors online), ending the line of the machine
// with "; " for what the benchmark adds.
inline std::string RunHeading() {
    utsname names;
    uname(&names);
    time_t now = time(nullptr);
    char date[32];
    strftime(date, sizeof date, "%Y-%m-%d %H:%M", localtime(&now));
    char heading[512];
    snprintf(heading, sizeof heading, "\n## %s, %s\n\n%s %s %s, %ld processors online; ", program_invocation_short_name,
             date, names.sysname, names.release, names.machine, sysconf(_SC_NPROCESSORS_ONLN));
    return heading;
}

// Starts this benchmark again as its own program with "--measure" before its arguments, in a
// fresh process image that does not hold the memory of the preparation; returns 1 when it
// cannot be started.
inline int MeasureAnew(int argc, char** argv) {
    std::vector<char*> again = {argv[0], const_cast<char*>("--measure")};
    for (int i = 1; i < argc; ++i) {
        again.push_back(argv[i]);
    }
    again.push_back(nullptr);
    execv("/proc/self/exe", again.data());
    perror(program_invocation_short_name);
    return 1;
}

// The status of `run`; 1, having said why, when it throws.
inline int Saying(const std::function<int()>& run) {
    try {
        return run();
    } catch (const std::exception& e) {
        fprintf(stderr, "%s: %s\n", program_invocation_short_name, e.what());
        return 1;
    }
}

// Checks that the arguments at `programs` (those that were given) are programs, runs `prepare`,
// which writes the benchmark's work, and then measures anew; returns 1, having said why, when
// one of them fails.
inline int PrepareThenMeasure(int argc, char** argv, std::initializer_list<int> programs,
                              const std::function<void()>& prepare) {
    for (int i : programs) {
        if (i < argc && access(argv[i], X_OK) != 0) {
            fprintf(stderr, "%s: %s is not a program\n", program_invocation_short_name, argv[i]);
            return 1;
        }
    }
    auto prepared = [&] {
        prepare();
        return 0;
    };
    return Saying(prepared) == 0 ? MeasureAnew(argc, argv) : 1;
}

}  // namespace bench
