// honmon: decodes an entry's body text from its text position into a sink; and reads the book's
// text stream (format in bookformat.h), which the other decoders share.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/print.h"
#include "format/bookformat.h"
#include "format/cp932.h"
#include "format/xlatstr.h"
#include "platform/discfile.h"
#include "search/hitlist.h"
#include "text/textsink.h"

class GaijiOutput;

// A place in the book's text stream, which runs on across block boundaries. The bytes after it
// are read from the book file a few dozen at a time.
struct TextCursor {
    DiscFile* file = nullptr;
    uint64_t start = 0;      // the byte of the book file that ahead[0] holds
    uint8_t ahead[64];       // bytes read ahead: ahead[next] is the one read next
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
inline void SkipTextByte(TextCursor& cursor) { ++cursor.next; }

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
    return true;
}

// How many bytes at the start of the `size` bytes at `codes` make JIS characters: pairs of bytes
// 0x20-0x7F, up to the first byte that is not one. Eight bytes are tested at once: a byte is one
// when its high bit is clear and adding 0x60 sets it. A byte with its high bit set may carry into
// the bytes after it, but the first byte that fails is found all the same.
inline size_t JisCharactersLength(const uint8_t* codes, size_t size) {
    constexpr uint64_t kHighBits = 0x8080808080808080;
    constexpr uint64_t kUpFrom0x20 = 0x6060606060606060;
    static_assert(std::endian::native == std::endian::little, "the lowest byte is the first one");
    size_t length = 0;
    for (; size - length >= 8; length += 8) {
        uint64_t eight;
        memcpy(&eight, codes + length, 8);
        if (uint64_t failed = (eight | ~(eight + kUpFrom0x20)) & kHighBits; failed != 0) {
            return length + (static_cast<size_t>(std::countr_zero(failed)) / 8 & ~size_t{1});
        }
    }
    while (size - length >= 2 && IsJisUnitByte(codes[length]) && IsJisUnitByte(codes[length + 1])) {
        length += 2;
    }
    return length;
}

// Moves back over the two bytes that ReadTextPair gave last, which stay read ahead, so that they
// are read again.
inline void UnreadTextPair(TextCursor& cursor) { cursor.next -= 2; }

// Full-width characters met one after another, handed to a sink together: they are most of a
// text, and every sink writes them as they are. The run is handed on before anything else goes to
// the sink or to the trace. `Sink` is TextSink, or a sink class whose calls are then made
// directly. A sink that lends room in its own buffer (TextRoom, TextWritten) gets the characters
// converted straight into it, each added as it is kept, so that nothing waits in the run.
template <class Sink>
class CharacterRun {
public:
    explicit CharacterRun(Sink& sink) : sink_(sink) {}

    // Keeps the JIS character `b1` `b2`: in UTF-8 where the sink takes it so, else in Shift-JIS (in
    // QZG mode as it is).
    void Keep(uint8_t b1, uint8_t b2, bool qzgMode) {
        if (const uint8_t codes[] = {b1, b2}; !qzgMode && KeepInUtf8(codes, 2) == 2) {
            return;
        }
        JisToSjisChar(b1, b2, qzgMode);
        char* out = Room(2);
        out[0] = static_cast<char>(b1);
        out[1] = static_cast<char>(b2);
        Kept(2);
    }

    // Keeps the JIS characters at the start of the `size` bytes at `codes`, up to the first byte
    // that is not part of one, at most kMostAtOnce bytes; returns how many bytes they take.
    size_t KeepCharacters(const uint8_t* codes, size_t size, bool qzgMode) {
        size_t taken = JisCharactersLength(codes, std::min(size, kMostAtOnce));
        size_t inUtf8 = qzgMode ? 0 : KeepInUtf8(codes, taken);
        // A character takes as many bytes in Shift-JIS as in the text.
        size_t left = taken - inUtf8;
        if (left == 0) {
            return taken;
        }
        char* out = Room(left);
        if (qzgMode) {
            memcpy(out, codes, left);
        } else {
            for (size_t i = 0; i < left; i += 2) {
                uint16_t pair;  // loaded with its first byte low
                memcpy(&pair, codes + inUtf8 + i, 2);
                uint16_t stored = kJisToSjis(__builtin_bswap16(pair));
                memcpy(out + i, &stored, 2);
            }
        }
        Kept(left);
        return taken;
    }

