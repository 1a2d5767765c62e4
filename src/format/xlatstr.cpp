// xlatstr: the text conversions of the viewer.
//
// A keyword typed on the command line and a key read from an index page are compared only after
// both are brought into one form. The keyword is upper-cased, widened to full width and turned to
// katakana (its `key`); its plain-kana form (`seion`) drops voicing marks and small kana and
// spells each long-vowel mark out as its vowel, which is the form the kana indexes sort by. The
// class of the key chooses between the kana, notation and alphabet indexes; a backward match
// reverses both forms. Index keys arrive as JIS X 0208 codes and are turned into Shift-JIS first;
// the renderers use the same conversion for the book's text, and the half-width conversion for
// runs the book marks as half-width.
//
// All texts are Shift-JIS (see xlatstr.h for the byte ranges). The functions work in place or
// into a caller's string and allocate nothing of their own, except that widening may have to grow
// the text. In QZG mode the book is single-byte text and the Japanese conversions stand aside.
#include "format/xlatstr.h"

#include <algorithm>
#include <array>
#include <new>
#include <string_view>

#include "engine/print.h"
#include "format/sjis.h"

namespace {

constexpr uint16_t kLongVowelMark = 0x815B;  // ー
constexpr uint16_t kFullWidthHyphen = 0x817C;  // －, taken for ー in plain-kana forms
constexpr uint16_t kFirstHiragana = 0x829F;  // ぁ
constexpr uint16_t kLastHiragana = 0x82F1;   // ん
constexpr uint16_t kFirstKatakana = 0x8340;  // ァ
constexpr uint16_t kLastKatakana = 0x8396;   // ヶ; 0x837F within the row is no character
constexpr uint16_t kFirstSymbol = 0x8140;    // the ideographic space
constexpr uint16_t kLastSymbol = 0x81AF;

// The full-width form of each byte 0x20-0xDF, two bytes an entry. The grave accent and the
// bytes 0x7F-0xA0 have none of their own and take the ideographic space.
constexpr char kFullWidth[] =
    "　！”＃＄％＆’（）＊＋，－．／"  // 0x20
    "０１２３４５６７８９：；＜＝＞？"  // 0x30
    "＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯ"  // 0x40
    "ＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿"  // 0x50
    "　ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏ"  // 0x60
    "ｐｑｒｓｔｕｖｗｘｙｚ｛｜｝～　"  // 0x70
    "　　　　　　　　　　　　　　　　"  // 0x80
    "　　　　　　　　　　　　　　　　"  // 0x90
    "　。「」、・ヲァィゥェォャュョッ"  // 0xA0
    "ーアイウエオカキクケコサシスセソ"  // 0xB0
    "タチツテトナニヌネノハヒフヘホマ"  // 0xC0
    "ミムメモヤユヨラリルレロワン゛゜";  // 0xD0
static_assert(sizeof kFullWidth == 192 * 2 + 1);

// Plain-kana form of each katakana ァ-ヶ in code order (0x837F left out), two bytes an entry; a
// hiragana takes the entry of the katakana at its place.
constexpr char kPlainKana[] =
    "アアイイウウエエオオ"              // ァアィイゥウェエォオ
    "カカキキククケケココ"              // カガキギクグケゲコゴ
    "ササシシススセセソソ"              // サザシジスズセゼソゾ
    "タタチチツツツテテトト"            // タダチヂッツヅテデトド
    "ナニヌネノ"                        // ナニヌネノ
    "ハハハヒヒヒフフフヘヘヘホホホ"    // ハバパヒビピフブプヘベペホボポ
    "マミムメモ"                        // マミムメモ
    "ヤヤユユヨヨ"                      // ャヤュユョヨ
    "ラリルレロ"                        // ラリルレロ
    "ヮワイエヲンヴカケ";               // ヮワヰヱヲンヴヵヶ
static_assert(sizeof kPlainKana == 86 * 2 + 1);

// The vowel that a long-vowel mark after each katakana ァ-ヶ stands for, in the same order. ヴ
// has no vowel of its own here: a mark after it repeats ヴ.
constexpr char kVowel[] =
    "アアイイウウエエオオ"              // ァアィイゥウェエォオ
    "アアイイウウエエオオ"              // カガキギクグケゲコゴ
    "アアイイウウエエオオ"              // サザシジスズセゼソゾ
    "アアイイウウウエエオオ"            // タダチヂッツヅテデトド
    "アイウエオ"                        // ナニヌネノ
    "アアアイイイウウウエエエオオオ"    // ハバパヒビピフブプヘベペホボポ
    "アイウエオ"                        // マミムメモ
    "アアウウオオ"                      // ャヤュユョヨ
    "アイウエオ"                        // ラリルレロ
    "アアイエオウヴアエ";               // ヮワヰヱヲンヴヵヶ
static_assert(sizeof kVowel == 86 * 2 + 1);

// Half-width form of each katakana ァ-ヶ in the same order, two bytes an entry: a half-width
// katakana followed by a blank (that byte alone) or by the voicing mark that goes with it.
constexpr char kHalfWidthKana[] =
    "ｧ ｱ ｨ ｲ ｩ ｳ ｪ ｴ ｫ ｵ "                      // ァアィイゥウェエォオ
    "ｶ ｶﾞｷ ｷﾞｸ ｸﾞｹ ｹﾞｺ ｺﾞ"                      // カガキギクグケゲコゴ
    "ｻ ｻﾞｼ ｼﾞｽ ｽﾞｾ ｾﾞｿ ｿﾞ"                      // サザシジスズセゼソゾ
    "ﾀ ﾀﾞﾁ ﾁﾞｯ ﾂ ﾂﾞﾃ ﾃﾞﾄ ﾄﾞ"                    // タダチヂッツヅテデトド
    "ﾅ ﾆ ﾇ ﾈ ﾉ "                                // ナニヌネノ
    "ﾊ ﾊﾞﾊﾟﾋ ﾋﾞﾋﾟﾌ ﾌﾞﾌﾟﾍ ﾍﾞﾍﾟﾎ ﾎﾞﾎﾟ"          // ハバパヒビピフブプヘベペホボポ
    "ﾏ ﾐ ﾑ ﾒ ﾓ "                                // マミムメモ
    "ｬ ﾔ ｭ ﾕ ｮ ﾖ "                              // ャヤュユョヨ
    "ﾗ ﾘ ﾙ ﾚ ﾛ "                                // ラリルレロ
    "ﾜ ﾜ ｲ ｴ ｦ ﾝ ｳﾞｶ ｹ ";                       // ヮワヰヱヲンヴヵヶ
constexpr int kKanaCount = 86;  // ァ-ヶ
static_assert(sizeof kHalfWidthKana == kKanaCount * 2 + 1);

// The symbols of 0x8140-0x81AF that have a half-width form, each written as the full-width
// symbol followed by its one half-width byte. Every other symbol stays full width.
constexpr char kHalfWidthSymbolPairs[] =
    "　 、､。｡，,．.・･：:；;？?！!゛ﾞ゜ﾟ＾^＿_〆ﾒ〇oーｰ―-～~｜|"
    "‘`’'“\"”\"（(）)［[］]｛{｝}〈<〉>「｢」｣"
    "＋+－-＝=＜<＞>°ﾟ′'″\"￥\\＄$％%＃#＆&＊*＠@〓=";

// The pairs above laid out as one byte per code 0x8140-0x81AF; a blank means no half-width form
// (except at 0x8140, whose form is the blank).
constexpr std::array<uint8_t, kLastSymbol - kFirstSymbol + 1> MakeHalfWidthSymbols() {
    std::array<uint8_t, kLastSymbol - kFirstSymbol + 1> table{};
    table.fill(' ');
    for (size_t i = 0; i + 3 <= sizeof kHalfWidthSymbolPairs - 1; i += 3) {
        unsigned code = static_cast<uint8_t>(kHalfWidthSymbolPairs[i]) << 8 |
                        static_cast<uint8_t>(kHalfWidthSymbolPairs[i + 1]);
        if (code < kFirstSymbol || code > kLastSymbol) {
            throw "symbol outside 0x8140-0x81AF";  // stops the compilation
        }
        table[code - kFirstSymbol] = static_cast<uint8_t>(kHalfWidthSymbolPairs[i + 2]);
    }
    return table;
}
static_assert((sizeof kHalfWidthSymbolPairs - 1) % 3 == 0);
constexpr auto kHalfWidthSymbols = MakeHalfWidthSymbols();

// True when a two-byte character starts at `i`: a lead byte followed by a trail byte.
bool IsDoubleAt(const std::string& text, size_t i) {
    return i + 1 < text.size() && IsSjisLeadByte(static_cast<uint8_t>(text[i])) &&
           IsSjisTrailByte(static_cast<uint8_t>(text[i + 1]));
}

uint16_t CodeAt(std::string_view text, size_t i) {
    return static_cast<uint16_t>(static_cast<uint8_t>(text[i]) << 8 |
                                 static_cast<uint8_t>(text[i + 1]));
}

void PutCode(std::string& text, size_t i, uint16_t code) {
    text[i] = static_cast<char>(code >> 8);
    text[i + 1] = static_cast<char>(code & 0xFF);
}

// Place of a hiragana ぁ-ん or katakana ァ-ヶ in the katakana order (0 ァ ... 85 ヶ), the index of
// the kana tables; -1 for any other code.
int KanaPlace(uint16_t code) {
    if (code >= kFirstHiragana && code <= kLastHiragana) {
        return code - kFirstHiragana;
    }
    if (code >= kFirstKatakana && code <= kLastKatakana) {
        return code - kFirstKatakana - ((code & 0xFF) >= 0x80 ? 1 : 0);
    }
    return -1;
}

// The katakana at `place` of the kana tables.
constexpr uint16_t KatakanaAt(int place) {
    auto code = static_cast<uint16_t>(kFirstKatakana + place);
    return code >= 0x837F ? code + 1 : code;  // the katakana row has no character at 0x837F
}

constexpr uint8_t kVoicedMark = 0xDE;      // ﾞ
constexpr uint8_t kSemiVoicedMark = 0xDF;  // ﾟ

// The voiced and semi-voiced katakana by their half-width forms, as the table of half-width kana
// gives them: [mark - ﾞ][kana - 0xA0], 0 where a kana and a mark are no katakana's form.
constexpr std::array<std::array<uint16_t, 0x40>, 2> MakeVoicedKana() {
    std::array<std::array<uint16_t, 0x40>, 2> table{};
    for (int place = 0; place < kKanaCount; ++place) {
        auto kana = static_cast<uint8_t>(kHalfWidthKana[place * 2]);
        auto mark = static_cast<uint8_t>(kHalfWidthKana[place * 2 + 1]);
        if (mark == kVoicedMark || mark == kSemiVoicedMark) {
            table[mark - kVoicedMark][kana - 0xA0] = KatakanaAt(place);
        }
    }
    return table;
}
constexpr auto kVoicedKana = MakeVoicedKana();
static_assert(kVoicedKana[0][0xB6 - 0xA0] == 0x834B && kVoicedKana[1][0xCA - 0xA0] == 0x8370 &&
              kVoicedKana[0][0xB3 - 0xA0] == 0x8394 && kVoicedKana[0][0xC5 - 0xA0] == 0);  // ｶﾞ ﾊﾟ ｳﾞ ﾅﾞ

// The full-width katakana that the half-width kana `kana` followed by the voicing mark `mark`
// spell (ｶﾞ is ガ, ﾊﾟ is パ, ｳﾞ is ヴ); 0 when they spell none.
uint16_t VoicedKana(char kana, char mark) {
    auto k = static_cast<uint8_t>(kana);
    auto m = static_cast<uint8_t>(mark);
    if (k < 0xA0 || k > 0xDF || (m != kVoicedMark && m != kSemiVoicedMark)) {
        return 0;
    }
    return kVoicedKana[m - kVoicedMark][k - 0xA0];
}

}  // namespace

