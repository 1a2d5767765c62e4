// jis: UTF-8, Shift-JIS and JIS X 0208 for the book writer, through iconv's code page 932.
#include "jis.h"

#include <iconv.h>

#include <cerrno>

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

bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

std::string SjisFromUtf8(std::string_view utf8) { return Convert(utf8, "CP932", "UTF-8"); }

std::string Utf8FromSjis(std::string_view sjis) { return Convert(sjis, "UTF-8", "CP932"); }

void SjisToJis(unsigned char& first, unsigned char& second) {
    int row = (first >= 0xE0 ? first - 0xC1 : first - 0x81) * 2 + 0x21;
    if (second >= 0x9F) {
        ++row;
        second = static_cast<unsigned char>(second - 0x7E);
    } else {
        second = static_cast<unsigned char>(second - (second > 0x7F ? 0x20 : 0x1F));
    }
    first = static_cast<unsigned char>(row);
}

std::string JisFromUtf8(std::string_view utf8) {
    std::string text = SjisFromUtf8(utf8);
    for (size_t i = 0; i < text.size(); i += 2) {
        auto first = static_cast<unsigned char>(text[i]);
        if (!IsLeadByte(first) || i + 1 == text.size()) {
            throw EncodingError("\"" + std::string(utf8) + "\" holds a character without a JIS X 0208 code");
        }
        auto second = static_cast<unsigned char>(text[i + 1]);
        SjisToJis(first, second);
        text[i] = static_cast<char>(first);
        text[i + 1] = static_cast<char>(second);
    }
    return text;
}

}  // namespace mkbook
