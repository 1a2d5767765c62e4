// readnum: big-endian numbers of the disc's files and the command line's decimal numbers.
#include "readnum.h"

uint16_t BigEndianWord(const unsigned char* bytes) {
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

uint32_t BigEndianLong(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

size_t ReadWord(FILE* file, uint16_t& place) {
    unsigned char bytes[2] = {0, 0};
    size_t read = fread(bytes, 1, sizeof bytes, file);
    place = BigEndianWord(bytes);
    return read;
}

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
