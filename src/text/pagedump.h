// pagedump: one 2048-byte page of a file in hexadecimal beside a decoded text column, as the
// viewer's -hd and pglook write it:
//
//   (an empty line)
//   Page = 00000012
//   Offs -0--1--2--3--4--5--6--7--8--9--A--B--C--D--E--F 0123456789ABCDEF   before every 16th line
//   0120 24 22 1F 0A 00 00 00 00 00 00 00 00 00 00 00 00 あ..............     128 lines of 16 bytes
//
// The text column walks the line's bytes: a pair that the rule takes for a double-byte character
// is written as one (never across two lines, so the last byte of a line stands alone), the first
// byte of a gaiji code (0xA0-0xAF) is written "::" together with the byte after it, printable
// ASCII as itself and any other byte as ".". The hexadecimal columns always show the file's bytes.
//
// Where the file ends inside the page, the page ends with the line that holds the file's last
// byte: that line's missing bytes are blank cells, and its text column shows only the bytes it
// has. A page that begins at or after the end of the file is not written.
#pragma once

#include <cstdint>

#include "platform/discfile.h"

// How the text column reads pairs of bytes.
enum class PageText {
    kJisPairs,       // two bytes 0x20-0x7F are a JIS character, written in Shift-JIS
    kShiftJisPairs,  // a Shift-JIS lead byte and trail byte are written as they are
    kSingleBytes,    // no double-byte characters
};

// Writes page `page` (from 1) of `file` to standard output; false, writing nothing, when the file
// ends before the page begins.
bool DumpPage(DiscFile& file, uint32_t page, PageText rule);
