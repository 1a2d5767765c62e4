// A stored key compared on its JIS codes agrees with the search key exactly when its compare form
// (Shift-JIS, hiragana made katakana, cut at its first NUL byte) does, for whole words and for
// forward matches, in both modes; and where the codes cannot tell, the comparison says so. Every
// stored key of up to four bytes drawn from bytes at the edges of the code ranges is tried
// against search keys with katakana, other JIS characters and texts that have no JIS codes. The
// descent's order of a stored key, worked out code by code, is the order of its compare form
// (katakana, or plain kana with long-vowel marks spelled out) in the same way, for every width.
#include "format/bookkey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "format/chkkey.h"
#include "format/xlatstr.h"

namespace {

// Bytes at the edges: NUL, below and at the ends of the code range (and the cell of ア), the
// hiragana and katakana rows, the last hiragana cell and the one after it, and bytes of Shift-JIS
// and half-width kana.
const unsigned char kBytes[] = {0x00, 0x20, 0x21, 0x22, 0x24, 0x25, 0x73, 0x74, 0x7E, 0x7F, 0x83, 0xB1};

bool ByCompareForm(const std::string& stored, const std::string& key, bool wholeWord, bool qzgMode) {
    std::string form(stored.c_str());
    JisToSjis(form, qzgMode);
    HiraToKata(form, qzgMode);
    return KeyAgrees(form, key, wholeWord ? 0 : 1);
}

// Every text of up to `length` bytes from `bytes`.
template <size_t kCount>
std::vector<std::string> AllTexts(const unsigned char (&bytes)[kCount], size_t length) {
    std::vector<std::string> texts = {""};
    for (size_t from = 0; from < texts.size(); ++from) {
        if (texts[from].size() < length) {
            for (unsigned char byte : bytes) {
                texts.push_back(texts[from] + static_cast<char>(byte));
            }
        }
    }
    return texts;
}

TEST(BookKeyTest, AgreesWithTheCompareFormWhereverItDecides) {
    const std::vector<std::string> keys = {
        "",
        "\x83\x41",          // ア: JIS 0x2522
        "\x83\x94\x83\x41",  // ヴア: the katakana cell after the last hiragana one, then ア
        "\x83\x40\x83\x41",  // ァア
        "\x82\xA0",          // あ: a hiragana search key is compared by its compare form
        "\x81\x40\x83\x41",  // the ideographic space (JIS 0x2121), then ア
        "\xEA\xA4",          // the last JIS row
        "A",                 // no JIS codes
        "\x83",              // a lone lead byte
    };
    const std::vector<std::string> storedKeys = AllTexts(kBytes, 4);
    int decided = 0;
    for (bool qzgMode : {false, true}) {
        for (const std::string& key : keys) {
            BookKey bookKey(key, qzgMode);
            for (bool wholeWord : {true, false}) {
                for (const std::string& stored : storedKeys) {
                    auto agreement = bookKey.Agrees(reinterpret_cast<const unsigned char*>(stored.data()),
                                                    static_cast<uint8_t>(stored.size()), wholeWord);
                    if (agreement == BookKey::Agreement::kUndecided) {
                        continue;
                    }
                    ++decided;
                    ASSERT_EQ(agreement == BookKey::Agreement::kYes, ByCompareForm(stored, key, wholeWord, qzgMode))
                        << "key " << testing::PrintToString(key) << " stored " << testing::PrintToString(stored)
                        << (wholeWord ? " whole word" : " forward") << (qzgMode ? " QZG" : "");
                }
            }
        }
    }
    EXPECT_GT(decided, 0);
}

TEST(BookKeyTest, DecidesOnStoredCodesAndLeavesOtherBytesToTheCompareForm) {
    BookKey key("\x83\x41\x83\x43", false);  // アイ
    struct Case {
        std::string stored;
        bool wholeWord;
        BookKey::Agreement expected;
    };
    using A = BookKey::Agreement;
    const Case cases[] = {
        {"\x25\x22\x25\x24", true, A::kYes},              // アイ
        {"\x24\x22\x24\x24", true, A::kYes},              // あい
        {std::string("\x25\x22\x25\x24\0\0", 6), true, A::kYes},  // padded
        {"\x25\x22\x25\x24\x25\x26", true, A::kNo},       // アイウ, longer
        {"\x25\x22\x25\x24\x25\x26", false, A::kYes},     // a forward match
        {"\x25\x22\x7F\x7F", false, A::kUndecided},       // bytes outside the codes before it is decided
        {"\x25\x23\x7F\x7F", false, A::kNo},              // decided before them
        {"\x25\x22\x25\x24\x7F", false, A::kYes},         // after the search key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.stored));
        EXPECT_EQ(key.Agrees(reinterpret_cast<const unsigned char*>(c.stored.data()),
                             static_cast<uint8_t>(c.stored.size()), c.wholeWord),
                  c.expected);
    }
}

// The order of a stored key by its compare form, as the descent works it out when it converts
// the whole key.
KeyOrder OrderByCompareForm(const std::string& stored, const std::string& key, bool plainKana, uint8_t width) {
    std::string form(stored.c_str(), strnlen(stored.c_str(), width));
    JisToSjis(form, false);
    if (plainKana) {
        SeionKey(form, form, false);
    } else {
        HiraToKata(form, false);
    }
    return ChkKey(form, key.substr(0, width));
}

// Bytes at the edges as above, with the cells of the long-vowel mark (0x213C) and of the
// full-width hyphen (0x215D), which plain-kana forms spell out as the vowel before them.
const unsigned char kDescentBytes[] = {0x00, 0x20, 0x21, 0x22, 0x24, 0x25, 0x3C, 0x5D, 0x73, 0x74, 0x7E, 0x7F, 0x83};

TEST(DescentKeyTest, OrdersAsTheCompareFormWhereverItDecides) {
    const std::vector<std::string> keys = {
        "",
        "\x83\x41",                  // ア
        "\x83\x41\x83\x41",          // アア, the plain kana of あー
        "\x83\x94\x83\x94",          // ヴヴ, the plain kana of ヴー
        "\x82\xA0\x83\x41",          // あア: a hiragana unit in the search key
        "\x81\x5B",                  // ー
        "\x81\x40\x83\x41\x83\x41",  // the ideographic space, then アア
        "A",                          // no JIS codes
        "\x83",                       // a lone lead byte
    };
    const std::vector<std::string> storedKeys = AllTexts(kDescentBytes, 4);
    int decided = 0;
    for (bool plainKana : {false, true}) {
        for (const std::string& key : keys) {
            DescentKey descentKey(key, plainKana, false);
            for (const std::string& stored : storedKeys) {
                for (size_t width = 1; width <= stored.size(); ++width) {
                    std::optional<KeyOrder> order =
                        descentKey.Order(reinterpret_cast<const unsigned char*>(stored.data()), static_cast<uint8_t>(width));
                    if (!order) {
                        continue;
                    }
                    ++decided;
                    ASSERT_EQ(*order, OrderByCompareForm(stored, key, plainKana, static_cast<uint8_t>(width)))
                        << "key " << testing::PrintToString(key) << " stored " << testing::PrintToString(stored)
                        << " width " << width << (plainKana ? " plain kana" : " katakana");
                }
            }
        }
    }
    EXPECT_GT(decided, 0);
}

// Longer keys of kana, voiced and small kana, long-vowel marks and a kanji, drawn at random
// (always the same draws), where the vowels that the marks stand for carry over many units.
TEST(DescentKeyTest, LongerKeysOfKanaAndMarksOrderAsTheirCompareForms) {
    const uint16_t kUnits[] = {0x242B, 0x242C, 0x252B, 0x2522, 0x2422, 0x2424, 0x213C,
                               0x215D, 0x2574, 0x2473, 0x2543, 0x2563, 0x3021};
    std::mt19937 draw(1);
    auto jisKey = [&](size_t units) {
        std::string key;
        for (size_t i = 0; i < units; ++i) {
            uint16_t unit = kUnits[draw() % std::size(kUnits)];
            key += static_cast<char>(unit >> 8);
            key += static_cast<char>(unit & 0xFF);
        }
        return key;
    };
    for (int round = 0; round < 20000; ++round) {
        bool plainKana = round % 2 == 0;
        std::string searchKey = jisKey(1 + draw() % 5);
        JisToSjis(searchKey, false);
        HiraToKata(searchKey, false);
        if (plainKana) {
            SeionKey(searchKey, searchKey, false);
        }
        DescentKey descentKey(searchKey, plainKana, false);
        for (int i = 0; i < 5; ++i) {
            std::string stored = jisKey(1 + draw() % 6);
            auto width = static_cast<uint8_t>(stored.size());
            std::optional<KeyOrder> order = descentKey.Order(reinterpret_cast<const unsigned char*>(stored.data()), width);
            ASSERT_TRUE(order.has_value()) << testing::PrintToString(stored);  // JIS codes only: always decided
            ASSERT_EQ(*order, OrderByCompareForm(stored, searchKey, plainKana, width))
                << "key " << testing::PrintToString(searchKey) << " stored " << testing::PrintToString(stored)
                << (plainKana ? " plain kana" : " katakana");
        }
    }
}

TEST(DescentKeyTest, DecidesOnStoredCodesAndLeavesOtherBytesToTheCompareForm) {
    DescentKey katakana("\x83\x4A\x83\x41", false, false);  // カア
    DescentKey plainKana("\x83\x4A\x83\x41", true, false);  // カア in plain kana
    struct Case {
        const DescentKey& key;
        std::string stored;
        std::optional<KeyOrder> expected;
    };
    const Case cases[] = {
        {plainKana, "\x24\x2C\x21\x3C", kKeysAgree},             // がー
        {katakana, "\x24\x2C\x21\x3C", kKeyBeforeEntry},         // がー: ガ sorts after カ
        {katakana, "\x24\x2B\x24\x22", kKeysAgree},              // かあ
        {katakana, "\x25\x22\x7F\x7F", kKeyAfterEntry},          // ア: decided before the bytes
        {katakana, "\x25\x2B\x7F\x7F", std::nullopt},            // カ, then no codes
        {katakana, "\x25\x2B\x25\x22\x7F\x7F", kKeysAgree},     // カア, then no codes after it
        {katakana, std::string("\x25\x2B\0\0", 4), kKeysAgree},   // カ, padded
        {katakana, "\x25\x2B\x25", std::nullopt},                 // カ and a lone byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.stored));
        EXPECT_EQ(c.key.Order(reinterpret_cast<const unsigned char*>(c.stored.data()),
                              static_cast<uint8_t>(c.stored.size())),
                  c.expected);
    }
    const auto* stored = reinterpret_cast<const unsigned char*>("\x25\x2B");
    EXPECT_EQ(DescentKey("\x83\x4A", false, true).Order(stored, 2), std::nullopt);  // QZG: the compare form decides
}

}  // namespace
