// jis: UTF-8, Shift-JIS and JIS X 0208 for the book writer, through iconv's code page 932.
#include "jis.h"

#include <iconv.h>

#include <cerrno>

#include "format/sjis.h"

namespace mkbook {

namespace {

// One conversion descriptor per direction, opened on first use and kept: a book of many entries
// converts many short texts.
iconv_t Descriptor(const char* to, const char* from) {
    static iconv_t toSjis = (iconv_t)-1;
    static iconv_t toUtf8 = (iconv_t)-1;
    iconv_t& cd = std::string_view(to) == "CP932" ? toSjis : toUtf8;
    if (cd == (iconv_t)-1) {
        cd = iconv_open(to, from);
        if (cd == (iconv_t)-1) {
            throw EncodingError(std::string("no conversion from ") + from + " to " + to);
        }
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return cd;
}

std::string Convert(std::string_view text, const char* to, const char* from) {
    iconv_t cd = Descriptor(to, from);
    std::string input(text);
    std::string output(input.size() * 4 + 4, '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    if (result == static_cast<size_t>(-1)) {
        throw EncodingError("cannot convert \"" + std::string(text) + "\" from " + from + " to " + to);
    }
    output.resize(output.size() - outLeft);
    return output;
}

// A byte of a JIS X 0208 code (the viewer takes 0x20 and 0x7F too, the writer never writes them).
bool IsJisCodeByte(unsigned char b) { return b >= 0x21 && b <= 0x7E; }

}  // namespace

std::string SjisFromUtf8(std::string_view utf8) { return Convert(utf8, "CP932", "UTF-8"); }

std::string Utf8FromSjis(std::string_view sjis) { return Convert(sjis, "UTF-8", "CP932"); }

std::string JisFromSjis(std::string_view sjis) {
    std::string jis(sjis);
    for (size_t i = 0; i < jis.size(); i += 2) {
        auto first = static_cast<unsigned char>(jis[i]);
        if (!IsSjisLeadByte(first) || i + 1 == jis.size()) {
            throw EncodingError(std::string("a book text cannot hold the one-byte character 0x") +
                                "0123456789ABCDEF"[first >> 4] + "0123456789ABCDEF"[first & 15]);
        }
        auto second = static_cast<unsigned char>(jis[i + 1]);
        SjisToJisPair(first, second);
        if (!IsJisCodeByte(first) || !IsJisCodeByte(second)) {
            throw EncodingError("a character has no JIS X 0208 code: " + Utf8FromSjis(sjis.substr(i, 2)));
        }
        jis[i] = static_cast<char>(first);
        jis[i + 1] = static_cast<char>(second);
    }
    return jis;
}

std::string JisFromUtf8(std::string_view utf8) { return JisFromSjis(SjisFromUtf8(utf8)); }

}  // namespace mkbook
