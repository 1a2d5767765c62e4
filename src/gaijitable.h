// gaijitable: the user's gaiji table file (-tg): the texts, and the Unicode characters, that
// stand for the book's gaiji.
#pragma once

#include <cstdint>
#include <string>

// What a line of the table gives a gaiji.
struct GaijiSubstitute {
    std::string text;  // a CODE=text line's text, written exactly as stored, or a map line's
                       // substitute text in UTF-8 (possibly empty)
    std::string characters;  // a map line's characters in UTF-8; empty for CODE=text lines and for
                             // map lines without any
    bool fromMap = false;    // the line is of the tab-separated map form
};

// Reads the table file of the current book run, whose name is the book's table name with the
// extension that the LaTeX switch chooses when it has none; a bare name is looked for in the
// current directory and then in the directories of VAROVU. Ends the program through the usage
// text when it is found nowhere or cannot be opened.
void GaijiTableLoad();

// The substitute for the gaiji `code` in full-width or half-width context, or null: the last line
// of the file for that code, among the lines that apply to that width.
const GaijiSubstitute* GaijiTableFind(uint16_t code, bool fullWidth);

// Forgets the table: each book run sees only its own.
void GaijiTableClear();
