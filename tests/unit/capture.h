// Standard output of the code under test, caught in-process.
#pragma once

#include <functional>
#include <string>

// Runs `body` with file descriptor 1 sent to a temporary file and returns every byte that was
// written to standard output through the console meanwhile. Output the console held before the
// call is flushed to the real standard output first.
std::string CaptureStdout(const std::function<void()>& body);
