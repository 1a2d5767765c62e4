// honmon: decodes an entry's body text from its text position into a sink; and reads the book's
// text stream (format in bookformat.h), which the other decoders share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <string_view>

#include "engine/print.h"
#include "format/bookformat.h"
#include "format/xlatstr.h"
#include "platform/discfile.h"
#include "search/hitlist.h"
#include "text/textsink.h"

class GaijiOutput;

// A place in the book's text stream, which runs on across block boundaries. The bytes after it
// are read from the book file a few dozen at a time.
struct TextCursor {
    DiscFile* file = nullptr;
    uint64_t position = 0;   // the byte of the book file that is read next
    uint8_t ahead[64];       // bytes read ahead: ahead[next] is the byte at `position`
    size_t next = 0;
    size_t end = 0;          // ahead[next] to ahead[end - 1] are read
};

// The place of a text position of `file`.
TextCursor TextAt(DiscFile& file, Position at);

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

// Full-width characters met one after another, handed to a sink together: they are most of a
// text, and every sink writes them as they are. The run is handed on before anything else goes to
// the sink or to the trace.
class CharacterRun {
public:
    explicit CharacterRun(TextSink& sink) : sink_(sink) {}

    // Keeps the JIS character `b1` `b2` in Shift-JIS (in QZG mode as it is).
    void Keep(uint8_t b1, uint8_t b2, bool qzgMode) {
        if (length_ + 2 > sizeof bytes_) {
            Flush();
        }
        JisToSjisChar(b1, b2, qzgMode);
        bytes_[length_++] = static_cast<char>(b1);
        bytes_[length_++] = static_cast<char>(b2);
    }

    // Keeps the JIS characters at the start of the `size` bytes at `codes`, up to the first byte
    // that is not part of one or as far as the run has room; returns how many bytes they take.
    size_t KeepCharacters(const uint8_t* codes, size_t size, bool qzgMode) {
        if (size > sizeof bytes_ - length_) {
            Flush();
            size = std::min(size, sizeof bytes_);
        }
        // A character takes as many bytes in the run as in the text.
        char* out = bytes_ + length_;
        size_t taken = 0;
        for (; taken + 2 <= size && IsJisUnitByte(codes[taken]) && IsJisUnitByte(codes[taken + 1]); taken += 2) {
            uint16_t code = qzgMode ? static_cast<uint16_t>(codes[taken] << 8 | codes[taken + 1])
                                    : kJisToSjis(codes[taken], codes[taken + 1]);
            out[taken] = static_cast<char>(code >> 8);
            out[taken + 1] = static_cast<char>(code);
        }
        length_ += taken;
        return taken;
    }

    void Flush() {
        if (length_ > 0) {
            sink_.Text(std::string_view(bytes_, length_));
            length_ = 0;
        }
    }

private:
    TextSink& sink_;
    char bytes_[256];  // the first length_ hold the run; not cleared, as it is made for every text
    size_t length_ = 0;
};

// Keeps the JIS characters that follow at the cursor in `run`, as far as the bytes read ahead go
// and up to the first unit that is not one: most of a text is such a run, taken here without a
// round through the decoder for each character.
inline void KeepFollowingCharacters(TextCursor& cursor, bool qzgMode, CharacterRun& run) {
    size_t taken = run.KeepCharacters(cursor.ahead + cursor.next, cursor.end - cursor.next, qzgMode);
    cursor.next += taken;
    cursor.position += taken;
}

// Hands the Shift-JIS character `full` to `sink` with its half-width form.
void WriteHalfWidthCharacter(const char full[2], bool qzgMode, TextSink& sink);

// Hands the JIS character `b1` `b2` to `run` in Shift-JIS, inside a half-width run to `sink`
// with its half-width form; in QZG mode the codes stay as they are.
inline void WriteJisCharacter(uint8_t b1, uint8_t b2, bool halfWidth, bool qzgMode, CharacterRun& run,
                              TextSink& sink) {
    if (!halfWidth) {
        run.Keep(b1, b2, qzgMode);
        return;
    }
    run.Flush();
    JisToSjisChar(b1, b2, qzgMode);
    const char full[2] = {static_cast<char>(b1), static_cast<char>(b2)};
    WriteHalfWidthCharacter(full, qzgMode, sink);
}

// How a body text is read: as single-byte text in QZG mode, up to the end mark count of -e.
struct BodyReading {
    bool qzgMode = false;
    int16_t endMarkCount = 1;
    Trace trace;
};

// Decodes the body text at `at` into `sink`, its gaiji as `gaiji` says, until the entry ends (the
// end mark count decides how many entry ends that takes) or the book file ends, and closes it with
// a line end.
void RenderBody(DiscFile& file, Position at, const BodyReading& reading, const GaijiOutput& gaiji, TextSink& sink);
