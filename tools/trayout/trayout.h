// trayout: ejects the discs of CD-ROM drives: of every CD-ROM device the system lists (the
// default, -a) or of the devices named on the command line; -v says what it does.
#pragma once

// Runs the command line `argv` and returns the exit status: 0 after any run, also when nothing
// could be ejected, and after --help and --version; 1 after -? and for a QZCONSOLE value that
// names no console encoding.
int RunTrayout(int argc, char** argv);
