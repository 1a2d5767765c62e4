// cp932: code page 932 in tables made from the runs of cp932table.h.
//
// Shift-JIS to UTF-8 looks each two-byte code up in one table, made at compile time, with a row
// for each lead byte and a column for each byte after it (those that are no trail byte stand for
// nothing, so that the trail byte needs no test of its own), which holds the code's UTF-8 bytes
// ready to be stored; ASCII is copied eight bytes at a time. Unicode to Shift-JIS looks each
// character up in a table, made at compile time, of the code the C library chooses for it.
#include "format/cp932.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "format/cp932table.h"
#include "format/sjis.h"
#include "format/utf8.h"

namespace {

constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kColumns = 0x100;  // by the byte after the lead byte
constexpr unsigned kRows = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);
constexpr unsigned kCodesPerLead = 0xFC - kFirstTrail;  // the trail bytes, 0x7F not among them

constexpr unsigned kFirstHalfWidth = 0xA1;
constexpr unsigned kLastHalfWidth = 0xDF;
constexpr char32_t kFirstHalfWidthCharacter = 0xFF61;

constexpr unsigned kFirstUserDefined = 0xF040;
constexpr unsigned kLastUserDefined = 0xF9FC;
constexpr char32_t kFirstPrivateUse = 0xE000;
constexpr char32_t kLastPrivateUse = kFirstPrivateUse + 10 * kCodesPerLead - 1;

constexpr char32_t kFirstLanguageTag = 0xE0000;
constexpr char32_t kLastLanguageTag = 0xE007F;

constexpr unsigned RowOf(unsigned lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0x9F - 0x81 + 1); }

constexpr size_t PlaceOf(unsigned code) { return RowOf(code >> 8) * kColumns + (code & 0xFF); }

// The code after `code` in the order of cp932table.h's runs.
constexpr unsigned NextCode(unsigned code) {
    unsigned lead = code >> 8;
    unsigned trail = code & 0xFF;
    if (trail == 0xFC) {
        return (lead == 0x9F ? 0xE0 : lead + 1) << 8 | kFirstTrail;
    }
    return lead << 8 | (trail == 0x7E ? 0x80 : trail + 1);
}

// The character of each two-byte code at its place, 0 for a code that stands for nothing.
using PairTable = std::array<char16_t, kRows * kColumns>;

constexpr void PutPair(PairTable& pairs, unsigned code, char16_t c) {
    if (pairs[PlaceOf(code)] != 0 || c == 0) {
        throw "a code given twice, or given no character";  // stops the compilation
    }
    pairs[PlaceOf(code)] = c;
}

constexpr PairTable MakePairs() {
    PairTable pairs{};
    for (const Cp932Run& run : kCp932Runs) {
        unsigned code = run.first;
        for (char16_t c : run.characters) {
            PutPair(pairs, code, c);
            code = NextCode(code);
        }
    }
    char16_t c = kFirstPrivateUse;
    for (unsigned code = kFirstUserDefined; code <= kLastUserDefined; code = NextCode(code)) {
        PutPair(pairs, code, c++);
    }
    return pairs;
}

constexpr PairTable kPairs = MakePairs();
static_assert(std::count_if(kPairs.begin(), kPairs.end(), [](char16_t c) { return c != 0; }) == 9604);
static_assert(kPairs[PlaceOf(0x8140)] == u'　' && kPairs[PlaceOf(0x889F)] == u'亜' && kPairs[PlaceOf(0xFC4B)] == u'黑');
static_assert(kPairs[PlaceOf(0xF040)] == 0xE000 && kPairs[PlaceOf(0xF9FC)] == kLastPrivateUse);

// The UTF-8 form of each two-byte code at its place, as it is stored: its bytes from the lowest
// one up, and its length in the highest byte; 0 for a code that stands for nothing.
constexpr std::array<uint32_t, kRows * kColumns> MakeUtf8Pairs() {
    std::array<uint32_t, kRows * kColumns> utf8{};
    for (size_t place = 0; place < kPairs.size(); ++place) {
        if (kPairs[place] != 0) {
            char bytes[4] = {};
            uint32_t length = PutUtf8(bytes, kPairs[place]) - bytes;
            for (uint32_t i = 0; i < length; ++i) {
                utf8[place] |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
            }
            utf8[place] |= length << 24;
        }
    }
    return utf8;
}

constexpr auto kUtf8Pairs = MakeUtf8Pairs();
static_assert(std::endian::native == std::endian::little, "the bytes are stored from the lowest one up");

