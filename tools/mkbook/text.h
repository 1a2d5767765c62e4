// text: the text streams of a book, its body text and its headings, as the writer builds them
// (their format in bookformat.h). The writer's JIS characters have both bytes in 0x21-0x7E.
//
// A conventional entry reads: 1F02, 1F41 pp pp, the head text, 1F61, 1F0A, body lines each
// ending in 1F0A, 1F03. A heading is its text followed by 1F0A.
//
// Streams are written into areas that begin on a block boundary; a place in a stream is its byte
// offset, and turns into a text position (block from 1, offset in the block) once the area's
// first block is known.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/bookformat.h"

namespace mkbook {

// A text position: a block of the book file, counted from 1, and a byte offset in it.
struct Position {
    uint32_t block = 0;
    uint16_t offset = 0;
    bool operator==(const Position&) const = default;
};

// The position of byte `offset` of an area whose first block is `startBlock`.
Position PositionIn(uint32_t startBlock, uint32_t offset);

// A UTF-8 literal (u8"...") as the std::string that the writer's UTF-8 parameters take. (Plain
// narrow literals of the project are compiled into Shift-JIS, so UTF-8 texts are written u8"".)
inline std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// UTF-8 text to JIS codes, with every ASCII character and half-width katakana widened first to
// its full-width form (by the viewer's own table: a blank becomes the full-width space).
std::string WideJisFromUtf8(std::string_view utf8);

// The two parameter bytes of a tab to `indent`: "indent + 1" as four BCD digits (0-9998).
std::string TabParameter(int indent);

// A text stream under construction. Every call appends and returns the stream.
class TextStream {
public:
    TextStream() = default;
    // A stream holding `utf8` as text.
    explicit TextStream(std::string_view utf8) { Text(utf8); }

    const std::string& Bytes() const { return bytes_; }
    uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }
    bool Empty() const { return bytes_.empty(); }

    TextStream& Text(std::string_view utf8);  // JIS characters, ASCII widened; throws EncodingError
    TextStream& Jis(std::string_view jis);     // JIS codes as they are
    TextStream& Escape(uint8_t code);          // 0x1F code, no parameter bytes
    TextStream& Tab(int indent);               // 0x1F09 and its parameter
    TextStream& KeyStart(uint16_t parameter = 0);
    TextStream& KeyEnd() { return Escape(kKeyEnd); }
    TextStream& LineEnd() { return Escape(kLineEnd); }
    TextStream& Gaiji(uint16_t code);          // the code's two bytes, high first
    TextStream& Raw(std::string_view bytes);   // any bytes
    TextStream& Append(const TextStream& other) { return Raw(other.bytes_); }
    TextStream& Line(std::string_view utf8) { return Text(utf8).LineEnd(); }

private:
    std::string bytes_;
};

// A conventional entry: 1F02, key start, head, key end, line end, each body line with its line
// end, 1F03.
TextStream EntryText(const TextStream& head, const std::vector<TextStream>& lines, uint16_t keyParameter = 0);

// A heading: the text and a line end.
TextStream HeadingText(const TextStream& heading);

}  // namespace mkbook
