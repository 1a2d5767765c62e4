// usage: the usage text, which -help, -? and --help show and every command-line error in Japanese,
// and the --version line.
#pragma once

#include <string>

#include "platform/console.h"

// Writes the banner, the usage line of `programName`, "エラー: " and `message` (unless it is
// empty) and the option list to `stream`, in the chosen language.
void WriteUsage(ConsoleStream stream, const std::string& programName, const std::string& message);

// The options beyond the DOS program's, which --help lists after the usage text.
void WriteLongOptions(ConsoleStream stream);

// The --version line of `programName`, on standard output.
void WriteVersion(const std::string& programName);
