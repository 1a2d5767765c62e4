// honmon: writes an entry's body text from its text position, plain or as LaTeX; and reads the
// book's text stream (format in bookformat.h), which the other renderers share.
#pragma once

#include <cstdint>

// A place in the book's text stream, which runs on across block boundaries.
struct TextCursor {
    uint64_t position;  // byte of the book file
};

// The place of a text position: `block` (from 1) and a byte offset in it.
TextCursor TextAt(uint32_t block, uint16_t offset);

// The next two bytes of the text; false, with the cursor left where it was, when the book file
// does not hold both.
bool ReadTextPair(TextCursor& cursor, uint8_t& b1, uint8_t& b2);

// Reads the book's text stream from `block` (from 1) and `offset` and writes it to standard
// output until the entry ends (the end mark count of -e decides how many entry ends that takes),
// or the book file ends. Always returns 1.
int RenderBody(uint32_t block, uint16_t offset);
