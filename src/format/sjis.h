// sjis: Shift-JIS, the encoding of every text inside the programs: its byte classes, and the
// arithmetic between a two-byte JIS X 0208 code and its Shift-JIS form.
//
// A two-byte character is a lead byte 0x81-0x9F or 0xE0-0xFC followed by a trail byte 0x40-0x7E
// or 0x80-0xFC; every other byte is a character of its own.
#pragma once

#include <cstdint>

inline constexpr bool IsSjisLeadByte(unsigned byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

inline constexpr bool IsSjisTrailByte(unsigned byte) {
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// A JIS code (row and cell bytes) to Shift-JIS, in place. The arithmetic is made on 16 bits and
// each result cut to 8, so that bytes outside 0x21-0x7E give a fixed result as well.
inline constexpr void JisToSjisPair(uint8_t& first, uint8_t& second) {
    uint16_t j1 = first;
    uint16_t j2 = second;
    uint16_t low = static_cast<uint16_t>(j2 + ((j1 & 1) ? 0x1F : 0x7D));
    if (low >= 0x7F) {
        low += 1;
    }
    uint16_t high = static_cast<uint16_t>(static_cast<uint16_t>(j1 - 0x21) >> 1) + 0x81;
    if (high > 0x9F) {
        high += 0x40;
    }
    first = static_cast<uint8_t>(high);
    second = static_cast<uint8_t>(low);
}

// A Shift-JIS two-byte character (lead and trail byte) to its JIS code, in place: each lead byte
// holds an odd row (trail bytes 0x40-0x9E) and the even row after it (0x9F-0xFC).
inline constexpr void SjisToJisPair(uint8_t& first, uint8_t& second) {
    int row = (first >= 0xE0 ? first - 0xC1 : first - 0x81) * 2 + 0x21;
    if (second >= 0x9F) {
        ++row;
        second = static_cast<uint8_t>(second - 0x7E);
    } else {
        second = static_cast<uint8_t>(second - (second > 0x7F ? 0x20 : 0x1F));
    }
    first = static_cast<uint8_t>(row);
}
