// text: body text and heading streams. The tab parameter is "indent + 1" in binary-coded
// decimal, thousands and hundreds in the first byte, tens and units in the second, the higher
// digit in the high half-byte.
#include "text.h"

#include <string>

#include "format/xlatstr.h"
#include "jis.h"
#include "keys.h"

namespace mkbook {

namespace {

char Byte(unsigned value) { return static_cast<char>(value & 0xFF); }

}  // namespace

// An offset that is an exact multiple of the block size falls at offset 0 of the next block. With
// 2048-byte blocks, offset 5000 from block 10 is block 12, offset 904.
Position PositionIn(uint32_t startBlock, uint32_t offset) {
    return {startBlock + offset / kBlockSize, static_cast<uint16_t>(offset % kBlockSize)};
}

// The widening table works on Shift-JIS, so the text passes through that code first and becomes
// JIS last.
std::string WideJisFromUtf8(std::string_view utf8) {
    std::string sjis = SjisFromUtf8(utf8);
    HanToZen(sjis, kWriterQzgMode);
    return JisFromSjis(sjis);
}

// Indent 1233 gives 1234 and so the bytes 0x12 0x34; indent -1 gives two zero bytes.
std::string TabParameter(int indent) {
    int value = indent + 1;
    // Four decimal digits are all that the two bytes can hold.
    if (value < 0 || value > 9999) {
        throw EncodingError("a tab indent must lie between -1 and 9998");
    }
    int d[4] = {value / 1000, value / 100 % 10, value / 10 % 10, value % 10};
    return {Byte(d[0] << 4 | d[1]), Byte(d[2] << 4 | d[3])};
}

TextStream& TextStream::Text(std::string_view utf8) { return Jis(WideJisFromUtf8(utf8)); }

TextStream& TextStream::Jis(std::string_view jis) {
    bytes_ += jis;
    return *this;
}

TextStream& TextStream::Escape(uint8_t code) {
    bytes_ += static_cast<char>(kEscapeByte);
    bytes_ += static_cast<char>(code);
    return *this;
}

// The parameter is built before the escape is appended, so an indent out of range throws with the
// stream unchanged.
TextStream& TextStream::Tab(int indent) {
    std::string parameter = TabParameter(indent);
    Escape(kTab);
    bytes_ += parameter;
    return *this;
}

TextStream& TextStream::KeyStart(uint16_t parameter) {
    Escape(kKeyStart);
    bytes_ += Byte(parameter >> 8);
    bytes_ += Byte(parameter);
    return *this;
}

TextStream& TextStream::Gaiji(uint16_t code) {
    bytes_ += Byte(code >> 8);
    bytes_ += Byte(code);
    return *this;
}

TextStream& TextStream::Raw(std::string_view bytes) {
    bytes_ += bytes;
    return *this;
}

// The line ends are added here, so `head` and `lines` come without a closing one; an empty line
// still gets its own, and without lines the end mark follows the head's.
TextStream EntryText(const TextStream& head, const std::vector<TextStream>& lines, uint16_t keyParameter) {
    TextStream text;
    text.Escape(kEntryStart).KeyStart(keyParameter).Append(head).KeyEnd().LineEnd();
    for (const TextStream& line : lines) {
        text.Append(line).LineEnd();
    }
    text.Escape(kEntryEnd);
    return text;
}

TextStream HeadingText(const TextStream& heading) {
    TextStream text;
    text.Append(heading).LineEnd();
    return text;
}

}  // namespace mkbook
