// prompt: qz --interactive. On a terminal each line typed at the prompt is a lookup, as a line of
// a query stream is, on the books opened once; lines that begin with ":" are the prompt's own
// commands (:help lists them).
#pragma once

#include <string>
#include <vector>

#include "engine/extern.h"

class ConsoleReporter;
class Session;

// Runs the prompt on `session` for the command line `words` (the program's own words without
// --interactive), whose settings are `settings`. Without a terminal on standard input and output
// the lines are read from standard input as --queries - reads them, and no prompt is written;
// that run's status is returned, else 0 when the prompt ends (Ctrl-D, :q).
int RunPrompt(Session& session, const std::vector<std::string>& words, const Settings& settings,
              ConsoleReporter& reporter);
