// servemain: the program entry of the web page's server, which `qz --serve` starts in its place
// with the same command line: the console and the language, the command line, the session on the
// disc or the shelf, the server until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <new>
#include <string>
#include <thread>
#include <vector>

#include "cli/cmdline.h"
#include "cli/stopreport.h"
#include "engine/extern.h"
#include "engine/lookup.h"
#include "engine/print.h"
#include "platform/console.h"
#include "platform/language.h"
#include "web/bookservice.h"
#include "web/server.h"

namespace {

// SIGINT and SIGTERM are taken by a thread of their own, which stops the server: every other
// thread (the library's among them) starts with them blocked.
sigset_t EndingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

std::string Url(const ServeAddress& address) {
    bool ipv6 = address.host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port) + "/";
}

ExitStatus Serve(const std::vector<std::string>& words, const std::string& programName) {
    Settings settings;
    KeyList keyList;
    ParseCmdLine(words, words.size(), settings, keyList);
    std::optional<ServeAddress> address = ParseServeAddress(settings.serveAddress);
    if (!address) {
        FailUsageFormatted(Tr("'--serve'の後ろの'%s'はポート番号でも[アドレス:]ポート番号でもありません．\n"),
                           ConsoleEcho(settings.serveAddress).c_str());
    }
    ConsoleReporter console(programName);
    ServiceReporter reporter(console);
    Session session = SessionOf(settings, reporter);
    BookService service(session, reporter, WordsWithout(words, settings.serveAt, 2), settings);
    sigset_t signals = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    WebServer server(service);
    if (!server.Bind(*address)) {
        Fail(Tr("%sで待ち受けられません．\n"), ConsoleEcho(settings.serveAddress).c_str());
    }
    if (!IsLoopback(address->host)) {
        reporter.Warn("", Formatted(Tr("%sで待ち受けます: ほかの計算機からも文献が読めます．\n"),
                                    ConsoleEcho(address->host).c_str()));
    }
    ConsolePrintf(kStdout, "%s\n", Url(*address).c_str());
    ConsoleFlushAll();
    std::thread ending([&server, signals] {
        int signal = 0;
        sigwait(&signals, &signal);
        server.Stop();
    });
    server.Run();
    pthread_kill(ending.native_handle(), SIGTERM);  // a server that stopped by itself ends its waiter too
    ending.join();
    return kExitNormal;
}

}  // namespace

int main(int argc, char** argv) {
    ConsoleOpen();
    LanguageOpen();
    std::vector<std::string> words(argv, argv + argc);
    std::string programName = ProgramName(words.empty() ? "" : words[0]);
    ExitStatus status = kExitNormal;
    try {
        status = Serve(words, programName);
    } catch (const Stop& stop) {
        ReportStop(stop, programName, kOnCommandLine);
        status = stop.status;
    } catch (const std::bad_alloc&) {
        status = kExitFailure;
    }
    return ConsoleFinish() != 0 ? kExitFailure : status;
}
