/*
 * Replaces the running process with the server program, found relative to the program's own
 * executable, and comes back only to report that it could not be started.
 */
#include "cli/servestart.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/print.h"
#include "platform/console.h"

namespace {

// The server's path: libexec/qz/qz-serve in the directory above the program's own.
std::string ServerPath() {
    char program[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    std::string path = length > 0 ? std::string(program, static_cast<size_t>(length)) : "";
    // Each pass drops one path component: /usr/bin/qz becomes /usr/bin, then /usr.
    for (int level = 0; level < 2; ++level) {
        size_t slash = path.rfind('/');
        path = slash == std::string::npos ? "" : path.substr(0, slash);
    }
    return path + "/libexec/qz/qz-serve";
}

}  // namespace

void StartServer(const std::vector<std::string>& words) {
    std::string path = ServerPath();
    std::vector<char*> arguments;
    for (const std::string& word : words) {
        arguments.push_back(const_cast<char*>(word.c_str()));
    }
    arguments.push_back(nullptr);
    // execv discards output still buffered in this process, so it is written first.
    ConsoleFlushAll();
    execv(path.c_str(), arguments.data());
    Fail(Tr("ウェブページのサーバー%sを起動できません(%s)．\n"), ConsoleEcho(path).c_str(), ConsoleEcho(strerror(errno)).c_str());
}