// The place of each lead byte's row in kUtf8Pairs, -1 for a byte that is no lead byte: one look-up
// tells a lead byte and finds its row.
constexpr std::array<int32_t, 256> MakeRowPlaces() {
    std::array<int32_t, 256> places{};
    for (unsigned byte = 0; byte < places.size(); ++byte) {
        places[byte] = IsSjisLeadByte(byte) ? static_cast<int32_t>(RowOf(byte) * kColumns) : -1;
    }
    return places;
}

constexpr auto kRowPlaces = MakeRowPlaces();
static_assert(kRowPlaces[0x81] == 0 && kRowPlaces[0xE0] == (0x9F - 0x81 + 1) * kColumns && kRowPlaces[0xA0] < 0);

// The UTF-8 form, stored as in kUtf8Pairs, of the Shift-JIS form (kJisToSjis) of each pair of
// bytes 0x20-0x7F, at the pair read as one word with its first byte high, less 0x2020; 0 where
// that form is no two-byte code that code page 932 converts: a text's characters go to UTF-8 in
// one look-up each, at the place the pair itself gives.
constexpr unsigned kJisFirst = 0x20;
constexpr unsigned kJisPlaces = (0x7F - kJisFirst) << 8 | (0x7F - kJisFirst);

constexpr size_t JisPlace(uint16_t pair) { return pair - (kJisFirst << 8 | kJisFirst); }

constexpr std::array<uint32_t, kJisPlaces + 1> MakeJisUtf8() {
    std::array<uint32_t, kJisPlaces + 1> utf8{};
    for (unsigned first = kJisFirst; first < 0x80; ++first) {
        for (unsigned second = kJisFirst; second < 0x80; ++second) {
            auto pair = static_cast<uint16_t>(first << 8 | second);
            uint16_t stored = kJisToSjis(pair);
            int32_t rowPlace = kRowPlaces[stored & 0xFF];
            utf8[JisPlace(pair)] = rowPlace < 0 ? 0 : kUtf8Pairs[rowPlace + (stored >> 8)];
        }
    }
    return utf8;
}

constexpr auto kJisUtf8 = MakeJisUtf8();
static_assert(kJisUtf8[JisPlace(0x2422)] == 0x038281E3 && kJisUtf8[JisPlace(0x3021)] == 0x039CBAE4);

constexpr uint64_t kHighBits = 0x8080808080808080;

// Copies the ASCII bytes from `in` up to the first other byte or `end`, eight at a time.
inline void CopyAscii(const unsigned char*& in, const unsigned char* end, char*& out) {
    uint64_t eight;
    while (end - in >= 8 && (memcpy(&eight, in, 8), (eight & kHighBits) == 0)) {
        memcpy(out, &eight, 8);
        in += 8;
        out += 8;
    }
    while (in < end && *in < 0x80) {
        *out++ = static_cast<char>(*in++);
    }
}

// Converts the two-byte codes from `in` that stand for a character, one after another, each
// beginning before `last`.
inline void ConvertPairs(const unsigned char*& in, const unsigned char* last, char*& out) {
    while (in < last) {
        int32_t rowPlace = kRowPlaces[in[0]];
        if (rowPlace < 0) {
            return;
        }
        uint32_t utf8 = kUtf8Pairs[rowPlace + in[1]];
        if (utf8 == 0) {
            return;
        }
        memcpy(out, &utf8, 4);  // the byte after the character is written over next
        out += utf8 >> 24;
        in += 2;
    }
}

// A character and a code that stands for it; the code of a single byte is that byte.
struct CodeOfCharacter {
    char16_t character;
    uint16_t code;
};

constexpr bool IsNecSelection(unsigned code) { return code >= 0xED40 && code <= 0xEEFC; }

constexpr size_t CountRunCharacters() {
    size_t count = 0;
    for (const Cp932Run& run : kCp932Runs) {
        count += run.characters.size();
    }
    return count;
}

constexpr size_t kCodesOfCharacters =
    std::size(kCp932OneWay) + (kLastHalfWidth - kFirstHalfWidth + 1) + CountRunCharacters();