void UpperKey(std::string& text) {
    for (size_t i = 0; i < text.size();) {
        if (IsDoubleAt(text, i)) {
            uint16_t code = CodeAt(text, i);
            if (code >= 0x8281 && code <= 0x829A) {  // ａ-ｚ
                PutCode(text, i, code - 0x21);
            }
            i += 2;
        } else {
            if (text[i] >= 'a' && text[i] <= 'z') {
                text[i] = static_cast<char>(text[i] - 'a' + 'A');
            }
            i += 1;
        }
    }
}

bool HanToZenChar(uint8_t byte, char out[2], bool qzgMode) {
    if (qzgMode || byte < 0x20 || byte > 0xDF) {
        out[0] = kFullWidth[0];
        out[1] = kFullWidth[1];
        return false;
    }
    out[0] = kFullWidth[(byte - 0x20) * 2];
    out[1] = kFullWidth[(byte - 0x20) * 2 + 1];
    return true;
}

size_t HanToZen(std::string& text, bool qzgMode) {
    if (qzgMode) {
        return text.size();
    }
    std::string wide;
    try {
        wide.reserve(text.size() * 2);
    } catch (const std::bad_alloc&) {
        Fail(Tr("半角全角変換用ワークメモリーが確保できません．\n"));
    }
    for (size_t i = 0; i < text.size();) {
        char full[2];
        if (IsDoubleAt(text, i)) {
            wide.append(text, i, 2);
            i += 2;
        } else if (!HanToZenChar(text[i], full, false)) {
            wide += text[i++];
        } else if (uint16_t voiced = i + 1 < text.size() ? VoicedKana(text[i], text[i + 1]) : 0; voiced != 0) {
            wide += static_cast<char>(voiced >> 8);
            wide += static_cast<char>(voiced);
            i += 2;
        } else {
            wide.append(full, 2);
            i += 1;
        }
    }
    text.swap(wide);
    return text.size();
}

