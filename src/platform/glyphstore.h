// glyphstore: stands in for the display's user-defined character area, where glyphs registered
// under display codes outlive the run: a BDF font under $XDG_DATA_HOME/qz/ (by default
// ~/.local/share/qz/), one file per build, each glyph at the code point its display code takes on
// a UTF-8 console, so that a terminal or editor given the font shows the book's own characters.
//
// Glyphs are 16 dots wide and up to 31 rows high, two bytes a row, the left byte first. A glyph
// registered again replaces the one before. The font is written whole to a temporary name and
// renamed, so a run cut short never leaves a broken font. Where the store cannot be read or
// written, nothing is registered and nothing is said. Only the display files use it.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kMaxGlyphRows = 31;

// Reads the font `fileName` of the store; false when the store cannot be had.
bool GlyphStoreOpen(const std::string& fileName);

// Puts a glyph of `rowCount` rows (at most kMaxGlyphRows) at `codePoint`.
void GlyphStorePut(char32_t codePoint, const uint8_t* rows, int rowCount);

// Writes the font back and closes the store.
void GlyphStoreClose();
