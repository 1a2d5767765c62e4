// Key preparation and the code conversions: what a keyword becomes before it is searched, what
// an index key becomes before it is compared, and the half-width forms the renderers write.
#include "xlatstr.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "extern.h"
#include "print.h"

namespace {

// Turns QZG mode on for the life of one test.
struct QzgMode {
    QzgMode() { gSettings.qzgMode = true; }
    ~QzgMode() { gSettings.qzgMode = false; }
};

std::string Code(unsigned code) {
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

unsigned CodeOf(const std::string& text, size_t i) {
    return static_cast<uint8_t>(text[i]) << 8 | static_cast<uint8_t>(text[i + 1]);
}

// Every katakana ァ-ヶ in code order, and the hiragana ぁ-ん, which run alongside the first 83.
const std::string kAllKatakana =
    "ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトド"
    "ナニヌネノハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロヮワヰヱヲンヴヵヶ";
const std::string kAllHiragana =
    "ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでとど"
    "なにぬねのはばぱひびぴふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわゐゑをん";

// The hiragana at the same place as the katakana `katakana`; empty for ヴヵヶ.
std::string HiraganaOf(unsigned katakana) {
    size_t place = kAllKatakana.find(Code(katakana));
    return place < kAllHiragana.size() ? kAllHiragana.substr(place, 2) : std::string();
}

// What the command line makes of a keyword: key, class and plain-kana form.
struct Prepared {
    std::string key;
    int16_t lng;
    std::string seion;
};

Prepared Prepare(const std::string& word) {
    Prepared p{word, 0, {}};
    UpperKey(p.key);
    HanToZen(p.key);
    HiraToKata(p.key);
    p.lng = KeyClass(p.key);
    SeionKey(p.key, p.seion);
    return p;
}

TEST(KeyPreparation, KeywordsBecomeKeyClassAndPlainKana) {
    struct Case {
        std::string word, key;
        int16_t lng;
        std::string seion;
    };
    const Case cases[] = {
        {"ｶﾞｯｺｳ", "カ゛ッコウ", 1, "カ゛ツコウ"},  // ゛ is no kana, and is copied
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
    QzgMode qzg;
    const std::string words[] = {"abc", "がっこう", "ｶﾞｯｺｳ", "ab-1", ""};
    const std::string keys[] = {"ABC", "がっこう", "ｶﾞｯｺｳ", "AB-1", ""};
    for (size_t i = 0; i < std::size(words); ++i) {
        Prepared p = Prepare(words[i]);
        EXPECT_EQ(p.key, keys[i]) << words[i];
        EXPECT_EQ(p.lng, kAlphabetClass) << words[i];
        EXPECT_EQ(p.seion, keys[i]) << words[i];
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

TEST(UpperKey, AppliesInQzgMode) {
    QzgMode qzg;
    std::string text = "abc ａｂ";
    UpperKey(text);
    EXPECT_EQ(text, "ABC ＡＢ");
}

// The full-width form of every byte, from the rules of the conversion rather than its table.
std::string ExpectedFullWidth(unsigned byte) {
    static const std::pair<unsigned, unsigned> symbols[] = {
        {0x21, 0x8149}, {0x22, 0x8168}, {0x23, 0x8194}, {0x24, 0x8190}, {0x25, 0x8193},
        {0x26, 0x8195}, {0x27, 0x8166}, {0x28, 0x8169}, {0x29, 0x816A}, {0x2A, 0x8196},
        {0x2B, 0x817B}, {0x2C, 0x8143}, {0x2D, 0x817C}, {0x2E, 0x8144}, {0x2F, 0x815E},
        {0x3A, 0x8146}, {0x3B, 0x8147}, {0x3C, 0x8183}, {0x3D, 0x8181}, {0x3E, 0x8184},
        {0x3F, 0x8148}, {0x40, 0x8197}, {0x5B, 0x816D}, {0x5C, 0x818F}, {0x5D, 0x816E},
        {0x5E, 0x814F}, {0x5F, 0x8151}, {0x60, 0x8140}, {0x7B, 0x816F}, {0x7C, 0x8162},
        {0x7D, 0x8170}, {0x7E, 0x8160},
    };
    static const std::string kana =
        "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
        "ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
    if (byte >= '0' && byte <= '9') {
        return Code(0x824F + byte - '0');
    }
    if (byte >= 'A' && byte <= 'Z') {
        return Code(0x8260 + byte - 'A');
    }
    if (byte >= 'a' && byte <= 'z') {
        return Code(0x8281 + byte - 'a');
    }
    for (auto [half, full] : symbols) {
        if (half == byte) {
            return Code(full);
        }
    }
    if (byte >= 0xA1 && byte <= 0xDF) {
        return kana.substr((byte - 0xA1) * 2, 2);
    }
    return "　";  // 0x20, 0x7F-0xA0, and the bytes without a full-width form
}

TEST(HanToZenChar, EveryByte) {
    for (unsigned byte = 0; byte <= 0xFF; ++byte) {
        char out[2] = {0, 0};
        bool converted = HanToZenChar(static_cast<uint8_t>(byte), out);
        EXPECT_EQ(converted, byte >= 0x20 && byte <= 0xDF) << std::hex << byte;
        EXPECT_EQ(std::string(out, 2), ExpectedFullWidth(byte)) << std::hex << byte;
    }
    char out[2];
    HanToZenChar(0xA1, out);
    EXPECT_EQ(CodeOf(std::string(out, 2), 0), 0x8142u);
    HanToZenChar(0xB0, out);
    EXPECT_EQ(CodeOf(std::string(out, 2), 0), 0x815Bu);
    HanToZenChar(0xDE, out);
    EXPECT_EQ(CodeOf(std::string(out, 2), 0), 0x814Au);
    HanToZenChar(0xDF, out);
    EXPECT_EQ(CodeOf(std::string(out, 2), 0), 0x814Bu);
}

TEST(HanToZenChar, ConvertsNothingInQzgMode) {
    QzgMode qzg;
    char out[2];
    EXPECT_FALSE(HanToZenChar('a', out));
    EXPECT_FALSE(HanToZenChar(0xB1, out));
}

// The two width conversions agree: every half-width character that widens narrows back to
// itself, except the two whose full-width forms have no half-width form of their own.
TEST(HanToZenChar, NarrowsBackWithZenToHanChar) {
    for (unsigned byte = 0x21; byte <= 0xDF; ++byte) {
        if (byte >= 0x7F && byte <= 0xA0) {
            continue;
        }
        char wide[2];
        ASSERT_TRUE(HanToZenChar(static_cast<uint8_t>(byte), wide));
        char narrow[3];
        int length = ZenToHanChar(wide[0], wide[1], narrow);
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
        {"ｶﾞｯｺｳ", "カ゛ッコウ"},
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
        size_t length = HanToZen(converted);
        EXPECT_EQ(converted, wide) << text;
        EXPECT_EQ(length, wide.size()) << text;
    }
}

TEST(HanToZen, ChangesNothingInQzgMode) {
    QzgMode qzg;
    std::string text = "abc ｶﾞ";
    EXPECT_EQ(HanToZen(text), 6u);
    EXPECT_EQ(text, "abc ｶﾞ");
}

// Widens a long text with the address space held to little more than the process already has;
// ends the process with the exit status when the message was the expected one, else with 100.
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
    try {
        HanToZen(text);
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    std::string written;
    rewind(err);
    for (int c; (c = fgetc(err)) != EOF;) {
        written += static_cast<char>(c);
    }
    _exit(written == "半角全角変換用ワークメモリーが確保できません．\n" ? status : 100);
}

// The text is grown in place; when the memory for that cannot be had the program stops.
TEST(HanToZen, StopsWhenTheTextCannotGrow) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    EXPECT_EXIT(WidenWithoutMemory(), testing::ExitedWithCode(2), "");
}

TEST(HiraToKata, EveryHiraganaBecomesItsKatakana) {
    std::string text = kAllHiragana;
    HiraToKata(text);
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
        HiraToKata(converted);
        EXPECT_EQ(converted, katakana) << text;
    }
}

TEST(HiraToKata, ChangesNothingInQzgMode) {
    QzgMode qzg;
    std::string text = "がっこう";
    HiraToKata(text);
    EXPECT_EQ(text, "がっこう");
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
        EXPECT_EQ(KeyClass(text), expected) << text;
    }
}

TEST(KeyClass, AlwaysAlphabetInQzgMode) {
    QzgMode qzg;
    EXPECT_EQ(KeyClass("がっこう"), kAlphabetClass);
    EXPECT_EQ(KeyClass("漢字"), kAlphabetClass);
    EXPECT_EQ(KeyClass(""), kAlphabetClass);
}

// Plain form and the vowel of a following ー, by groups of source kana.
struct SeionGroup {
    std::string sources, plain, vowel;
};
const SeionGroup kSeionGroups[] = {
    {"ァア", "ア", "ア"}, {"ィイ", "イ", "イ"}, {"ゥウ", "ウ", "ウ"}, {"ェエ", "エ", "エ"},
    {"ォオ", "オ", "オ"},
    {"カガ", "カ", "ア"}, {"キギ", "キ", "イ"}, {"クグ", "ク", "ウ"}, {"ケゲ", "ケ", "エ"},
    {"コゴ", "コ", "オ"},
    {"サザ", "サ", "ア"}, {"シジ", "シ", "イ"}, {"スズ", "ス", "ウ"}, {"セゼ", "セ", "エ"},
    {"ソゾ", "ソ", "オ"},
    {"タダ", "タ", "ア"}, {"チヂ", "チ", "イ"}, {"ッツヅ", "ツ", "ウ"}, {"テデ", "テ", "エ"},
    {"トド", "ト", "オ"},
    {"ナ", "ナ", "ア"}, {"ニ", "ニ", "イ"}, {"ヌ", "ヌ", "ウ"}, {"ネ", "ネ", "エ"},
    {"ノ", "ノ", "オ"},
    {"ハバパ", "ハ", "ア"}, {"ヒビピ", "ヒ", "イ"}, {"フブプ", "フ", "ウ"},
    {"ヘベペ", "ヘ", "エ"}, {"ホボポ", "ホ", "オ"},
    {"マ", "マ", "ア"}, {"ミ", "ミ", "イ"}, {"ム", "ム", "ウ"}, {"メ", "メ", "エ"},
    {"モ", "モ", "オ"},
    {"ャヤ", "ヤ", "ア"}, {"ュユ", "ユ", "ウ"}, {"ョヨ", "ヨ", "オ"},
    {"ラ", "ラ", "ア"}, {"リ", "リ", "イ"}, {"ル", "ル", "ウ"}, {"レ", "レ", "エ"},
    {"ロ", "ロ", "オ"},
    {"ヮ", "ヮ", "ア"}, {"ワ", "ワ", "ア"}, {"ヰ", "イ", "イ"}, {"ヱ", "エ", "エ"},
    {"ヲ", "ヲ", "オ"}, {"ン", "ン", "ウ"}, {"ヴ", "ヴ", "ヴ"}, {"ヵ", "カ", "ア"},
    {"ヶ", "ケ", "エ"},
};

TEST(SeionKey, EveryKanaAndTheVowelAfterIt) {
    std::set<unsigned> seen;
    for (const SeionGroup& group : kSeionGroups) {
        for (size_t i = 0; i < group.sources.size(); i += 2) {
            unsigned katakana = CodeOf(group.sources, i);
            seen.insert(katakana);
            std::string hiragana = HiraganaOf(katakana);
            for (const std::string& kana : {Code(katakana), hiragana}) {
                if (kana.empty()) {
                    continue;
                }
                std::string plain;
                SeionKey(kana + "ー" + kana + "－", plain);
                EXPECT_EQ(plain, group.plain + group.vowel + group.plain + group.vowel) << kana;
            }
        }
    }
    std::set<unsigned> all;
    for (size_t i = 0; i < kAllKatakana.size(); i += 2) {
        all.insert(CodeOf(kAllKatakana, i));
    }
    EXPECT_EQ(seen, all) << "the groups above cover every katakana once";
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
        SeionKey(source, destination);
        EXPECT_EQ(destination, plain) << source;
    }
}

TEST(SeionKey, ReplacesWhatTheDestinationHeld) {
    std::string destination = "ずっと長い前の内容";
    SeionKey("パー", destination);
    EXPECT_EQ(destination, "ハア");
    std::string text = "ジャー";
    SeionKey(text, text);
    EXPECT_EQ(text, "シヤア");
}

TEST(SeionKey, CopiesInQzgMode) {
    QzgMode qzg;
    std::string destination = "old";
    SeionKey("ガッコー", destination);
    EXPECT_EQ(destination, "ガッコー");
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
        ReverseKey(converted);
        EXPECT_EQ(converted, reversed) << text;
    }
}