uint16_t KatakanaUnit(uint16_t code) {
    if (code < kFirstHiragana || code > kLastHiragana) {
        return code;
    }
    uint16_t katakana = kFirstKatakana + (code - kFirstHiragana);
    return katakana >= 0x837F ? katakana + 1 : katakana;  // the katakana row has no character at 0x837F
}

// Every index key passes here: the walk works on the bytes themselves.
void HiraToKata(std::string& text, bool qzgMode) {
    if (qzgMode) {
        return;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(text.data());
    for (size_t i = 0, size = text.size(); i < size;) {
        if (i + 1 == size || !IsSjisLeadByte(bytes[i]) || !IsSjisTrailByte(bytes[i + 1])) {
            i += 1;
            continue;
        }
        uint16_t katakana = KatakanaUnit(static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1]));
        bytes[i] = static_cast<uint8_t>(katakana >> 8);
        bytes[i + 1] = static_cast<uint8_t>(katakana);
        i += 2;
    }
}

// A lone byte at the end counts as a unit with a NUL second byte, which is neither kana nor a
// Latin letter.
int16_t KeyClass(const std::string& text, bool qzgMode) {
    if (qzgMode) {
        return kAlphabetClass;
    }
    bool kana = true;
    bool alphabet = true;
    for (size_t i = 0; i < text.size(); i += 2) {
        uint16_t code = i + 1 < text.size() ? CodeAt(text, i) : static_cast<uint8_t>(text[i]) << 8;
        bool isKana = (code >= kFirstHiragana && code <= kLastHiragana) || code == kLongVowelMark ||
                      (code >= kFirstKatakana && code <= kLastKatakana);
        kana = kana && isKana;
        alphabet = alphabet && code >= 0x8260 && code <= 0x829A;
    }
    return kana ? kKanaClass : alphabet ? kAlphabetClass : kNotationClass;
}

