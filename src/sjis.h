// sjis: the byte classes of Shift-JIS, the encoding of every text inside the programs.
//
// A two-byte character is a lead byte 0x81-0x9F or 0xE0-0xFC followed by a trail byte 0x40-0x7E
// or 0x80-0xFC; every other byte is a character of its own.
#pragma once

inline constexpr bool IsSjisLeadByte(unsigned byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

inline constexpr bool IsSjisTrailByte(unsigned byte) {
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}
