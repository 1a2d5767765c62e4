// Key preparation and the code conversions: what a keyword becomes before it is searched, what
// an index key becomes before it is compared, and the half-width forms the renderers write.
#include "format/xlatstr.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/print.h"
#include "platform/console.h"

namespace {

// The QZG setting handed to the conversions.
constexpr bool kJapanese = false;
constexpr bool kQzg = true;

std::string Code(unsigned code) {
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Every katakana ァ-ヶ in code order, and the hiragana ぁ-ん, which run alongside the first 83.
const std::string kAllKatakana =
    "ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトド"
    "ナニヌネノハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロヮワヰヱヲンヴヵヶ";
const std::string kAllHiragana =
    "ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでとど"
    "なにぬねのはばぱひびぴふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわゐゑをん";

// What the command line makes of a keyword: key, class and plain-kana form.
struct Prepared {
    std::string key;
    int16_t lng;
    std::string seion;
};

Prepared Prepare(const std::string& word, bool qzgMode = kJapanese) {
    Prepared p{word, 0, {}};
    UpperKey(p.key);
    HanToZen(p.key, qzgMode);
    HiraToKata(p.key, qzgMode);
    p.lng = KeyClass(p.key, qzgMode);
    SeionKey(p.key, p.seion, qzgMode);
    return p;
}

TEST(KeyPreparation, KeywordsBecomeKeyClassAndPlainKana) {
    struct Case {
        std::string word, key;
        int16_t lng;
        std::string seion;
    };
    const Case cases[] = {
        {"ｶﾞｯｺｳ", "ガッコウ", 0, "カツコウ"},  // a half-width kana and its voicing mark are one kana
        {"ﾊﾞﾀｰ", "バター", 0, "ハタア"},
        {"ﾌﾗｲﾊﾟﾝ", "フライパン", 0, "フライハン"},
        {"ｳﾞｧｲｵﾘﾝ", "ヴァイオリン", 0, "ヴアイオリン"},
        {"ﾅﾞｶﾟﾞ", "ナ゛カ゜゛", 1, "ナ゛カ゜゛"},  // marks that make no kana widen alone, and are copied
        {"がっこう", "ガッコウ", 0, "カツコウ"},
        {"ラーメン", "ラーメン", 0, "ラアメン"},
        {"ーア", "ーア", 0, "アア"},  // a leading mark takes ア
        {"ンー", "ンー", 0, "ンウ"},
        {"ヴー", "ヴー", 0, "ヴヴ"},
        {"カ-", "カ－", 1, "カア"},  // － is no kana, but lengthens like ー
        {"abc", "ＡＢＣ", 2, "ＡＢＣ"},
        {"ab1", "ＡＢ１", 1, "ＡＢ１"},
        {"カナ漢字", "カナ漢字", 1, "カナ漢字"},
        {"ｱｲｳ", "アイウ", 0, "アイウ"},
        {"ぴゃー", "ピャー", 0, "ヒヤア"},  // the vowel of a small kana
        {"ｚｅｎ", "ＺＥＮ", 2, "ＺＥＮ"},
        {"ヶ月", "ヶ月", 1, "ケ月"},
        {"", "", 0, ""},
    };
    for (const Case& c : cases) {
        Prepared p = Prepare(c.word);
        EXPECT_EQ(p.key, c.key) << c.word;
        EXPECT_EQ(p.lng, c.lng) << c.word;
        EXPECT_EQ(p.seion, c.seion) << c.word;
    }
}

TEST(KeyPreparation, QzgModeOnlyUpperCases) {
    const std::string words[] = {"abc", "がっこう", "ｶﾞｯｺｳ", "ab-1", "ａｂ", ""};
    const std::string keys[] = {"ABC", "がっこう", "ｶﾞｯｺｳ", "AB-1", "ＡＢ", ""};
    for (size_t i = 0; i < std::size(words); ++i) {
        Prepared p = Prepare(words[i], kQzg);
        EXPECT_EQ(p.key, keys[i]) << words[i];
        EXPECT_EQ(p.lng, kAlphabetClass) << words[i];
        EXPECT_EQ(p.seion, keys[i]) << words[i];
    }
}

// With the QZG setting every Japanese conversion leaves the book's single-byte text alone.
TEST(QzgMode, JapaneseConversionsLeaveTheTextAsItIs) {
    auto hanToZenChar = [](std::string text) {
        char out[2];
        return std::string(HanToZenChar(text[0], out, kQzg) ? "widened" : "kept");
    };
    auto hanToZen = [](std::string text) {
        size_t length = HanToZen(text, kQzg);
        return text + " " + std::to_string(length);
    };
    auto hiraToKata = [](std::string text) {
        HiraToKata(text, kQzg);
        return text;
    };
    auto keyClass = [](std::string text) { return std::to_string(KeyClass(text, kQzg)); };
    auto seionKey = [](std::string text) {
        std::string plain = "old";
        SeionKey(text, plain, kQzg);
        return plain;
    };
    auto reverseKey = [](std::string text) {
        ReverseKey(text, kQzg);
        return text;
    };
    auto jisToSjisChar = [](std::string text) {
        uint8_t first = text[0];
        uint8_t second = text[1];
        JisToSjisChar(first, second, kQzg);
        return std::string{static_cast<char>(first), static_cast<char>(second)};
    };
    auto jisToSjis = [](std::string text) {
        JisToSjis(text, kQzg);
        return text;
    };
    auto zenToHanChar = [](std::string text) {
        char out[3] = {'?', '?', '?'};
        int length = ZenToHanChar(text[0], text[1], out, kQzg);
        return std::string(out) + " " + std::to_string(length);
    };
    struct Case {
        const char* conversion;
        std::function<std::string(std::string)> convert;
        std::string text, result;
    };
    const Case cases[] = {
        {"HanToZenChar", hanToZenChar, "a", "kept"},
        {"HanToZenChar", hanToZenChar, "\xB1", "kept"},
        {"HanToZen", hanToZen, "abc ｶﾞ", "abc ｶﾞ 6"},
        {"HiraToKata", hiraToKata, "がっこう", "がっこう"},
        {"KeyClass", keyClass, "がっこう", "2"},
        {"KeyClass", keyClass, "漢字", "2"},
        {"KeyClass", keyClass, "", "2"},
        {"SeionKey", seionKey, "ガッコー", "ガッコー"},
        {"ReverseKey", reverseKey, "abc", "cba"},
        {"ReverseKey", reverseKey, "アイ", "\x43\x83\x41\x83"},  // byte by byte
        {"JisToSjisChar", jisToSjisChar, "\x24\x22", "\x24\x22"},
        {"JisToSjis", jisToSjis, "\x41\x24\x22\x0A\x21\x21", "\x41\x24\x22\x0A\x21\x21"},
        {"ZenToHanChar", zenToHanChar, "Ａ", "\x82 1"},  // the first byte alone
        {"ZenToHanChar", zenToHanChar, "が", "\x82 1"},
        {"ZenToHanChar", zenToHanChar, "　", "\x81 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.convert(c.text), c.result) << c.conversion << " " << c.text;
    }
}

TEST(UpperKey, UpperCasesLatinLettersOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"abcxyz", "ABCXYZ"},
        {"a1-z@[`{", "A1-Z@[`{"},
        {"ａｂｃｘｙｚ", "ＡＢＣＸＹＺ"},
        {"ＡｚＺ", "ＡＺＺ"},
        {"ぁがゃ", "ぁがゃ"},                     // 0x829F and up are not letters
        {Code(0x8280) + Code(0x829B), Code(0x8280) + Code(0x829B)},
        {"ヂホ", "ヂホ"},                         // trail bytes 'a' and 'z'
        {"aヂzホ", "AヂZホ"},
        {"≠\x81\x40", "≠\x81\x40"},              // ≠ ends in 0x82, and ａ would be 0x8281
        {"x\x82", "X\x82"},                       // a lead byte with nothing after it
        {"\x82 a", "\x82 A"},                     // a lead byte without its trail byte
        {"", ""},
    };
    for (const auto& [text, upper] : cases) {
        std::string converted = text;
        UpperKey(converted);
        EXPECT_EQ(converted, upper) << text;
    }
}

TEST(HanToZenChar, Examples) {
    struct Case {
        unsigned byte;
        bool converted;
        std::string full;
    };
    const Case cases[] = {
        {0x20, true, "　"}, {'0', true, "０"}, {'9', true, "９"}, {'A', true, "Ａ"}, {'z', true, "ｚ"},
        {'!', true, "！"},  {'"', true, "”"},  {'\'', true, "’"}, {'-', true, "－"}, {'/', true, "／"},
        {0x5C, true, "￥"}, {'~', true, "～"},
        {'`', true, "　"},  // the grave accent has no full-width form of its own
        {0x7F, true, "　"}, {0xA0, true, "　"},
        {0xA1, true, "。"}, {0xA6, true, "ヲ"}, {0xB0, true, "ー"}, {0xB1, true, "ア"}, {0xDD, true, "ン"},
        {0xDE, true, "゛"}, {0xDF, true, "゜"},
        {0x00, false, "　"}, {0x1F, false, "　"}, {0xE0, false, "　"}, {0xFF, false, "　"},
    };
    for (const Case& c : cases) {
        char out[2] = {0, 0};
        EXPECT_EQ(HanToZenChar(static_cast<uint8_t>(c.byte), out, kJapanese), c.converted) << std::hex << c.byte;
        EXPECT_EQ(std::string(out, 2), c.full) << std::hex << c.byte;
    }
}

// The two width conversions agree: every half-width character that widens narrows back to
// itself, except the two whose full-width forms have no half-width form of their own.
TEST(HanToZenChar, NarrowsBackWithZenToHanChar) {
    for (unsigned byte = 0x21; byte <= 0xDF; ++byte) {
        if (byte >= 0x7F && byte <= 0xA0) {
            continue;
        }
        char wide[2];
        ASSERT_TRUE(HanToZenChar(static_cast<uint8_t>(byte), wide, kJapanese));
        char narrow[3];
        int length = ZenToHanChar(wide[0], wide[1], narrow, kJapanese);
        if (byte == '/') {
            EXPECT_EQ(std::string(narrow), "／");
        } else if (byte == '`') {
            EXPECT_EQ(std::string(narrow), " ");
        } else {
            EXPECT_EQ(length, 1) << std::hex << byte;
            EXPECT_EQ(std::string(narrow), std::string(1, static_cast<char>(byte)))
                << std::hex << byte;
        }
    }
}

TEST(HanToZen, WidensOneByteCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "ａｂｃ"},
        {"ｶﾞｯｺｳ", "ガッコウ"},                 // a kana and its voicing mark are one kana
        {"ﾅﾞﾟ", "ナ゛゜"},                       // marks that make no kana widen alone
        {"aアbイc", "ａアｂイｃ"},
        {"漢字", "漢字"},
        {"表", "表"},                           // trail byte 0x5C is no yen sign
        {"ソa", "ソａ"},
        {"a\tb\n", "ａ\tｂ\n"},                  // control bytes have no full-width form
        {"`\x7F\x80\xA0", "　　　　"},
        {"\xFD\xFE\xFFx", "\xFD\xFE\xFFｘ"},
        {"x\x81", "ｘ　"},                       // a lead byte alone is a one-byte character
        {"\x81 a", "　　ａ"},
        {"\x81\x7F", "　　"},                   // 0x7F is no trail byte
        {"", ""},
    };
    for (const auto& [text, wide] : cases) {
        std::string converted = text;
        size_t length = HanToZen(converted, kJapanese);
        EXPECT_EQ(converted, wide) << text;
        EXPECT_EQ(length, wide.size()) << text;
    }
}

