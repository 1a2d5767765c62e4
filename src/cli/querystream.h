// querystream: a stream of queries, one command line of keywords and lookup options a line, run
// on one session, so that the disc and its books are opened once for the whole stream.
#pragma once

#include <string>
#include <vector>

#include "cli/stopreport.h"
#include "engine/extern.h"

class JsonLines;
class Session;

// Splits `line` into words as a shell splits plain words and quoted ones: blanks separate words,
// '...' keeps everything as it is, "..." keeps everything but \" and \\, and a backslash outside
// quotes keeps the character after it. A line of a Shift-JIS console (`shiftJis`) keeps each
// two-byte character whole, whatever its trail byte. False when a quote is left open.
bool SplitQueryLine(const std::string& line, bool shiftJis, std::vector<std::string>& words);

// The settings and keywords of the query `line`: the command line `words` followed by the line's
// words, with `command` the settings of the command line. Stops as a command line would.
void ParseQueryLine(const std::vector<std::string>& words, const std::string& line, const Settings& command,
                    Settings& settings, KeyList& keyList);

// Runs the query of `line`: the command line `words` followed by the line's words, on `session`,
// with `command` the settings of the command line; JSON Lines go to `json` (null without
// --json), which the caller writes out. A stop is reported as arising at `place`. Returns the query's status; `hits` counts
// the hits written.
int RunQueryLine(Session& session, const std::vector<std::string>& words, const std::string& line,
                 const Settings& command, JsonLines* json, const StopPlace& place, size_t& hits);

// Runs each line of the stream that `settings` names (a file, or "-" for standard input) as the
// command line `words` (the program's own words without --queries and its file) followed by the
// line's words, on `session`. Blank lines and lines whose first non-blank character is "#" are passed
// over. A query that stops is reported with its line, and the stream goes on; with --json each
// query ends with its summary. Returns the highest status of the queries.
int RunQueryStream(Session& session, const std::vector<std::string>& words, const Settings& settings,
                   ConsoleReporter& reporter);
