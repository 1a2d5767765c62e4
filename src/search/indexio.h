// indexio: the index page reader of a search: one page buffer and its read cursor.
//
// A page is one block of the book file (layout in bookformat.h). Its entries are read only
// through the cursor operations below, which stop the run rather than step outside the page's
// 2044 bytes of entries.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/print.h"
#include "format/bookformat.h"
#include "search/hitlist.h"

class DiscFile;

class PageReader {
public:
    // A reader of the index pages of the book file `file`, whose keys are read in QZG mode when
    // `qzgMode` is set, tracing each page read.
    PageReader(DiscFile& file, bool qzgMode, const Trace& trace) : file_(file), qzgMode_(qzgMode), trace_(trace) {}

    // Reads page `block` of the book file into the buffer, resets the cursor and returns the flags.
    uint8_t IdxPage(uint32_t block);

    // Header fields of the page last read.
    uint8_t PageFlags() const { return page_[kPageFlagsOffset]; }
    uint8_t PageKeyLength() const { return page_[kPageKeyLengthOffset]; }
    uint16_t PageEntryCount() const { return entryCount_; }

    // Whether the entries of the page last read, taken as plain entries of the exact-match layout
    // without id bytes (a length above 0, the key, two text positions), are as many as the header
    // says, begin with no id byte and lie within the page. Moves no cursor.
    bool PageReadsAsPlainEntries() const;

    // Moves the cursor by `step` bytes (backwards too); returns 1.
    int IdxOffset(int16_t step) {
        int position = cursor_ + step;
        if (position < 0 || position > kBodySize) {
            FailOffset(step);
        }
        cursor_ = static_cast<int16_t>(position);
        return 1;
    }

    // Copies `count` bytes from the cursor to `destination` and advances the cursor; returns count.
    uint16_t IdxString(void* destination, uint16_t count) {
        memcpy(destination, IdxField(count), count);
        return count;
    }

    // Numbers at the cursor, most significant byte first.
    uint8_t IdxByte() { return *IdxField(1); }
    uint16_t IdxWord() { return BigEndianWord(IdxField(2)); }
    uint32_t IdxLong() { return BigEndianLong(IdxField(4)); }

    // The text position in the 6 bytes that begin `back` bytes before the cursor, which the
    // cursor has passed already.
    Position PositionBefore(int16_t back) const {
        return PositionAt(page_ + kPageHeaderSize + cursor_ - back);
    }

    // Whether the page holds `size` more bytes at the cursor.
    bool Holds(int size) const { return cursor_ + size <= kBodySize; }

    // The `length` bytes at the cursor, where the page holds them; advances the cursor. They stay
    // there until the next page is read.
    const unsigned char* IdxField(uint16_t length) {
        if (cursor_ + length > kBodySize) {
            FailString(length);
        }
        const unsigned char* field = page_ + kPageHeaderSize + cursor_;
        cursor_ = static_cast<int16_t>(cursor_ + length);
        return field;
    }

    // The key of `length` bytes at the cursor, in Shift-JIS and katakana: the compare form in which
    // every final-level search compares keys (the text ends at a NUL byte, as stored keys may be
    // padded).
    void IdxKey(uint8_t length, std::string& text) { CompareForm(IdxField(length), length, text); }

    // The compare form of the stored key of `length` bytes at `field`.
    void CompareForm(const unsigned char* field, uint8_t length, std::string& text) const;

    bool QzgMode() const { return qzgMode_; }
    const Trace& TraceOf() const { return trace_; }

private:
    static constexpr int kBodySize = static_cast<int>(kPageBodySize);

    // Stop the run: a step or a read would leave the page.
    [[noreturn]] static void FailOffset(int16_t step);
    [[noreturn]] static void FailString(uint16_t count);

    DiscFile& file_;
    bool qzgMode_;
    Trace trace_;
    unsigned char page_[kBlockSize] = {};  // the page last read
    int16_t cursor_ = 0;                   // next byte to read, counted from the end of the header
    uint16_t entryCount_ = 0;              // entry count of the page last read
};
