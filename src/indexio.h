// indexio: the one index page buffer and its read cursor, shared by every search.
//
// A page is one block of the book file (layout in bookformat.h). Its entries are read only
// through the cursor operations below, which stop the program rather than step outside the
// page's 2044 bytes of entries.
#pragma once

#include <cstdint>
#include <string>

#include "bookformat.h"

// Reads page `block` of the book file into the buffer, resets the cursor and returns the flags.
uint8_t IdxPage(uint32_t block);

// Header fields of the page last read.
uint8_t PageFlags();
uint8_t PageKeyLength();
uint16_t PageEntryCount();

// Whether the entries of the page last read, taken as plain entries of the exact-match layout
// without id bytes (a length above 0, the key, two text positions), are as many as the header
// says, begin with no id byte and lie within the page. Moves no cursor.
bool PageReadsAsPlainEntries();

// Moves the cursor by `step` bytes (backwards too); returns 1.
int IdxOffset(int16_t step);

// Copies `count` bytes from the cursor to `destination` and advances the cursor; returns count.
uint16_t IdxString(void* destination, uint16_t count);

// Numbers at the cursor, most significant byte first.
uint8_t IdxByte();
uint16_t IdxWord();
uint32_t IdxLong();

// The key of `length` bytes at the cursor, in Shift-JIS and katakana: the form in which every
// final-level search compares keys (the text ends at a NUL byte, as stored keys may be padded).
void IdxKey(uint8_t length, std::string& text);
