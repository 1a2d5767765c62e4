// What the code under test writes to standard output or standard error, caught in-process.
#pragma once

#include <functional>
#include <string>

#include "platform/console.h"

// Runs `body` with the file descriptor of `stream` sent to a temporary file and returns every
// byte that was written to that stream through the console meanwhile. Output the console held
// before the call is flushed to the real stream first.
std::string CaptureConsole(ConsoleStream stream, const std::function<void()>& body);

inline std::string CaptureStdout(const std::function<void()>& body) { return CaptureConsole(kStdout, body); }