TEST(ReverseKey, ReversesBytesInQzgMode) {
    QzgMode qzg;
    std::string text = "abc";
    ReverseKey(text);
    EXPECT_EQ(text, "cba");
    text = "アイ";
    ReverseKey(text);
    EXPECT_EQ(text, "\x43\x83\x41\x83");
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
        JisToSjisChar(first, second);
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
            JisToSjisChar(first, second);
            EXPECT_EQ(Code(first << 8 | second), std::string(sjis, 2)) << std::hex << (j1 << 8 | j2);
            ++compared;
        }
    }
    iconv_close(cd);
    EXPECT_GT(compared, 6000);
}

TEST(JisToSjisChar, NothingInQzgMode) {
    QzgMode qzg;
    uint8_t first = 0x24;
    uint8_t second = 0x22;
    JisToSjisChar(first, second);
    EXPECT_EQ(first, 0x24);
    EXPECT_EQ(second, 0x22);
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
        JisToSjis(converted);
        EXPECT_EQ(converted, sjis);
    }
}

TEST(JisToSjis, NothingInQzgMode) {
    QzgMode qzg;
    std::string text = "\x41\x24\x22\x0A\x21\x21";
    JisToSjis(text);
    EXPECT_EQ(text, "\x41\x24\x22\x0A\x21\x21");
}

