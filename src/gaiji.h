// gaiji: what is written for one of the book's external characters (gaiji).
#pragma once

#include <cstdint>

// Writes the gaiji with the book code first * 256 + second, in full-width context when
// `fullWidth` is nonzero. Returns 1 when a substitute was written, 0 for the bracket form.
int GaijiOut(uint8_t first, uint8_t second, int fullWidth);
