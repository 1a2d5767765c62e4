// gaiji: the book's external characters (gaiji): what is written for one of them, the book's
// gaiji fonts, the display codes given to their glyphs, their registration with the display, the
// template of a gaiji table, and the glyph of one gaiji.
#pragma once

#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/extern.h"
#include "engine/print.h"
#include "gaiji/gaijitable.h"
#include "platform/discfile.h"

#include "text/textsink.h"

// What a book run writes for its gaiji: with -tg the texts of its table, else (unless -ug) what
// the map the book found by itself gives and the display codes given to the book's fonts, else
// the bracket form.
class GaijiOutput {
public:
    GaijiOutput(const Settings& settings);

    // Writes the gaiji with the book code first * 256 + second, in full-width context when
    // `fullWidth`, to `sink`: the table's text, its display code or its bracket form. A code whose
    // first byte is below 0x10 is no character of the book: its bracket form goes to the trace.
    void Write(uint8_t first, uint8_t second, bool fullWidth, TextSink& sink) const;

    void UseTable(GaijiTable table) { table_ = std::move(table); }
    void GiveDisplayCode(uint16_t code, bool fullWidth, uint16_t displayCode);

private:
    bool Substitute(uint16_t code, bool fullWidth, GaijiText& text) const;
    bool DisplayCode(uint16_t code, bool fullWidth, GaijiText& text) const;

    bool qzgMode_;
    bool tableSwitch_;
    bool useMapSwitch_;
    Trace trace_;
    std::optional<GaijiTable> table_;
    std::unordered_map<uint32_t, uint16_t> displayCodes_;  // by book code and width
};

// A gaiji font: a font block of the book file, or block 1 of a gaiji file.
struct FontPlace {
    DiscFile* file;
    uint32_t block;
};

// A glyph of a gaiji font: `height` rows of `width` dots, each row (width + 7) / 8 bytes, the high
// bit leftmost.
struct GaijiGlyph {
    int width;
    int height;
    std::vector<uint8_t> rows;
};

// The glyph of the gaiji `code` (first byte high) in the font of its width among `fonts`
// (Book::Fonts); none when no such font holds the code. The glyph is as wide as the font's rows
// are stored: a header's width of 12 stores rows of one byte, a glyph of 8 dots.
std::optional<GaijiGlyph> ReadGaijiGlyph(const std::vector<FontPlace>& fonts, uint16_t code, bool fullWidth);

// The book whose gaiji are prepared: its title, its directory, and the map it finds by itself
// (FindBookMap), asked for only where it is used.
struct BookPlace {
    const std::string& title;
    const std::string& directory;
    const std::function<const std::optional<std::string>&()>& map;
};

// Prepares the gaiji of one book run under `settings`: the template head (-mg), the table (-tg;
// its name by default the book's `directory`), else on a UTF-8 console the map the book finds by
// itself unless -ug, and the `fonts`, the half-width one first: each
// gaiji gets the next display code from `nextDisplayCode` on, which goes on counting from book to
// book of a run, its glyph registered (-lg) or drawn (-mg). `title` names the book.
GaijiOutput GaijiSetup(const Settings& settings, const BookPlace& place, const std::vector<FontPlace>& fonts,
                       uint16_t& nextDisplayCode, Reporter& reporter);
