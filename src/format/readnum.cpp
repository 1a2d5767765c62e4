// readnum: the command line's decimal numbers.
#include "format/readnum.h"

int16_t DecimalToShort(const char* text) {
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    uint16_t value = 0;  // arithmetic modulo 2^16, as in a 16-bit int
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = static_cast<uint16_t>(value * 10 + (*text - '0'));
    }
    return static_cast<int16_t>(negative ? -value : value);
}
