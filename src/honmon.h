// honmon: writes an entry's body text from its text position, plain or as LaTeX; and reads the
// book's text stream (format in bookformat.h), which the other renderers share.
#pragma once

#include <cstddef>
#include <cstdint>

// A place in the book's text stream, which runs on across block boundaries. The bytes after it
// are read from the book file a few dozen at a time.
struct TextCursor {
    uint64_t position = 0;   // the byte of the book file that is read next
    uint8_t ahead[64];       // bytes read ahead: ahead[next] is the byte at `position`
    size_t next = 0;
    size_t end = 0;          // ahead[next] to ahead[end - 1] are read
};

// The place of a text position: `block` (from 1) and a byte offset in it.
TextCursor TextAt(uint32_t block, uint16_t offset);

// Reads on so that at least `count` (at most 2) bytes stand ahead, if the book file holds them.
void ReadAhead(TextCursor& cursor, size_t count);

// The next byte of the text, without moving on; false at the end of the book file.
inline bool PeekTextByte(TextCursor& cursor, uint8_t& byte) {
    if (cursor.end == cursor.next) {
        ReadAhead(cursor, 1);
    }
    if (cursor.end == cursor.next) {
        return false;
    }
    byte = cursor.ahead[cursor.next];
    return true;
}

// Moves on over the byte that PeekTextByte gave.
inline void SkipTextByte(TextCursor& cursor) {
    ++cursor.next;
    ++cursor.position;
}

// The next two bytes of the text; false, with the cursor left where it was, when the book file
// does not hold both.
inline bool ReadTextPair(TextCursor& cursor, uint8_t& b1, uint8_t& b2) {
    if (cursor.end - cursor.next < 2) {
        ReadAhead(cursor, 2);
        if (cursor.end - cursor.next < 2) {
            return false;
        }
    }
    b1 = cursor.ahead[cursor.next];
    b2 = cursor.ahead[cursor.next + 1];
    cursor.next += 2;
    cursor.position += 2;
    return true;
}

// Reads the book's text stream from `block` (from 1) and `offset` and writes it to standard
// output until the entry ends (the end mark count of -e decides how many entry ends that takes),
// or the book file ends. Always returns 1.
int RenderBody(uint32_t block, uint16_t offset);
