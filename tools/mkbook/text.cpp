// text: body text and heading streams.
//
// Units are two bytes: a JIS X 0208 character (both bytes 0x21-0x7E), an escape 0x1F nn (the tab
// 0x1F09 and the key start 0x1F41 followed by two parameter bytes), or a gaiji code (first byte
// 0xA0-0xAF). The tab parameter is "indent + 1" in binary-coded decimal, thousands and hundreds
// in the first byte, tens and units in the second, the higher digit in the high half-byte.
#include "text.h"

#include <string>

#include "jis.h"
#include "keys.h"
#include "xlatstr.h"

namespace mkbook {

namespace {

bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool IsJisByte(unsigned char b) { return b >= 0x21 && b <= 0x7E; }

char Byte(unsigned value) { return static_cast<char>(value & 0xFF); }

}  // namespace

Position PositionIn(uint32_t startBlock, uint32_t offset) {
    return {startBlock + offset / kBlockSize, static_cast<uint16_t>(offset % kBlockSize)};
}

std::string JisFromSjis(std::string_view sjis) {
    std::string jis(sjis);
    for (size_t i = 0; i < jis.size(); i += 2) {
        auto first = static_cast<unsigned char>(jis[i]);
        if (!IsLeadByte(first) || i + 1 == jis.size()) {
            throw EncodingError(std::string("a book text cannot hold the one-byte character 0x") +
                                "0123456789ABCDEF"[first >> 4] + "0123456789ABCDEF"[first & 15]);
        }
        auto second = static_cast<unsigned char>(jis[i + 1]);
        SjisToJis(first, second);
        if (!IsJisByte(first) || !IsJisByte(second)) {
            throw EncodingError("a character has no JIS X 0208 code: " + Utf8FromSjis(sjis.substr(i, 2)));
        }
        jis[i] = static_cast<char>(first);
        jis[i + 1] = static_cast<char>(second);
    }
    return jis;
}

std::string WideJisFromUtf8(std::string_view utf8) {
    JapaneseForms forms;
    std::string sjis = SjisFromUtf8(utf8);
    HanToZen(sjis);
    return JisFromSjis(sjis);
}

std::string TabParameter(int indent) {
    int value = indent + 1;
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
    bytes_ += '\x1F';
    bytes_ += static_cast<char>(code);
    return *this;
}

TextStream& TextStream::Tab(int indent) {
    std::string parameter = TabParameter(indent);
    Escape(esc::kTab);
    bytes_ += parameter;
    return *this;
}

TextStream& TextStream::KeyStart(uint16_t parameter) {
    Escape(esc::kKeyStart);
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

TextStream EntryText(const TextStream& head, const std::vector<TextStream>& lines, uint16_t keyParameter) {
    TextStream text;
    text.Escape(esc::kEntryStart).KeyStart(keyParameter).Append(head).KeyEnd().LineEnd();
    for (const TextStream& line : lines) {
        text.Append(line).LineEnd();
    }
    text.Escape(esc::kEntryEnd);
    return text;
}

TextStream HeadingText(const TextStream& heading) {
    TextStream text;
    text.Append(heading).LineEnd();
    return text;
}

}  // namespace mkbook