uint16_t PlainKanaUnit(uint16_t code, uint16_t& vowel) {
    if (code == kLongVowelMark || code == kFullWidthHyphen) {
        return vowel;
    }
    int place = KanaPlace(code);
    if (place < 0) {
        return code;
    }
    vowel = CodeAt(kVowel, place * 2);
    return CodeAt(kPlainKana, place * 2);
}

// Every unit is written at the place it was read from, so `source` may also be `destination`.
void SeionKey(const std::string& source, std::string& destination, bool qzgMode) {
    if (qzgMode) {
        destination = source;
        return;
    }
    destination.resize(source.size());
    uint16_t vowel = kVowelAtStart;
    for (size_t i = 0; i < source.size(); i += 2) {
        if (i + 1 == source.size()) {
            destination[i] = source[i];
            break;
        }
        PutCode(destination, i, PlainKanaUnit(CodeAt(source, i), vowel));
    }
}

// Each two-byte character has its bytes swapped first, so that reversing the whole text puts
// them back in order.
void ReverseKey(std::string& text, bool qzgMode) {
    if (!qzgMode) {
        for (size_t i = 0; i < text.size();) {
            if (IsDoubleAt(text, i)) {
                std::swap(text[i], text[i + 1]);
                i += 2;
            } else {
                i += 1;
            }
        }
    }
    std::reverse(text.begin(), text.end());
}