// Widens a long text with the address space held to little more than the process already has;
// ends the process with the status of the stop when its message was the expected one and nothing
// reached standard error, else with 100.
[[noreturn]] void WidenWithoutMemory() {
    std::string text(16 << 20, 'a');
    FILE* err = tmpfile();
    dup2(fileno(err), STDERR_FILENO);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (4 << 20);
    rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
    int status = -1;
    bool expected = false;
    try {
        HanToZen(text, kJapanese);
    } catch (const Stop& stop) {
        status = stop.status;
        expected = stop.kind == Stop::Kind::kMessage &&
                   stop.message == "半角全角変換用ワークメモリーが確保できません．\n";
    }
    ConsoleFlush(kStderr);
    rewind(err);
    bool nothingWritten = fgetc(err) == EOF;
    _exit(expected && nothingWritten ? status : 100);
}

// The widened text is made beside the text; when the memory for it cannot be had the program
// stops.
TEST(HanToZen, StopsWhenTheTextCannotGrow) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    EXPECT_EXIT(WidenWithoutMemory(), testing::ExitedWithCode(2), "");
}

TEST(HiraToKata, EveryHiraganaBecomesItsKatakana) {
    std::string text = kAllHiragana;
    HiraToKata(text, kJapanese);
    EXPECT_EQ(text, kAllKatakana.substr(0, kAllHiragana.size()));
}

