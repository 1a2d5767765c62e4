// xlatstr: the text conversions of the viewer. Key preparation brings a typed keyword and a key
// read from an index into one form (upper case, full width, katakana, plain kana); the code
// conversions turn the book's JIS X 0208 codes into Shift-JIS and full-width characters into
// their half-width forms.
//
// Texts are Shift-JIS byte strings without NUL bytes (byte classes in sjis.h). The Japanese
// conversions take the QZG setting: with `qzgMode` the book is single-byte text and they are
// identities (each function says what it does then).
#pragma once

#include <cstdint>
#include <string>

#include "format/bookformat.h"
#include "format/sjis.h"

// a-z and ａ-ｚ become upper case, in place; trail bytes are never touched. Also in QZG mode.
void UpperKey(std::string& text);

// The full-width form of one byte 0x20-0xDF into out[0..1]; false (and the full-width space)
// for any other byte. In QZG mode: false.
bool HanToZenChar(uint8_t byte, char out[2], bool qzgMode);

// Widens every one-byte character that has a full-width form, in place; returns the new length.
// A half-width kana followed by ﾞ or ﾟ becomes the voiced or semi-voiced katakana where there is
// one (ｶﾞ ガ, ﾊﾟ パ, ｳﾞ ヴ), as Japanese systems type and store them; elsewhere the mark widens
// alone. A lead byte without its trail byte counts as a one-byte character. When the text cannot grow,
// the run stops with status 2. In QZG mode the text is unchanged.
size_t HanToZen(std::string& text, bool qzgMode);

// Hiragana ぁ-ん become the katakana ァ-ン, in place. In QZG mode the text is unchanged.
void HiraToKata(std::string& text, bool qzgMode);
// The same for one two-byte character `code` (lead byte high): its katakana where it is a
// hiragana, else itself.
uint16_t KatakanaUnit(uint16_t code);

// Class of a prepared key, read in pairs of bytes: 0 all hiragana, katakana or ー, 2 all
// full-width Latin letters, 1 anything else (a lone last byte included). An empty text is class
// 0. In QZG mode always 2.
int16_t KeyClass(const std::string& text, bool qzgMode);

// Writes the plain-kana form of `source` into `destination`, pair of bytes by pair of bytes:
// katakana without voicing marks and small kana, each long-vowel mark (ー or －) spelled out as
// the vowel of the kana before it (ア at the start). Other pairs, and a lone last byte, are
// copied. `destination` keeps its capacity and may be `source` itself. In QZG mode an unchanged
// copy.
void SeionKey(const std::string& source, std::string& destination, bool qzgMode);
// The plain-kana form of one two-byte character `code` (lead byte high), as SeionKey writes it:
// `vowel` is the vowel of the kana before it (kVowelAtStart before any), which a kana sets anew.
uint16_t PlainKanaUnit(uint16_t code, uint16_t& vowel);
inline constexpr uint16_t kVowelAtStart = 0x8341;  // ア

// Reverses the text in place by characters, each two-byte character keeping its byte order; in
// QZG mode byte by byte. Needs no memory of its own.
void ReverseKey(std::string& text, bool qzgMode);

// Reads hexadecimal digits (no sign, no prefix) from the start of `text` up to the first other
// character; only the last 32 bits of a longer number remain. An empty text reads as 0.
uint32_t HexToLong(const char* text);

// One JIS X 0208 character to Shift-JIS, in place. Bytes outside 0x21-0x7E go through the same
// arithmetic. Nothing in QZG mode.
inline void JisToSjisChar(uint8_t& first, uint8_t& second, bool qzgMode) {
    if (!qzgMode) {
        JisToSjisPair(first, second);
    }
}

// Every pair of bytes 0x20-0x7F from the start of the text to Shift-JIS, in place; a byte outside
// that range is passed over alone, and so is a last byte without a partner. The length never
// changes. Nothing in QZG mode.
void JisToSjis(std::string& text, bool qzgMode);

// A name or title read from a disc as the terminal may be given it: each control byte (below
// 0x20, and 0x7F) becomes '?', so that a disc cannot drive the terminal. No byte of a two-byte
// Shift-JIS character is one.
inline std::string ShownAsText(std::string text) {
    for (char& c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return text;
}

// The half-width form of one Shift-JIS character as a NUL-terminated text in `out` (at least 3
// bytes); returns its length, 1 or 2. A voiced kana gives its half-width kana and the voicing
// mark; a character without a half-width form is given back unchanged. In QZG mode the first
// byte alone.
int ZenToHanChar(uint8_t first, uint8_t second, char out[], bool qzgMode);
