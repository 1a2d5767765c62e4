// answer: the pager is a child of the prompt's process, in its process group, so that Ctrl-C
// reaches it as it reaches the prompt.
#include "cli/answer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/datadirs.h"
#include "platform/interrupt.h"
#include "platform/lineeditor.h"

extern char** environ;

namespace {

constexpr size_t kAnswerKept = 1 << 20;  // an answer longer than this goes to the pager at once

bool OnPath(const char* program) {
    const char* path = getenv("PATH");
    for (const std::string& directory : SplitPathList(path != nullptr ? path : "/usr/bin:/bin")) {
        if (access((directory + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// The pager's command, for the shell: $PAGER (set empty: none), else less -R where less is there.
std::string PagerCommand() {
    if (const char* pager = getenv("PAGER")) {
        return pager;
    }
    return OnPath("less") ? "less -R" : "";
}

// Writes to `fd` what it takes, until an interrupt; false when it takes no more.
bool WriteOut(int fd, const char* data, size_t size) {
    while (size > 0 && !InterruptRequested()) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return size == 0;
}

}  // namespace

// The pager, reading on its standard input what is written to it, run by the shell.
class Pager {
public:
    static std::unique_ptr<Pager> Start(const std::string& command) {
        int ends[2];
        if (command.empty() || pipe2(ends, O_CLOEXEC) != 0) {
            return nullptr;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
        // The pager gets the broken pipe signal back, which the prompt ignores.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        pid_t pid;
        int failed = posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[0]);
        if (failed != 0) {
            close(ends[1]);
            return nullptr;
        }
        return std::unique_ptr<Pager>(new Pager(pid, ends[1]));
    }

    // What the pager takes: nothing more once it has ended (the user left it).
    void Write(const char* data, size_t size) { open_ = open_ && WriteOut(input_, data, size); }

    // Closes its input and waits until the user leaves it; an interrupt, which may have come
    // before the pager was there to get it, ends it.
    ~Pager() {
        close(input_);
        bool ended = false;
        int status;
        while (true) {
            if (InterruptRequested() && !ended) {
                kill(pid_, SIGTERM);
                ended = true;
            }
            if (waitpid(pid_, &status, 0) >= 0 || errno != EINTR) {
                return;
            }
        }
    }

private:
    Pager(pid_t pid, int input) : pid_(pid), input_(input) {}
    pid_t pid_;
    int input_;
    bool open_ = true;
};

int TerminalRows() {
    winsize size{};
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 ? size.ws_row : 24;
}

Answer::Answer(LineEditor& editor) : editor_(editor) {}
Answer::~Answer() = default;

void Answer::Write(const char* data, size_t size) {
    if (pager_ != nullptr) {
        pager_->Write(data, size);
    } else if (direct_) {
        WriteOut(STDOUT_FILENO, data, size);
    } else {
        kept_.append(data, size);
        if (kept_.size() > kAnswerKept) {
            Page();
        }
    }
}

void Answer::Finish() {
    if (pager_ == nullptr && !direct_ && Lines() >= TerminalRows() - 1) {
        Page();
    }
    editor_.Hold(kept_);
    kept_.clear();
    pager_.reset();
}

int Answer::Lines() const {
    int lines = 0;
    for (char c : kept_) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

void Answer::Page() {
    editor_.WriteHeld();  // the terminal shows what comes before the answer first
    pager_ = Pager::Start(PagerCommand());
    if (pager_ != nullptr) {
        pager_->Write(kept_.data(), kept_.size());
    } else {
        direct_ = true;
        WriteOut(STDOUT_FILENO, kept_.data(), kept_.size());
    }
    kept_.clear();
}