std::pair<std::string, int> ZenToHan(const std::string& character) {
    char out[3] = {'?', '?', '?'};
    int length = ZenToHanChar(character[0], character[1], out);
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
        {"漢", "漢"},
        {"α", "α"},
    };
    for (const auto& [full, half] : cases) {
        auto [text, length] = ZenToHan(full);
        EXPECT_EQ(text, half) << full;
        EXPECT_EQ(length, static_cast<int>(half.size())) << full;
    }
}

// Every code from 0x8140 to 0x81AF: the symbols that have a half-width form, and the rest kept.
TEST(ZenToHanChar, EverySymbol) {
    const std::pair<std::string, std::string> symbols[] = {
        {"　", " "},  {"、", "､"},  {"。", "｡"},  {"，", ","},  {"．", "."},   {"・", "･"},
        {"：", ":"},  {"；", ";"},  {"？", "?"},  {"！", "!"},  {"゛", "ﾞ"},   {"゜", "ﾟ"},
        {"＾", "^"},  {"＿", "_"},  {"〆", "ﾒ"},  {"〇", "o"},  {"ー", "ｰ"},   {"―", "-"},
        {"～", "~"},  {"｜", "|"},  {"‘", "`"},  {"’", "'"},  {"“", "\""},  {"”", "\""},
        {"（", "("},  {"）", ")"},  {"［", "["},  {"］", "]"},  {"｛", "{"},   {"｝", "}"},
        {"〈", "<"},  {"〉", ">"},  {"「", "｢"},  {"」", "｣"},  {"＋", "+"},   {"－", "-"},
        {"＝", "="},  {"＜", "<"},  {"＞", ">"},  {"°", "ﾟ"},  {"′", "'"},   {"″", "\""},
        {"￥", "\\"}, {"＄", "$"},  {"％", "%"},  {"＃", "#"},  {"＆", "&"},   {"＊", "*"},
        {"＠", "@"},  {"〓", "="},
    };
    for (unsigned code = 0x8140; code <= 0x81AF; ++code) {
        std::string full = Code(code);
        std::string half = full;
        for (const auto& [symbol, form] : symbols) {
            if (symbol == full) {
                half = form;
            }
        }
        auto [text, length] = ZenToHan(full);
        EXPECT_EQ(text, half) << std::hex << code;
        EXPECT_EQ(length, static_cast<int>(half.size())) << std::hex << code;
    }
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

// Every katakana, and the hiragana at its place, row by row of the syllabary.
TEST(ZenToHanChar, EveryKana) {
    const std::pair<std::string, std::string> rows[] = {
        {"ァアィイゥウェエォオ", "ｧｱｨｲｩｳｪｴｫｵ"},
        {"カガキギクグケゲコゴ", "ｶｶﾞｷｷﾞｸｸﾞｹｹﾞｺｺﾞ"},
        {"サザシジスズセゼソゾ", "ｻｻﾞｼｼﾞｽｽﾞｾｾﾞｿｿﾞ"},
        {"タダチヂッツヅテデトド", "ﾀﾀﾞﾁﾁﾞｯﾂﾂﾞﾃﾃﾞﾄﾄﾞ"},
        {"ナニヌネノ", "ﾅﾆﾇﾈﾉ"},
        {"ハバパヒビピフブプヘベペホボポ", "ﾊﾊﾞﾊﾟﾋﾋﾞﾋﾟﾌﾌﾞﾌﾟﾍﾍﾞﾍﾟﾎﾎﾞﾎﾟ"},
        {"マミムメモ", "ﾏﾐﾑﾒﾓ"},
        {"ャヤュユョヨ", "ｬﾔｭﾕｮﾖ"},
        {"ラリルレロ", "ﾗﾘﾙﾚﾛ"},
        {"ヮワヰヱヲンヴヵヶ", "ﾜﾜｲｴｦﾝｳﾞｶｹ"},
    };
    std::string allKatakana;
    for (const auto& [row, half] : rows) {
        allKatakana += row;
        std::string katakanaForm;
        std::string hiraganaForm;
        std::string hiraganaHalf;
        for (size_t i = 0; i < row.size(); i += 2) {
            katakanaForm += ZenToHan(row.substr(i, 2)).first;
            std::string hiragana = HiraganaOf(CodeOf(row, i));
            if (!hiragana.empty()) {
                hiraganaForm += ZenToHan(hiragana).first;
                hiraganaHalf += ZenToHan(row.substr(i, 2)).first;
            }
        }
        EXPECT_EQ(katakanaForm, half) << row;
        EXPECT_EQ(hiraganaForm, hiraganaHalf) << row;
    }
    EXPECT_EQ(allKatakana, kAllKatakana) << "the rows above cover every katakana in order";
}

TEST(ZenToHanChar, FirstByteAloneInQzgMode) {
    QzgMode qzg;
    for (const std::string character : {"Ａ", "が", "漢", "　"}) {
        auto [text, length] = ZenToHan(character);
        EXPECT_EQ(text, character.substr(0, 1)) << character;
        EXPECT_EQ(length, 1);
    }
}

}  // namespace
