// honmon: writes an entry's body text from its text position, plain or as LaTeX.
#pragma once

#include <cstdint>

// Reads the book's text stream from `block` (from 1) and `offset` and writes it to standard
// output until the entry ends (the end mark count of -e decides how many entry ends that takes),
// or the book file ends. Always returns 1.
int RenderBody(uint32_t block, uint16_t offset);
