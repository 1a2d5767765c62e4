// servestart: `qz --serve` hands its command line to the web page's server, a program of its own
// (libexec/qz/qz-serve beside the program's bin/), so that a lookup does not load the HTTP library
// and the libraries it brings.
#pragma once

#include <string>
#include <vector>

// Replaces the process with the server, run with `words`. Stops the run when it cannot.
[[noreturn]] void StartServer(const std::vector<std::string>& words);