uint32_t HexToLong(const char* text) {
    uint32_t number = 0;
    for (; *text != '\0'; ++text) {
        char c = *text;
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        number = number << 4 | digit;
    }
    return number;
}

// Every index key passes here: the walk works on the bytes themselves.
void JisToSjis(std::string& text, bool qzgMode) {
    if (qzgMode) {
        return;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(text.data());
    for (size_t i = 0, size = text.size(); i + 1 < size;) {
        if (IsJisUnitByte(bytes[i]) && IsJisUnitByte(bytes[i + 1])) {
            JisToSjisChar(bytes[i], bytes[i + 1], false);
            i += 2;
        } else {
            i += 1;
        }
    }
}

int ZenToHanChar(uint8_t first, uint8_t second, char out[], bool qzgMode) {
    out[0] = static_cast<char>(first);
    if (qzgMode) {
        out[1] = '\0';
        return 1;
    }
    out[1] = static_cast<char>(second);
    out[2] = '\0';
    uint16_t code = static_cast<uint16_t>(first << 8 | second);

    if (code >= kFirstSymbol && code <= kLastSymbol) {
        uint8_t half = kHalfWidthSymbols[code - kFirstSymbol];
        if (half == ' ' && code != kFirstSymbol) {
            return 2;
        }
        out[0] = static_cast<char>(half);
        out[1] = '\0';
        return 1;
    }
    if ((code >= 0x824F && code <= 0x8258) || (code >= 0x8260 && code <= 0x8279)) {  // ０-９ Ａ-Ｚ
        out[0] = static_cast<char>(second - 0x1F);
        out[1] = '\0';
        return 1;
    }
    if (code >= 0x8281 && code <= 0x829A) {  // ａ-ｚ
        out[0] = static_cast<char>(second - 0x20);
        out[1] = '\0';
        return 1;
    }
    int place = KanaPlace(code);
    if (place < 0) {
        return 2;
    }
    out[0] = kHalfWidthKana[place * 2];
    if (kHalfWidthKana[place * 2 + 1] == ' ') {
        out[1] = '\0';
        return 1;
    }
    out[1] = kHalfWidthKana[place * 2 + 1];
    return 2;
}
