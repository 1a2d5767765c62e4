// dump: looks at the book file without an index: its pages in hexadecimal (-hd), its pages as a
// text stream (-sd), and its copyright text (-cr).
#pragma once

#include <cstdint>

// Writes `length` pages of the book file from `startPage` (from 1) in hexadecimal beside their
// text, up to the end of the file. A start page of 0 is a command-line error.
void HexDump(uint32_t startPage, uint32_t length);

// Writes `length` pages of the book file from `startPage` (from 1) decoded as a text stream, up
// to the end of the file. A start page of 0 is a command-line error.
void StrDump(uint32_t startPage, uint32_t length);

// Writes the book's copyright text (the area of type 0x02); ends the program when the book has
// none.
void ShowCopyright();
