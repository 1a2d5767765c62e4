// dump: looks at the book file without an index: its pages in hexadecimal (-hd), its pages as a
// text stream (-sd), and its copyright text (-cr).
#pragma once

#include <cstdint>

#include "disc/pageent.h"
#include "engine/print.h"

class DiscFile;
class GaijiOutput;
class TextSink;

// How the streams of a book are read: as single-byte text in QZG mode; traced; gaiji through the
// book run's gaiji output; written to a plain sink.
struct StreamReading {
    DiscFile& file;
    bool qzgMode;
    Trace trace;
    const GaijiOutput& gaiji;
    TextSink& sink;
};

// Writes `length` pages of `file` from `startPage` (from 1) in hexadecimal beside their text, up
// to the end of the file. A start page of 0 is a command-line error.
void HexDump(DiscFile& file, uint32_t startPage, uint32_t length, bool qzgMode);

// Writes `length` pages of the book file from `startPage` (from 1) decoded as a text stream, up
// to the end of the file. A start page of 0 is a command-line error.
void StrDump(const StreamReading& reading, uint32_t startPage, uint32_t length);

// Writes the book's copyright text (the area of type 0x02 of `table`); stops the run when the
// book has none.
void ShowCopyright(const StreamReading& reading, const BlockTable& table);
