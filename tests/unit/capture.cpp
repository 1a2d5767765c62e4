/*
 * Runs a callback with descriptor 1 pointed at a temporary file, then returns the bytes written
 * there.
 */
#include "capture.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "platform/console.h"

namespace {

// Sends file descriptor 1 to `file` for its lifetime, also when the body throws.
struct Redirect {
    int saved;
    explicit Redirect(FILE* file) : saved(dup(STDOUT_FILENO)) {
        if (saved < 0 || dup2(fileno(file), STDOUT_FILENO) < 0) {
            throw std::runtime_error("cannot redirect standard output");
        }
    }
    ~Redirect() {
        // Comes before the restore, so whatever this flush writes still reaches the file.
        ConsoleFlush(kStdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
};

}  // namespace

std::string CaptureStdout(const std::function<void()>& body) {
    ConsoleFlush(kStdout);
    // Text buffered before the call must leave now, or it could land in the capture.
    fflush(stdout);
    std::unique_ptr<FILE, int (*)(FILE*)> file(tmpfile(), fclose);
    if (file == nullptr) {
        throw std::runtime_error("cannot make a file for standard output");
    }
    {
        Redirect redirect(file.get());
        body();
    }
    std::string text;
    // Descriptor 1 shared this file's offset, so writes moved it forward.
    rewind(file.get());
    // An int keeps byte 0xFF distinct from EOF.
    for (int c; (c = getc(file.get())) != EOF;) {
        text += static_cast<char>(c);
    }
    return text;
}