    // Hands the characters kept to the sink (where they are written in place, they are there).
    void Flush() {
        if (!kInPlace && length_ > 0) {
            sink_.Text(std::string_view(bytes_, length_));
            length_ = 0;
        }
    }

private:
    static constexpr bool kInPlace = requires(Sink& sink, size_t size) {
        sink.TextRoom(size);
        sink.TextWritten(size);
    };
    // A sink that takes UTF-8 in place where the console is UTF-8 (Utf8Room, Utf8Written).
    static constexpr bool kInUtf8 = requires(Sink& sink, size_t size) {
        sink.Utf8Room(size);
        sink.Utf8Written(size);
    };
    static constexpr size_t kMostAtOnce = 256;  // bytes kept by one call

    // Converts the first characters of the `size` bytes at `codes` straight into UTF-8 where the
    // sink takes them so (as far as code page 932 converts their Shift-JIS forms); returns how
    // many bytes it took.
    size_t KeepInUtf8(const uint8_t* codes, size_t size) {
        if constexpr (kInUtf8) {
            if (char* out = sink_.Utf8Room(3 * size)) {
                const unsigned char* in = codes;
                char* end = out;
                JisToUtf8(in, codes + size, end);
                sink_.Utf8Written(static_cast<size_t>(end - out));
                return static_cast<size_t>(in - codes);
            }
        }
        return 0;
    }

    // Where the next `size` bytes of the run are written.
    char* Room(size_t size) {
        if constexpr (kInPlace) {
            return sink_.TextRoom(size);
        } else {
            if (size > sizeof bytes_ - length_) {
                Flush();
            }
            return bytes_ + length_;
        }
    }

    // Adds the `size` bytes written at Room to the run.
    void Kept(size_t size) {
        if constexpr (kInPlace) {
            sink_.TextWritten(size);
        } else {
            length_ += size;
        }
    }

    Sink& sink_;
    // The run, where it is not written in place: the first length_ bytes of bytes_, which are not
    // cleared, as the run is made for every text.
    char bytes_[kMostAtOnce];
    size_t length_ = 0;
};

// Keeps the JIS characters that follow at the cursor in `run`, as far as the bytes read ahead go
// and up to the first unit that is not one: most of a text is such a run, taken here without a
// round through the decoder for each character. Takes at least one when the cursor is at one.
template <class Sink>
void KeepFollowingCharacters(TextCursor& cursor, bool qzgMode, CharacterRun<Sink>& run) {
    cursor.next += run.KeepCharacters(cursor.ahead + cursor.next, cursor.end - cursor.next, qzgMode);
}

// Hands the Shift-JIS character `full` to `sink` with its half-width form.
void WriteHalfWidthCharacter(const char full[2], bool qzgMode, TextSink& sink);

// Hands the JIS character `b1` `b2` to `run` in Shift-JIS, inside a half-width run to `sink`
// with its half-width form; in QZG mode the codes stay as they are.
template <class Sink>
void WriteJisCharacter(uint8_t b1, uint8_t b2, bool halfWidth, bool qzgMode, CharacterRun<Sink>& run, Sink& sink) {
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
// The same into plain text, the sink's calls made directly rather than through its table of
// virtual functions: most runs write plain text, and a text makes a call for each of its escapes.
void RenderBody(DiscFile& file, Position at, const BodyReading& reading, const GaijiOutput& gaiji, PlainSink& sink);
