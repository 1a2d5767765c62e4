#!/usr/bin/env python3
"""Writes src/format/cp932table.h: code page 932 as the C library's iconv converts it.

The table holds each two-byte code that "CP932" turns into a character of "UTF-8", in runs of
consecutive codes, and the characters that the reverse conversion takes to the code of another
character. The single bytes and the user-defined area F040-F9FC follow rules that cp932.cpp
states in code; tests/unit/cp932_test.cpp checks all of it against the C library again.

usage: python3 tools/cp932table.py > src/format/cp932table.h
"""
import ctypes
import sys
import unicodedata

LEAD_BYTES = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
TRAIL_BYTES = [t for t in range(0x40, 0xFD) if t != 0x7F]
USER_DEFINED = range(0xF0, 0xFA)  # lead bytes of F040-F9FC, turned into U+E000.. by cp932.cpp
PAIRS = [lead << 8 | trail for lead in LEAD_BYTES for trail in TRAIL_BYTES]  # in code order
PLACE = {code: i for i, code in enumerate(PAIRS)}
PER_LINE = 47  # a line holds at most half a row of JIS X 0208, a quarter of a lead byte's codes

libc = ctypes.CDLL(None, use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_char_p),
                                            ctypes.POINTER(ctypes.c_size_t)] * 2


def converter(to, source):
    """A function converting bytes whole from `source` to `to`; None where iconv refuses them."""
    cd = libc.iconv_open(to.encode(), source.encode())
    if cd == ctypes.c_void_p(-1).value:
        sys.exit("iconv has no conversion from %s to %s" % (source, to))

    def convert(data):
        libc.iconv(cd, None, None, None, None)
        out = ctypes.create_string_buffer(16)
        in_ptr, in_left = ctypes.c_char_p(data), ctypes.c_size_t(len(data))
        out_ptr, out_left = ctypes.cast(out, ctypes.c_char_p), ctypes.c_size_t(len(out))
        failed = libc.iconv(cd, ctypes.byref(in_ptr), ctypes.byref(in_left), ctypes.byref(out_ptr),
                            ctypes.byref(out_left)) == ctypes.c_size_t(-1).value
        return None if failed or in_left.value else out.raw[: len(out) - out_left.value]

    return convert


def codes_and_characters():
    """Each code, single byte or two-byte, that converts, with its character, in code order."""
    to_utf8 = converter("UTF-8", "CP932")
    codes = {}
    for code in list(range(0x100)) + PAIRS:
        utf8 = to_utf8(code.to_bytes(1 if code < 0x100 else 2, "big"))
        if utf8 is not None:
            codes[code] = utf8.decode("utf-8")
    return codes


def runs(codes):
    """The two-byte codes outside the user-defined area in runs of consecutive codes, each run
    [first code, text]."""
    result, last = [], None
    for code in PAIRS:
        if code not in codes or code >> 8 in USER_DEFINED:
            continue
        if last is not None and PLACE[code] == PLACE[last] + 1:
            result[-1][1] += codes[code]
        else:
            result.append([code, codes[code]])
        last = code
    return result


def run_lines(first, text):
    """The run's text in lines, each [its first code, its text]; a new line begins at every
    PER_LINE-th trail byte of a lead byte."""
    lines = []
    for i, character in enumerate(text):
        code = PAIRS[PLACE[first] + i]
        if not lines or TRAIL_BYTES.index(code & 0xFF) % PER_LINE == 0:
            lines.append([code, ""])
        lines[-1][1] += character
    return lines


def check_literal(text):
    """Each character must be one UTF-16 unit of a u"" literal, and need no escape there."""
    for character in text:
        if ord(character) > 0xFFFF or ord(character) < 0x20 or character in "\"\\":
            sys.exit("U+%04X cannot stand in the table as it is" % ord(character))


def check_user_defined(codes):
    """The user-defined area must be what cp932.cpp computes: U+E000 on, 188 codes a lead byte."""
    for lead in USER_DEFINED:
        for i, trail in enumerate(TRAIL_BYTES):
            expected = chr(0xE000 + (lead - USER_DEFINED[0]) * len(TRAIL_BYTES) + i)
            if codes.get(lead << 8 | trail) != expected:
                sys.exit("the user-defined code %04X is not %04X" % (lead << 8 | trail, ord(expected)))


def one_way(codes):
    """Characters that the reverse conversion turns into a code whose own character is another
    one: [(character, code)]. A character it turns into nothing must be a language tag, which
    cp932.cpp drops as the C library does."""
    to_cp932 = converter("CP932", "UTF-8")
    found = []
    for c in range(0x110000):
        if 0xD800 <= c <= 0xDFFF:
            continue
        sjis = to_cp932(chr(c).encode("utf-8"))
        if sjis is None:
            continue
        if not sjis:
            if not 0xE0000 <= c <= 0xE007F:
                sys.exit("U+%04X converts to nothing" % c)
            continue
        code = int.from_bytes(sjis, "big")
        if codes.get(code) != chr(c):
            found.append((c, code))
    return found


def main():
    codes = codes_and_characters()
    check_user_defined(codes)
    out = sys.stdout
    out.write(HEADER)
    for first, text in runs(codes):
        check_literal(text)
        lines = run_lines(first, text)
        for i, (start, line) in enumerate(lines):
            opening = "    {0x%04X, u\"" % first if i == 0 else "             u\""
            closing = "\"}," if i == len(lines) - 1 else "\""
            out.write("%s%s%s  // %04X\n" % (opening, line, closing, start))
    out.write(MIDDLE)
    for character, code in one_way(codes):
        out.write("    {0x%04X, 0x%X},  // %s\n" % (character, code, unicodedata.name(chr(character))))
    out.write("};\n")


HEADER = """\
// cp932table: code page 932 as the C library's converter has it (glibc's iconv, "CP932" to and
// from "UTF-8"), the data of cp932.cpp. Written by tools/cp932table.py, which asks the C library
// for every two-byte code and every character:
//     python3 tools/cp932table.py > src/format/cp932table.h
// Its rules for the single bytes and for the user-defined area F040-F9FC stand in cp932.cpp.
#pragma once

#include <cstdint>
#include <string_view>

// A run of consecutive two-byte codes from `first` and the characters they stand for, one
// UTF-16 unit each. The code after another is its next trail byte (0x7F passed over), and after
// the trail byte 0xFC the trail byte 0x40 of the next lead byte (0xE0 after 0x9F).
struct Cp932Run {
    uint16_t first;
    std::u16string_view characters;
};

// Every two-byte code that converts, but for the user-defined area; the comment at the end of a
// line gives the code of its first character.
inline constexpr Cp932Run kCp932Runs[] = {
"""

MIDDLE = """\
};

// The characters that the conversion from Unicode takes to the code of another character, in
// the order of their code points: the code's own character is a look-alike.
struct Cp932OneWay {
    char32_t character;
    uint16_t code;
};

inline constexpr Cp932OneWay kCp932OneWay[] = {
"""

if __name__ == "__main__":
    main()
