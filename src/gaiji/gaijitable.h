// gaijitable: the user's gaiji table file (-tg): the texts, and the Unicode characters, that
// stand for the book's gaiji.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// What a line of the table gives a gaiji.
struct GaijiSubstitute {
    std::string text;  // a CODE=text line's text, written exactly as stored, or a map line's
                       // substitute text in UTF-8 (possibly empty)
    std::string characters;  // a map line's characters in UTF-8; empty for CODE=text lines and for
                             // map lines without any
    bool fromMap = false;    // the line is of the tab-separated map form
};

// A gaiji table as read from its file.
class GaijiTable {
public:
    // The substitute for the gaiji `code` in full-width or half-width context, or null: the last
    // line of the file for that code, among the lines that apply to that width.
    const GaijiSubstitute* Find(uint16_t code, bool fullWidth) const;

    // Adds a line's substitute for `code` in one width (0 half, 1 full) or, with -1, in both.
    void Put(uint16_t code, int width, GaijiSubstitute substitute);

private:
    std::vector<GaijiSubstitute> substitutes_;             // the table's lines, in file order
    std::unordered_map<uint32_t, size_t> byCodeAndWidth_;  // the last line for each code and width
};

struct Trace;

// Reads the table file whose name is `tableName`, with the extension that `latex` chooses when it
// has none; a bare name is looked for in the current directory and then in the directories of
// VAROVU. Stops the run as a command-line error when it is found nowhere or cannot be opened.
GaijiTable LoadGaijiTable(const std::string& tableName, bool latex, const Trace& trace);

// The map that a book of the directory `directory` on the disc at `discPath` finds by itself:
// qz/maps/DIRECTORY.map (the name in any case) in the first data directory that holds one (the
// user's, then the system's), else, for a disc image, the image's name with ".map" in place of its
// extension, beside it; none when there is no such file.
std::optional<std::string> FindBookMap(const std::string& directory, const std::string& discPath);

// Reads the map (a table in either form) of the file `path`; none when it cannot be opened.
std::optional<GaijiTable> LoadGaijiMap(const std::string& path, const Trace& trace);
