// utf8: UTF-8, the encoding of a UTF-8 console and of the characters of gaiji maps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Writes the UTF-8 form of `c` at `out` and returns the end of it: one to four bytes.
inline constexpr char* PutUtf8(char* out, char32_t c) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Appends the UTF-8 form of `c` to `out`.
inline void AppendUtf8(std::string& out, char32_t c) {
    char bytes[4];
    out.append(bytes, PutUtf8(bytes, c) - bytes);
}

// By the length of a UTF-8 sequence: the bits of its first byte that the character keeps, and the
// smallest character that needs that length.
inline constexpr unsigned char kUtf8LeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
inline constexpr char32_t kUtf8Smallest[] = {0, 0, 0x80, 0x800, 0x10000};

// Strict UTF-8 decoding of one character; returns its length, or 0 when the bytes are not UTF-8.
inline size_t DecodeUtf8(const unsigned char* p, size_t left, char32_t& c) {
    size_t length = p[0] < 0x80 ? 1 : (p[0] >> 5) == 0x6 ? 2 : (p[0] >> 4) == 0xE ? 3 : (p[0] >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || length > left) {
        return 0;
    }
    c = p[0] & kUtf8LeadMask[length];
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
        c = c << 6 | (p[i] & 0x3F);
    }
    if (c < kUtf8Smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Hands each character of `utf8` to `visit(c, bytes)`, in order: its code point and its bytes. A
// byte that begins no UTF-8 character is U+FFFD, whose bytes are then its UTF-8 form.
template <typename Visit>
void ForEachUtf8Character(std::string_view utf8, Visit visit) {
    constexpr char32_t kReplacement = 0xFFFD;
    constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        size_t length = DecodeUtf8(bytes + i, utf8.size() - i, c);
        if (length == 0) {
            visit(kReplacement, kReplacementBytes);
            ++i;
        } else {
            visit(c, utf8.substr(i, length));
            i += length;
        }
    }
}