TEST(HiraToKata, LeavesEverythingElse) {
    const std::pair<std::string, std::string> cases[] = {
        {"ひらがなとカタカナ", "ヒラガナトカタカナ"},
        {"ヴヵヶー゛ゝ", "ヴヵヶー゛ゝ"},
        {"aぁbん", "aァbン"},
        {"漢字ａbｶ", "漢字ａbｶ"},
        {"≠\xE0\x40", "≠\xE0\x40"},  // ≠ ends in 0x82; 0x82E0 would be a hiragana
        {"a\x82", "a\x82"},
        {"\x82\x9F", "ァ"},
    };
    for (const auto& [text, katakana] : cases) {
        std::string converted = text;
        HiraToKata(converted, kJapanese);
        EXPECT_EQ(converted, katakana) << text;
    }
}

TEST(KeyClass, ClassOfPreparedKeys) {
    const std::pair<std::string, int16_t> cases[] = {
        {"", kKanaClass},
        {kAllKatakana, kKanaClass},
        {kAllHiragana, kKanaClass},
        {"ラーメン", kKanaClass},
        {"ー", kKanaClass},
        {"Ａ", kAlphabetClass},
        {"ＡＺａｚ", kAlphabetClass},
        {"ＡＢ１", kNotationClass},
        {"アＡ", kNotationClass},
        {"カ－", kNotationClass},
        {"カ゛", kNotationClass},
        {"漢字", kNotationClass},
        {"０", kNotationClass},
        {Code(0x825F), kNotationClass},  // just before Ａ
        {Code(0x829B), kNotationClass},  // just after ｚ, before ぁ
        {Code(0x82F2), kNotationClass},  // just after ん
        {Code(0x8397), kNotationClass},  // just after ヶ
        {"ア\x83", kNotationClass},      // a lone byte is neither kana nor a letter
        {"Ａ\x82", kNotationClass},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(KeyClass(text, kJapanese), expected) << text;
    }
}

