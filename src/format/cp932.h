// cp932: code page 932, the Shift-JIS of the DOS/V consoles, as the C library's converter maps
// it to Unicode and back. A UTF-8 console shows the programs' Shift-JIS through it, and what is
// typed on one comes back through it.
//
// The single bytes 0x00-0x7F stand for themselves (0x5C for the backslash, 0x7E for the tilde),
// 0xA1-0xDF for the half-width katakana U+FF61-FF9F, and 0x80, 0xA0 and 0xFD-0xFF for nothing;
// a lead byte and a trail byte (sjis.h) make a two-byte code. Of these, the codes of
// cp932table.h stand for a character, and the user-defined area F040-F9FC for the Private Use
// Area from U+E000, in code order.
#pragma once

#include <string>

// Converts Shift-JIS from `in` up to `end` into UTF-8 at `out`, and stops early at a byte that
// begins no character of the code page: a lead byte at the end, a lead byte that makes no code
// standing for a character with the byte after it, a single byte that stands for nothing. Leaves
// `in` at the first byte not converted and `out` after what it wrote: never more than three
// bytes for each byte read.
void Cp932ToUtf8(const unsigned char*& in, const unsigned char* end, char*& out);

// Converts the JIS characters from `in` up to `end`, pairs of bytes 0x20-0x7F, to UTF-8 at `out`,
// each as its Shift-JIS form (sjis.h) converts, and stops early at one whose form is no two-byte
// code that the code page converts. Leaves `in` at the first character not converted and `out`
// after what it wrote: never more than three bytes for each byte read.
void JisToUtf8(const unsigned char*& in, const unsigned char* end, char*& out);

// Appends the code of `c` to `sjis` and returns true; false, appending nothing, when the code
// page has no code for `c`. Where several codes stand for one character, the C library takes the
// lowest one that is not of NEC's selection of IBM extensions (ED40-EEFC); a few look-alikes
// take the code of another character (U+00A5 YEN SIGN 0x5C, U+301C WAVE DASH 8160, ...); a
// language tag (U+E0000-E007F) is dropped.
bool AppendCp932(std::string& sjis, char32_t c);
