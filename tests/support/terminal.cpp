// terminal: the program gets a session of its own (POSIX_SPAWN_SETSID) and opens the terminal as
// its standard input first, which makes it the session's controlling terminal.
#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>

#include "run.h"

namespace qztest {

namespace {

// Starts a program on the far side of a new pseudo-terminal and drives it through the master side,
// whose descriptor the session keeps until it is destroyed. The constructor spawns the child, Type
// and ReadUntil carry bytes to and from it, and Wait collects its exit status. Reading and waiting
// are bounded by kRunTimeoutSeconds, measured on the monotonic clock so that setting the system
// time does not move a deadline. A positive pid_ means that there is a child still to be reaped.
double Seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// The pointers lead into the strings of `words`, which must outlive them unchanged; posix_spawn
// finds the end of either list by the null at its end.
std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

TerminalSession::TerminalSession(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment, const std::string& directory, int rows) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    winsize size = {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &size);
    std::string terminal = ptsname(master_);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, terminal.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&files, 0, 1);
    posix_spawn_file_actions_adddup2(&files, 0, 2);
    posix_spawn_file_actions_addchdir_np(&files, directory.c_str());
    // This comes after the terminal is on descriptors 0 to 2, so it drops what else was inherited
    // and leaves those three open.
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables = environment;
    int failed = posix_spawn(&pid_, program.c_str(), &files, &attributes, Pointers(words).data(),
                             Pointers(variables).data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) {
        throw std::runtime_error("cannot start " + program);
    }
}

TerminalSession::~TerminalSession() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(master_);
}

void TerminalSession::Type(std::string_view keys) {
    while (!keys.empty()) {
        // write may take a part of the keys, so the loop goes on with the rest.
        ssize_t written = write(master_, keys.data(), keys.size());
        if (written <= 0) {
            return;
        }
        keys.remove_prefix(static_cast<size_t>(written));
    }
}

std::string TerminalSession::ReadUntil(std::string_view text) {
    std::string written;
    double deadline = Seconds() + kRunTimeoutSeconds;
    // Searching the whole text gathered so far finds a match that is split over two reads. The
    // result may run on past the match, since one read takes up to 4096 bytes.
    while (written.find(text) == std::string::npos) {
        int left = static_cast<int>((deadline - Seconds()) * 1000);
        pollfd ready = {master_, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, left) <= 0) {
            break;
        }
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            break;  // the program has ended and closed the terminal
        }
        written.append(buffer, static_cast<size_t>(n));
    }
    return written;
}

bool TerminalSession::Editing() const {
    termios modes{};
    return tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
}

int TerminalSession::Wait() {
    int status = 0;
    double deadline = Seconds() + kRunTimeoutSeconds;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Seconds() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        usleep(10000);
    }
    // The child has been reaped and its number may be used again; -1 keeps the destructor from
    // killing another process.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qztest