// The plain form of a kana, and the vowel that a long-vowel mark after it stands for.
TEST(SeionKey, PlainFormsAndTheirVowels) {
    const std::pair<std::string, std::string> cases[] = {
        {"がー", "カア"}, {"ぎー", "キイ"}, {"ぱー", "ハア"}, {"ぴー", "ヒイ"}, {"づー", "ツウ"}, {"っー", "ツウ"},
        {"ぁー", "アア"}, {"ょー", "ヨオ"}, {"ゅー", "ユウ"}, {"ゃ－", "ヤア"},
        {"ヮー", "ヮア"},  // the small ワ stays small
        {"ゐー", "イイ"}, {"ゑー", "エエ"}, {"をー", "ヲオ"}, {"んー", "ンウ"},
        {"ヴー", "ヴヴ"},  // ヴ keeps its mark and has no vowel of its own
        {"ヵー", "カア"}, {"ヶー", "ケエ"},
    };
    for (const auto& [source, plain] : cases) {
        std::string destination;
        SeionKey(source, destination, kJapanese);
        EXPECT_EQ(destination, plain) << source;
    }
}

// Every katakana ァ-ヶ, row by row: its plain-kana form (voicing marks dropped, small kana made
// big, except that ヮ stays ヮ and ヴ stays ヴ), the vowel that a long-vowel mark after it spells,
// and its half-width form (a voiced kana with ﾞ, a semi-voiced one with ﾟ).
struct KanaRow {
    const char* name;
    std::string katakana, plain, vowels;
    std::vector<std::string> halfWidth;
};

