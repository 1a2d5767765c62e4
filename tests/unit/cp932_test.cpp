// Code page 932 in tables against the C library's own converter, on every code and every
// character: Shift-JIS to UTF-8 as the console writes it, with its own characters where the
// library refuses a code, and UTF-8 back to Shift-JIS as typed keywords take it.
#include "format/cp932.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/sjis.h"
#include "format/utf8.h"
#include "platform/console.h"
#include "text.h"

namespace {

using mkbook::U8;

// A conversion of the C library's iconv.
class CLibraryConversion {
public:
    CLibraryConversion(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~CLibraryConversion() {
        if (cd_ != (iconv_t)-1) {
            iconv_close(cd_);
        }
    }
    CLibraryConversion(const CLibraryConversion&) = delete;
    CLibraryConversion& operator=(const CLibraryConversion&) = delete;

    bool opened() const { return cd_ != (iconv_t)-1; }

    struct Result {
        std::string out;  // what the characters before the first refused one became
        size_t read;      // the bytes of those characters
        int error;        // 0, or why the rest was refused: EILSEQ, or EINVAL for a character cut short
    };

    Result Convert(std::string_view text) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string in(text);
        std::string out(4 * in.size() + 4, '\0');
        char* from = in.data();
        size_t fromLeft = in.size();
        char* to = out.data();
        size_t toLeft = out.size();
        int error = iconv(cd_, &from, &fromLeft, &to, &toLeft) == static_cast<size_t>(-1) ? errno : 0;
        out.resize(to - out.data());
        return {out, in.size() - fromLeft, error};
    }

private:
    iconv_t cd_;
};

// Every text of one byte, and of two bytes (any byte after any byte).
std::vector<std::string> EveryOneAndTwoByteText() {
    std::vector<std::string> texts;
    for (unsigned first = 0; first < 0x100; ++first) {
        texts.emplace_back(1, static_cast<char>(first));
        for (unsigned second = 0; second < 0x100; ++second) {
            texts.push_back({static_cast<char>(first), static_cast<char>(second)});
        }
    }
    return texts;
}

// What a conversion of the tables (Cp932ToUtf8 unless said) makes of `text` before it stops: the
// UTF-8 and the bytes read.
using TableConverter = void (*)(const unsigned char*&, const unsigned char*, char*&);
std::pair<std::string, size_t> TableConversion(const std::string& text, TableConverter convert = Cp932ToUtf8) {
    std::string out(3 * text.size(), '\0');
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* in = begin;
    char* end = out.data();
    convert(in, begin + text.size(), end);
    out.resize(end - out.data());
    return {out, static_cast<size_t>(in - begin)};
}

std::string Hex(std::string_view bytes) {
    std::string hex;
    for (char byte : bytes) {
        hex += "0123456789ABCDEF"[static_cast<unsigned char>(byte) >> 4];
        hex += "0123456789ABCDEF"[byte & 0xF];
    }
    return hex;
}

// The tables convert what the library converts, stop where it stops, and take as lead bytes, to
// be completed by the next write, just the bytes the library finds cut short.
TEST(Cp932ToUtf8, ConvertsEveryCodeAsTheCLibraryDoes) {
    CLibraryConversion toUtf8("UTF-8", "CP932");
    ASSERT_TRUE(toUtf8.opened());
    for (const std::string& sjis : EveryOneAndTwoByteText()) {
        CLibraryConversion::Result expected = toUtf8.Convert(sjis);
        auto [utf8, read] = TableConversion(sjis);
        ASSERT_EQ(read, expected.read) << Hex(sjis);
        ASSERT_EQ(utf8, expected.out) << Hex(sjis);
        if (sjis.size() == 1) {
            ASSERT_EQ(expected.error == EINVAL, IsSjisLeadByte(static_cast<unsigned char>(sjis[0]))) << Hex(sjis);
        }
    }
}

// Each pair of bytes 0x20-0x7F goes to UTF-8 as its Shift-JIS form does where that form is a
// two-byte code the code page converts, and stops there, converting nothing, where it is not; a
// run stops at its first such pair with the characters before it converted.
TEST(JisToUtf8, ConvertsEachCharacterAsItsShiftJisForm) {
    for (unsigned first = 0x20; first < 0x80; ++first) {
        for (unsigned second = 0x20; second < 0x80; ++second) {
            uint8_t b1 = static_cast<uint8_t>(first), b2 = static_cast<uint8_t>(second);
            JisToSjisPair(b1, b2);
            auto [utf8, read] = TableConversion({static_cast<char>(b1), static_cast<char>(b2)});
            std::string jis = {static_cast<char>(first), static_cast<char>(second)};
            bool converts = read == 2 && IsSjisLeadByte(b1);
            std::pair<std::string, size_t> expected = {converts ? utf8 : "", converts ? 2 : 0};
            ASSERT_EQ(TableConversion(jis, JisToUtf8), expected) << Hex(jis);
        }
    }
    // 亜, あ, then JIS 0x2F21, which has no character, then ア
    std::pair<std::string, size_t> expected = {U8(u8"亜あ"), 4};
    EXPECT_EQ(TableConversion("\x30\x21\x24\x22\x2F\x21\x25\x22", JisToUtf8), expected);
}

const std::string kReplacement = U8(u8"\uFFFD");

// The console's UTF-8 as it was made by the library's conversion: what the library converts, and
// for each code it refuses, two U+2500 for the rule character 0x86A2 and U+FFFD for any other
// pair of a lead and a trail byte or any other byte (the DOS/V display of the unit tests maps
// no display codes).
std::string ThroughTheCLibrary(CLibraryConversion& toUtf8, std::string_view sjis) {
    std::string out;
    while (!sjis.empty()) {
        CLibraryConversion::Result converted = toUtf8.Convert(sjis);
        out += converted.out;
        sjis.remove_prefix(converted.read);
        if (sjis.empty()) {
            break;
        }
        bool pair = sjis.size() >= 2 && IsSjisLeadByte(static_cast<unsigned char>(sjis[0])) &&
                    IsSjisTrailByte(static_cast<unsigned char>(sjis[1]));
        out += pair && sjis.substr(0, 2) == "\x86\xA2" ? U8(u8"──") : kReplacement;
        sjis.remove_prefix(pair ? 2 : 1);
    }
    return out;
}

// Runs of one to three random bytes with runs of ASCII of every length from none to 24 between
// them, so that the eight bytes copied at a time end anywhere in a run.
std::string RandomText(size_t size) {
    std::mt19937 random(932);
    std::uniform_int_distribution<int> anyByte(0, 0xFF);
    std::uniform_int_distribution<int> asciiByte(0, 0x7F);
    std::uniform_int_distribution<int> asciiRun(0, 24);
    std::uniform_int_distribution<int> otherRun(1, 3);
    std::string text;
    while (text.size() < size) {
        for (int n = asciiRun(random); n > 0; --n) {
            text += static_cast<char>(asciiByte(random));
        }
        for (int n = otherRun(random); n > 0; --n) {
            text += static_cast<char>(anyByte(random));
        }
    }
    return text;
}

TEST(ConsoleSjisToUtf8, WhatTheCLibraryRefusesTakesTheConsolesOwnCharacters) {
    CLibraryConversion toUtf8("UTF-8", "CP932");
    ASSERT_TRUE(toUtf8.opened());
    for (const std::string& sjis : EveryOneAndTwoByteText()) {
        ASSERT_EQ(ConsoleSjisToUtf8(sjis), ThroughTheCLibrary(toUtf8, sjis)) << Hex(sjis);
    }
    std::string text = RandomText(1 << 16);
    EXPECT_EQ(ConsoleSjisToUtf8(text), ThroughTheCLibrary(toUtf8, text));
}

// Each character the library's reverse conversion takes, with the very code it chooses where
// several stand for the character (or none, for the language tags it drops), and none of those
// it refuses.
TEST(AppendCp932, ConvertsEveryCharacterAsTheCLibraryDoes) {
    CLibraryConversion toSjis("CP932", "UTF-8");
    ASSERT_TRUE(toSjis.opened());
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        std::string utf8;
        AppendUtf8(utf8, c);
        CLibraryConversion::Result expected = toSjis.Convert(utf8);
        std::string sjis = "a";
        bool mapped = AppendCp932(sjis, c);
        ASSERT_EQ(mapped, expected.error == 0) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(sjis, "a" + expected.out) << std::hex << static_cast<unsigned>(c);
    }
}

}  // namespace
