// readnum: the decimal numbers of the command line and of book requests.
#pragma once

#include <cstdint>

// Reads a decimal number as the DOS run-time did: leading blanks skipped, an optional sign,
// digits up to the first other character (0 when there are none), kept to 16 bits.
int16_t DecimalToShort(const char* text);