const KanaRow kKanaRows[] = {
    {"ア行", "ァアィイゥウェエォオ", "アアイイウウエエオオ", "アアイイウウエエオオ",
     {"ｧ", "ｱ", "ｨ", "ｲ", "ｩ", "ｳ", "ｪ", "ｴ", "ｫ", "ｵ"}},
    {"カ行", "カガキギクグケゲコゴ", "カカキキククケケココ", "アアイイウウエエオオ",
     {"ｶ", "ｶﾞ", "ｷ", "ｷﾞ", "ｸ", "ｸﾞ", "ｹ", "ｹﾞ", "ｺ", "ｺﾞ"}},
    {"サ行", "サザシジスズセゼソゾ", "ササシシススセセソソ", "アアイイウウエエオオ",
     {"ｻ", "ｻﾞ", "ｼ", "ｼﾞ", "ｽ", "ｽﾞ", "ｾ", "ｾﾞ", "ｿ", "ｿﾞ"}},
    {"タ行", "タダチヂッツヅテデトド", "タタチチツツツテテトト", "アアイイウウウエエオオ",
     {"ﾀ", "ﾀﾞ", "ﾁ", "ﾁﾞ", "ｯ", "ﾂ", "ﾂﾞ", "ﾃ", "ﾃﾞ", "ﾄ", "ﾄﾞ"}},
    {"ナ行", "ナニヌネノ", "ナニヌネノ", "アイウエオ", {"ﾅ", "ﾆ", "ﾇ", "ﾈ", "ﾉ"}},
    {"ハ行", "ハバパヒビピフブプヘベペホボポ", "ハハハヒヒヒフフフヘヘヘホホホ", "アアアイイイウウウエエエオオオ",
     {"ﾊ", "ﾊﾞ", "ﾊﾟ", "ﾋ", "ﾋﾞ", "ﾋﾟ", "ﾌ", "ﾌﾞ", "ﾌﾟ", "ﾍ", "ﾍﾞ", "ﾍﾟ", "ﾎ", "ﾎﾞ", "ﾎﾟ"}},
    {"マ行", "マミムメモ", "マミムメモ", "アイウエオ", {"ﾏ", "ﾐ", "ﾑ", "ﾒ", "ﾓ"}},
    {"ヤ行", "ャヤュユョヨ", "ヤヤユユヨヨ", "アアウウオオ", {"ｬ", "ﾔ", "ｭ", "ﾕ", "ｮ", "ﾖ"}},
    {"ラ行", "ラリルレロ", "ラリルレロ", "アイウエオ", {"ﾗ", "ﾘ", "ﾙ", "ﾚ", "ﾛ"}},
    {"ワ行", "ヮワヰヱヲ", "ヮワイエヲ", "アアイエオ", {"ﾜ", "ﾜ", "ｲ", "ｴ", "ｦ"}},
    {"ン", "ン", "ン", "ウ", {"ﾝ"}},
    {"ヴ", "ヴ", "ヴ", "ヴ", {"ｳﾞ"}},
    {"ヵヶ", "ヵヶ", "カケ", "アエ", {"ｶ", "ｹ"}},
};

// The character at place `n` of a text of two-byte characters.
std::string CharAt(const std::string& text, size_t n) { return text.substr(2 * n, 2); }

// Calls `check` with each katakana of the rows and with the hiragana at its place (ぁ-ん run
// alongside ァ-ン), giving the row and the kana's place in it.
void ForEachKana(const std::function<void(const KanaRow&, size_t, const std::string&)>& check) {
    std::string all;
    size_t place = 0;
    for (const KanaRow& row : kKanaRows) {
        all += row.katakana;
        ASSERT_TRUE(row.plain.size() == row.katakana.size() && row.vowels.size() == row.katakana.size() &&
                    row.halfWidth.size() * 2 == row.katakana.size())
            << row.name;
        for (size_t n = 0; n < row.katakana.size() / 2; ++n, ++place) {
            check(row, n, CharAt(row.katakana, n));
            if (2 * place < kAllHiragana.size()) {
                check(row, n, CharAt(kAllHiragana, place));
            }
        }
    }
    // the rows hold every katakana once, in code order
    EXPECT_EQ(all, kAllKatakana);
}

TEST(SeionKey, EveryKanaHasItsPlainFormAndItsVowel) {
    ForEachKana([](const KanaRow& row, size_t n, const std::string& kana) {
        std::string destination;
        SeionKey(kana, destination, kJapanese);
        EXPECT_EQ(destination, CharAt(row.plain, n)) << row.name << " " << kana;
        SeionKey(kana + "ー", destination, kJapanese);
        EXPECT_EQ(destination, CharAt(row.plain, n) + CharAt(row.vowels, n)) << row.name << " " << kana << "ー";
    });
}

