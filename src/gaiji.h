// gaiji: the book's external characters (gaiji): what is written for one of them, the book's
// gaiji fonts, the display codes given to their glyphs, their registration with the display, and
// the template of a gaiji table.
#pragma once

#include <cstdint>

#include "platform/discfile.h"

// Writes the gaiji with the book code first * 256 + second, in full-width context when
// `fullWidth` is nonzero: with -tg the text the table gives it, else (unless -ug) its display
// code, else its bracket form. Returns 1 when a substitute or a display code was written, 0 for
// the bracket form.
int GaijiOut(uint8_t first, uint8_t second, int fullWidth);

// Prepares the book run's gaiji: the template head (-mg), the table (-tg), and the fonts, the
// half-width one first: the gaiji files of the second catalog layout, or the font blocks of the
// book file. Each book run sees only its own table and display codes; the display codes handed
// out go on counting from book to book.
void GaijiSetup();

// Hands out display codes from the first again and forgets the book run's, as at program start:
// for a process that runs the viewer more than once.
void GaijiRestart();

// Loads the font block at `block` (from 1) of `file`: gives each gaiji the next display code,
// reading and registering (-lg) or drawing (-mg) its glyph.
void GaijiFontLoad(DiscFile& file, uint32_t block);
