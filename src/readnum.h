// readnum: the number helpers of every reader of the disc's files, whose numbers are stored most
// significant byte first, and the decimal reader of the command line.
#pragma once

#include <cstdint>
#include <cstdio>

// Reads 2 bytes of `file` into `place` and turns them into a native number; returns the number
// of bytes read (a short read leaves the missing bytes 0).
size_t ReadWord(FILE* file, uint16_t& place);

// Big-endian numbers at `bytes`.
uint16_t BigEndianWord(const unsigned char* bytes);
uint32_t BigEndianLong(const unsigned char* bytes);

// Reads a decimal number as the DOS run-time did: leading blanks skipped, an optional sign,
// digits up to the first other character (0 when there are none), kept to 16 bits.
int16_t DecimalToShort(const char* text);