TEST(SeionKey, CopiesWhatIsNoKana) {
    const std::pair<std::string, std::string> cases[] = {
        {"ガッコウ", "カツコウ"},
        {"ーー", "アア"},
        {"キーー", "キイイ"},
        {"キ漢ー", "キ漢イ"},          // the vowel lasts over other characters
        {"ＡＢー", "ＡＢア"},
        {"カ゛ー", "カ゛ア"},
        {Code(0x837F), "ム"},           // the gap in the katakana row reads as its neighbour
        {"ガ\x41", "カ\x41"},           // a lone last byte is copied
        {"\x01ガ", "\x01ガ"},           // units are pairs of bytes from the start
        {"", ""},
    };
    for (const auto& [source, plain] : cases) {
        std::string destination;
        SeionKey(source, destination, kJapanese);
        EXPECT_EQ(destination, plain) << source;
    }
}

TEST(SeionKey, ReplacesWhatTheDestinationHeld) {
    std::string destination = "ずっと長い前の内容";
    SeionKey("パー", destination, kJapanese);
    EXPECT_EQ(destination, "ハア");
    std::string text = "ジャー";
    SeionKey(text, text, kJapanese);
    EXPECT_EQ(text, "シヤア");
}

TEST(ReverseKey, ReversesByCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"アイウ", "ウイア"},
        {"ウ", "ウ"},
        {"aアb", "bアa"},
        {"漢字かな", "なか字漢"},
        {"x\x83", "\x83x"},
        {"", ""},
    };
    for (const auto& [text, reversed] : cases) {
        std::string converted = text;
        ReverseKey(converted, kJapanese);
        EXPECT_EQ(converted, reversed) << text;
    }
}

TEST(HexToLong, ReadsDigitsUpToTheFirstOther) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"1A", 0x1A},
        {"0x10", 0},
        {"", 0},
        {"ff", 0xFF},
        {"aBcDeF", 0xABCDEF},
        {"FFFFFFFF", 0xFFFFFFFF},
        {"123456789", 0x23456789},  // only the last 32 bits remain
        {"7fg1", 0x7F},
        {"-1", 0},
        {" 1", 0},
        {"A121\n", 0xA121},
    };
    for (auto [text, number] : cases) {
        EXPECT_EQ(HexToLong(text), number) << text;
    }
}

TEST(JisToSjisChar, Examples) {
    const std::pair<unsigned, unsigned> cases[] = {
        {0x2121, 0x8140}, {0x2422, 0x82A0}, {0x2341, 0x8260}, {0x2574, 0x8394},
        {0x3021, 0x889F}, {0x5021, 0x989F}, {0x2020, 0xC09E},
        {0x215F, 0x817E}, {0x2160, 0x8180},  // the second byte steps over 0x7F
        {0x5E7E, 0x9FFC}, {0x5F21, 0xE040},  // the first byte steps over 0xA0-0xDF
        {0x7E7E, 0xEFFC}, {0x7F7F, 0xF09F},
    };
    for (auto [jis, sjis] : cases) {
        uint8_t first = jis >> 8;
        uint8_t second = jis & 0xFF;
        JisToSjisChar(first, second, kJapanese);
        EXPECT_EQ(static_cast<unsigned>(first << 8 | second), sjis) << std::hex << jis;
    }
}

// Every assigned JIS X 0208 character against the C library's own conversion of it.
TEST(JisToSjisChar, AgreesWithTheCLibraryOnEveryCharacter) {
    iconv_t cd = iconv_open("SHIFT_JIS", "EUC-JP");
    ASSERT_NE(cd, (iconv_t)-1);
    int compared = 0;
    for (unsigned j1 = 0x21; j1 <= 0x7E; ++j1) {
        for (unsigned j2 = 0x21; j2 <= 0x7E; ++j2) {
            char euc[2] = {static_cast<char>(j1 | 0x80), static_cast<char>(j2 | 0x80)};
            char sjis[4];
            char* in = euc;
            char* out = sjis;
            size_t inLeft = 2;
            size_t outLeft = sizeof sjis;
            if (iconv(cd, &in, &inLeft, &out, &outLeft) == (size_t)-1 || out - sjis != 2) {
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                continue;
            }
            uint8_t first = j1;
            uint8_t second = j2;
            JisToSjisChar(first, second, kJapanese);
            EXPECT_EQ(Code(first << 8 | second), std::string(sjis, 2)) << std::hex << (j1 << 8 | j2);
            ++compared;
        }
    }
    iconv_close(cd);
    EXPECT_GT(compared, 6000);
}