// The codes of the characters below U+10000, but for ASCII and the Private Use Area, which map
// by their arithmetic, in the order in which the C library prefers them for one character: the
// look-alikes' codes, then the codes from the lowest on outside NEC's selection of IBM
// extensions, then those of the selection.
constexpr std::array<CodeOfCharacter, kCodesOfCharacters> ByPreference() {
    std::array<CodeOfCharacter, kCodesOfCharacters> entries{};
    size_t next = 0;
    for (const Cp932OneWay& oneWay : kCp932OneWay) {
        entries[next++] = {static_cast<char16_t>(oneWay.character), oneWay.code};
    }
    for (unsigned byte = kFirstHalfWidth; byte <= kLastHalfWidth; ++byte) {
        entries[next++] = {static_cast<char16_t>(kFirstHalfWidthCharacter + (byte - kFirstHalfWidth)),
                           static_cast<uint16_t>(byte)};
    }
    for (bool necSelection : {false, true}) {
        for (const Cp932Run& run : kCp932Runs) {
            unsigned code = run.first;
            for (char16_t c : run.characters) {
                if (IsNecSelection(code) == necSelection) {
                    entries[next++] = {c, static_cast<uint16_t>(code)};
                }
                code = NextCode(code);
            }
        }
    }
    return entries;
}

static_assert(std::all_of(std::begin(kCp932OneWay), std::end(kCp932OneWay),
                          [](const Cp932OneWay& oneWay) { return oneWay.character <= 0xFFFF; }));

// The code the C library chooses for each character below U+10000, the first of its codes in the
// order of preference; 0 for a character without one. Made when the program is compiled, so that
// no run spends its start sorting the codes.
constexpr auto kCodeOfCharacter = [] {
    std::array<uint16_t, 0x10000> codes{};
    for (const CodeOfCharacter& entry : ByPreference()) {
        if (codes[entry.character] == 0) {
            codes[entry.character] = entry.code;
        }
    }
    return codes;
}();
static_assert(kCodeOfCharacter[u'亜'] == 0x889F && kCodeOfCharacter[0x00A5] == 0x5C && kCodeOfCharacter[0xFF61] == 0xA1);

// The user-defined code of a character of the Private Use Area U+E000-E757.
int UserDefinedCode(char32_t c) {
    unsigned place = c - kFirstPrivateUse;
    unsigned trail = kFirstTrail + place % kCodesPerLead;
    return static_cast<int>((kFirstUserDefined >> 8) + place / kCodesPerLead) << 8 | (trail >= 0x7F ? trail + 1 : trail);
}

// The code of `c`, -1 when it has none.
int CodeOf(char32_t c) {
    if (c < 0x80) {
        return static_cast<int>(c);
    }
    if (c >= kFirstPrivateUse && c <= kLastPrivateUse) {
        return UserDefinedCode(c);
    }
    uint16_t code = c < kCodeOfCharacter.size() ? kCodeOfCharacter[c] : 0;
    return code != 0 ? code : -1;
}

}  // namespace

void Cp932ToUtf8(const unsigned char*& in, const unsigned char* end, char*& out) {
    const unsigned char* p = in;  // kept apart from the caller's variables, which `o` may alias
    char* o = out;
    while (p < end) {
        unsigned byte = *p;
        if (kRowPlaces[byte] >= 0) {
            const unsigned char* before = p;
            ConvertPairs(p, end - 1, o);
            if (p == before) {
                break;  // a lead byte at the end, or one that makes no code with the byte after it
            }
        } else if (byte < 0x80) {
            CopyAscii(p, end, o);
        } else if (byte >= kFirstHalfWidth && byte <= kLastHalfWidth) {
            o = PutUtf8(o, kFirstHalfWidthCharacter + (byte - kFirstHalfWidth));
            ++p;
        } else {
            break;
        }
    }
    in = p;
    out = o;
}

void JisToUtf8(const unsigned char*& in, const unsigned char* end, char*& out) {
    const unsigned char* p = in;  // kept apart from the caller's variables, which `o` may alias
    char* o = out;
    for (const unsigned char* last = end - 1; p < last; p += 2) {
        uint16_t pair;  // loaded with its first byte low
        memcpy(&pair, p, 2);
        uint32_t utf8 = kJisUtf8[JisPlace(__builtin_bswap16(pair))];
        if (utf8 == 0) {
            break;
        }
        memcpy(o, &utf8, 4);  // the byte after the character is written over next
        o += utf8 >> 24;
    }
    in = p;
    out = o;
}

bool AppendCp932(std::string& sjis, char32_t c) {
    if (c >= kFirstLanguageTag && c <= kLastLanguageTag) {
        return true;
    }
    int code = CodeOf(c);
    if (code < 0) {
        return false;
    }
    if (code > 0xFF) {
        sjis += static_cast<char>(code >> 8);
    }
    sjis += static_cast<char>(code & 0xFF);
    return true;
}
