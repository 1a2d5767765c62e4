// A stored key compared on its JIS codes agrees with the search key exactly when its compare form
// (Shift-JIS, hiragana made katakana, cut at its first NUL byte) does, for whole words and for
// forward matches, in both modes; and where the codes cannot tell, the comparison says so. Every
// stored key of up to four bytes drawn from bytes at the edges of the code ranges is tried
// against search keys with katakana, other JIS characters and texts that have no JIS codes.
#include "format/bookkey.h"

#include <gtest/gtest.h>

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

// Every text of `length` bytes from kBytes.
void AllTexts(size_t length, std::string& text, std::vector<std::string>& out) {
    if (text.size() == length) {
        out.push_back(text);
        return;
    }
    for (unsigned char byte : kBytes) {
        text.push_back(static_cast<char>(byte));
        AllTexts(length, text, out);
        text.pop_back();
    }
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
    std::vector<std::string> storedKeys;
    std::string text;
    for (size_t length = 0; length <= 4; ++length) {
        AllTexts(length, text, storedKeys);
    }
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

}  // namespace
