// cmdline: turns the program name, the environment and the command line into the settings and
// the KeyList.
#pragma once

#include "extern.h"

// Reads the command line into the settings and `keyList` and returns the number of entries.
// Ends the program on every command-line error (through Usage). The book listing that -bc asks
// for is the caller's.
int ParseCmdLine(int argc, char** argv, KeyList& keyList);
