// glyphstore: stands in for the display's user-defined character area, where glyphs registered
// under display codes outlive the run: a BDF font under $XDG_DATA_HOME/qz/ (by default
// ~/.local/share/qz/), one file per build, each glyph at the code point its display code takes on
// a UTF-8 console, so that a terminal or editor given the font shows the book's own characters.
//
// Glyphs are half-width (8 dots wide) or full-width (16 dots) and up to 31 rows high; each
// keeps its width in the font, where it advances by that width. A glyph registered again
// replaces the one before. A registration holds the store's lock from before it reads the font
// until it has written it back, so registrations of several processes take turns and none
// loses the glyphs of another. The font is written whole to a temporary name and
// renamed, so a run cut short never leaves a broken font; one ended by a signal meanwhile
// removes the temporary. A font that is there keeps its permissions; a new one gets those the
// umask leaves. Where the store cannot be read or written, nothing is registered and nothing is
// said. The loading of a book's gaiji opens and closes a registration, and the display files
// put the glyphs in; nothing else uses it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kMaxGlyphRows = 31;
inline constexpr int kHalfGlyphWidth = 8;
inline constexpr int kFullGlyphWidth = 16;

// A build's font in the store: its file name, and the code points its glyphs may take. A glyph
// of the file outside them is dropped when the font is read.
struct GlyphFont {
    const char* fileName;
    char32_t firstCodePoint;
    char32_t lastCodePoint;
};

// A glyph of the store: its width in dots and its rows, 16 dots each, the left dot the highest
// bit; the dots right of its width are blank.
struct StoredGlyph {
    int width;
    std::vector<uint16_t> rows;
};

// One registration: the font read from the store under the store's lock, the glyphs put in, and
// the font written back. A registration that is not closed leaves the store as it was.
class GlyphStore {
public:
    GlyphStore() = default;
    ~GlyphStore();
    GlyphStore(const GlyphStore&) = delete;
    GlyphStore& operator=(const GlyphStore&) = delete;

    // Takes the store's lock (waiting for a registration under way) and reads `font`; false when
    // the store cannot be had.
    bool Open(const GlyphFont& font);

    // Puts a glyph `width` dots wide (kHalfGlyphWidth or kFullGlyphWidth) of `rowCount` rows (at
    // most kMaxGlyphRows) at `codePoint`; its rows are two bytes each, the left byte first, of
    // which a half-width glyph takes the left one.
    void Put(char32_t codePoint, int width, const uint8_t* rows, int rowCount);

    // Writes the font back and lets go of the store.
    void Close();

private:
    bool ReadFont();
    void WriteFont() const;
    void Release();

    std::string path_;            // the font's file
    int lock_ = -1;               // the open lock file, locked; -1: no store
    std::optional<mode_t> mode_;  // the permissions of the font as it was; none: a new font
    GlyphFont font_{};
    std::map<char32_t, StoredGlyph> glyphs_;  // the font's glyphs by code point
};
