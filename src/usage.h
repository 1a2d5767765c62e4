// usage: the usage text, the exit of every command-line error.
#pragma once

// Writes the banner, the usage line, "エラー: " and `message` (unless it is empty) and the option
// list to standard error, and ends the program with status 2.
[[noreturn]] void Usage(const char* message);

// Usage with the message formatted from `format` and its arguments.
[[noreturn]] void UsageFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --help: the usage text without a message on standard output; the program ends with status 0.
[[noreturn]] void UsageHelp();

// --version: the program's name, version and notice on standard output; status 0.
[[noreturn]] void ShowVersion();
