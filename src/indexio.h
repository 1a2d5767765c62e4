// indexio: the one index page buffer and its read cursor, shared by every search.
//
// An index page is one 2048-byte block of the book file: flags (1 byte), key length (1 byte),
// entry count (2 bytes, big-endian), then 2044 bytes of entries, read only through the cursor
// operations below, which stop the program rather than step outside the page.
#pragma once

#include <cstdint>

// Flag bits of an index page.
enum PageFlag : uint8_t {
    kFinalLevel = 0x80,  // the page holds final-level entries; clear: an upper-level page
    kFirstBlock = 0x40,  // first block of its level
    kLastBlock = 0x20,   // last block of its level
    kGroupFlag = 0x10,   // final-level entries carry id bytes and may form groups
};

// Reads page `block` of the book file into the buffer, resets the cursor and returns the flags.
uint8_t IdxPage(uint32_t block);

// Header fields of the page last read.
uint8_t PageFlags();
uint8_t PageKeyLength();
uint16_t PageEntryCount();

// Moves the cursor by `step` bytes (backwards too); returns 1.
int IdxOffset(int16_t step);

// Copies `count` bytes from the cursor to `destination` and advances the cursor; returns count.
uint16_t IdxString(void* destination, uint16_t count);

// Numbers at the cursor, most significant byte first.
uint8_t IdxByte();
uint16_t IdxWord();
uint32_t IdxLong();
