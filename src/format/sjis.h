// sjis: Shift-JIS, the encoding of every text inside the programs: its byte classes, and the
// arithmetic between a two-byte JIS X 0208 code and its Shift-JIS form.
//
// A two-byte character is a lead byte 0x81-0x9F or 0xE0-0xFC followed by a trail byte 0x40-0x7E
// or 0x80-0xFC; every other byte is a character of its own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr bool IsSjisLeadByte(unsigned byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

inline constexpr bool IsSjisTrailByte(unsigned byte) {
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// Whether `text` is Shift-JIS: whether each lead byte is followed by a trail byte.
inline constexpr bool IsShiftJis(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsSjisLeadByte(static_cast<unsigned char>(text[i]))) {
            if (i + 1 == text.size() || !IsSjisTrailByte(static_cast<unsigned char>(text[i + 1]))) {
                return false;
            }
            ++i;
        }
    }
    return true;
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

// The Shift-JIS form of each pair of bytes 0x20-0x7F, by JisToSjisPair, at the place of the pair
// read as one word with its first byte high: a text's characters are looked up here, two bytes
// at a time, rather than worked out one by one. Each form is held as it is stored, its lead byte
// first in memory, so that it is stored as one word.
struct JisToSjisTable {
    static constexpr unsigned kFirst = 0x20;
    static constexpr unsigned kLast = 0x7F;
    uint16_t stored[(kLast + 1) << 8] = {};

    constexpr JisToSjisTable() {
        for (unsigned first = kFirst; first <= kLast; ++first) {
            for (unsigned second = kFirst; second <= kLast; ++second) {
                uint8_t b1 = static_cast<uint8_t>(first), b2 = static_cast<uint8_t>(second);
                JisToSjisPair(b1, b2);
                stored[first << 8 | second] = static_cast<uint16_t>(b2 << 8 | b1);
            }
        }
    }
    // The form of the pair `word` (its first byte high), both bytes 0x20-0x7F.
    constexpr uint16_t operator()(uint16_t word) const { return stored[word]; }
};
static_assert(std::endian::native == std::endian::little, "a form is stored from its lowest byte up");
inline constexpr JisToSjisTable kJisToSjis;
static_assert(kJisToSjis(0x2422) == 0xA082 && kJisToSjis(0x2522) == 0x4183 && kJisToSjis(0x7426) == 0xA4EA);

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