TEST(JisToSjis, PairsBytesFromTheStart) {
    const std::pair<std::string, std::string> cases[] = {
        {"\x41\x24\x22", "\x91\x43\x22"},  // a last byte alone stays
        {"\x24\x22\x0A\x24\x22", "\x82\xA0\x0A\x82\xA0"},
        {"\x0A\x24\x22\x24\x22", "\x0A\x82\xA0\x82\xA0"},
        {"\x24\x22\x80\x24\x22", "\x82\xA0\x80\x82\xA0"},
        {"\x20\x20\x7F\x7F", "\xC0\x9E\xF0\x9F"},  // 0x20 and 0x7F are in range
        {"\x1F\x21\x21\xFF", "\x1F\x81\x40\xFF"},
        {"\x21", "\x21"},
        {"", ""},
    };
    for (const auto& [jis, sjis] : cases) {
        std::string converted = jis;
        JisToSjis(converted, kJapanese);
        EXPECT_EQ(converted, sjis);
    }
}

std::pair<std::string, int> ZenToHan(const std::string& character) {
    char out[3] = {'?', '?', '?'};
    int length = ZenToHanChar(character[0], character[1], out, kJapanese);
    EXPECT_EQ(out[length], '\0') << character;
    return {std::string(out), length};
}

TEST(ZenToHanChar, Examples) {
    const std::pair<std::string, std::string> cases[] = {
        {"　", " "},
        {"／", "／"},
        {"が", "ｶﾞ"},
        {"か", "ｶ"},
        {"ヴ", "ｳﾞ"},
        {"ム", "ﾑ"},  // the first code after the gap in the katakana row
        {"ぱ", "ﾊﾟ"},
        {"ッ", "ｯ"},
        {"ょ", "ｮ"},
        {"ゎ", "ﾜ"},
        {"ゐ", "ｲ"},
        {"を", "ｦ"},
        {"ヵ", "ｶ"},
        {"ヶ", "ｹ"},
        {"、", "､"},
        {"ー", "ｰ"},
        {"￥", "\\"},
        {"〓", "="},
        {"※", "※"},  // a symbol without a half-width form
        {"漢", "漢"},
        {"α", "α"},
    };
    for (const auto& [full, half] : cases) {
        auto [text, length] = ZenToHan(full);
        EXPECT_EQ(text, half) << full;
        EXPECT_EQ(length, static_cast<int>(half.size())) << full;
    }
}

TEST(ZenToHanChar, EveryKanaHasItsHalfWidthForm) {
    ForEachKana([](const KanaRow& row, size_t n, const std::string& kana) {
        auto [text, length] = ZenToHan(kana);
        EXPECT_EQ(text, row.halfWidth[n]) << row.name << " " << kana;
        EXPECT_EQ(length, static_cast<int>(row.halfWidth[n].size())) << row.name << " " << kana;
    });
}

TEST(ZenToHanChar, DigitsAndLetters) {
    for (int i = 0; i < 26; ++i) {
        if (i < 10) {
            EXPECT_EQ(ZenToHan(Code(0x824F + i)).first, std::string(1, static_cast<char>('0' + i)));
        }
        EXPECT_EQ(ZenToHan(Code(0x8260 + i)).first, std::string(1, static_cast<char>('A' + i)));
        EXPECT_EQ(ZenToHan(Code(0x8281 + i)).first, std::string(1, static_cast<char>('a' + i)));
    }
    for (unsigned code : {0x824Eu, 0x8259u, 0x825Fu, 0x827Au, 0x8280u, 0x829Bu, 0x829Eu, 0x82F2u,
                          0x833Fu, 0x8397u}) {
        auto [text, length] = ZenToHan(Code(code));
        EXPECT_EQ(text, Code(code)) << std::hex << code;
        EXPECT_EQ(length, 2) << std::hex << code;
    }
}

}  // namespace
