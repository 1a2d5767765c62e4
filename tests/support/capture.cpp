/*
 * Swaps a console stream's descriptor for a temporary file while a callback runs, then reads the
 * file back as a string. Flushing before the swap keeps earlier output out of the capture. The
 * descriptor is put back before the file is read.
 */
#include "capture.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// Sends the file descriptor of `stream` to `file` for its lifetime, also when the body throws.
struct Redirect {
    // Members are initialised in this order, so fd is known before dup(fd) fills saved.
    ConsoleStream stream;
    int fd;
    int saved;
    Redirect(ConsoleStream stream, FILE* file)
        : stream(stream), fd(stream == kStdout ? STDOUT_FILENO : STDERR_FILENO), saved(dup(fd)) {
        if (saved < 0 || dup2(fileno(file), fd) < 0) {
            throw std::runtime_error("cannot redirect a console stream");
        }
    }
    ~Redirect() {
        // Flushed while the descriptor still leads to the file; after dup2 the held output would
        // reach the real stream.
        ConsoleFlush(stream);
        dup2(saved, fd);
        close(saved);
    }
};

}  // namespace

std::string CaptureConsole(ConsoleStream stream, const std::function<void()>& body) {
    ConsoleFlush(stream);
    fflush(stream == kStdout ? stdout : stderr);
    std::unique_ptr<FILE, int (*)(FILE*)> file(tmpfile(), fclose);
    if (file == nullptr) {
        throw std::runtime_error("cannot make a file for standard output");
    }
    {
        Redirect redirect(stream, file.get());
        body();
    }
    std::string text;
    rewind(file.get());
    for (int c; (c = getc(file.get())) != EOF;) {
        text += static_cast<char>(c);
    }
    return text;
}
