// cmdline: turns the program name, the environment and the words of a command line into the
// settings and the KeyList.
#pragma once

#include <string>
#include <vector>

#include "engine/extern.h"

// The program name that the first word of a command line gives: /usr/bin/qz gives qz,
// A:\QZG.EXE gives QZG.
std::string ProgramName(const std::string& firstWord);

// Reads `words` (the program's own name first) into `settings` and `keyList`. The words from
// `lineStart` on are a line of a query stream, which may hold keywords and the options that shape
// one lookup only. The drive is the last -d; without one, a drive path that `settings` holds
// already (a stream's command line found it), else QZDRIVE or the first CD-ROM. Stops the run (a
// `Stop`) on every command-line error, and for -help, --help and --version.
void ParseCmdLine(const std::vector<std::string>& words, size_t lineStart, Settings& settings, KeyList& keyList);

// `words` without the `count` words from `at` (an option and its argument: --queries and its file,
// --interactive, --serve and its address): what every query of a stream, of the prompt or of the
// web page begins with.
std::vector<std::string> WordsWithout(const std::vector<std::string>& words, size_t at, size_t count);

// The options that a line of a query stream or of the prompt may hold, as they are written (short
// and long forms; the prefix forms without a number).
std::vector<std::string> LineOptionWords();
