// bookkey: the comparison of a stored key with a search key on the stored JIS codes.
#include "format/bookkey.h"

#include <algorithm>
#include <cstring>

#include "format/sjis.h"
#include "format/xlatstr.h"

namespace {

constexpr uint8_t kHiraganaRow = 0x24;
constexpr uint8_t kKatakanaRow = 0x25;
constexpr uint8_t kLastHiraganaCell = 0x73;  // ん

bool IsCodeByte(uint8_t byte) { return byte >= 0x21 && byte <= 0x7E; }

bool IsHiragana(uint8_t row, uint8_t cell) { return row == kHiraganaRow && cell <= kLastHiraganaCell; }

// The JIS codes of a Shift-JIS text made of two-byte characters that come from JIS codes, none of
// them hiragana; false for any other text.
bool ToCodes(const std::string& sjis, std::string& codes) {
    if (sjis.size() % 2 != 0) {
        return false;
    }
    codes.resize(sjis.size());
    for (size_t i = 0; i < sjis.size(); i += 2) {
        uint8_t row = static_cast<uint8_t>(sjis[i]);
        uint8_t cell = static_cast<uint8_t>(sjis[i + 1]);
        if (!IsSjisLeadByte(row) || !IsSjisTrailByte(cell)) {
            return false;
        }
        SjisToJisPair(row, cell);
        uint8_t back1 = row, back2 = cell;
        JisToSjisPair(back1, back2);
        if (!IsCodeByte(row) || !IsCodeByte(cell) || IsHiragana(row, cell) || back1 != static_cast<uint8_t>(sjis[i]) ||
            back2 != static_cast<uint8_t>(sjis[i + 1])) {
            return false;
        }
        codes[i] = static_cast<char>(row);
        codes[i + 1] = static_cast<char>(cell);
    }
    return true;
}

}  // namespace

BookKey::BookKey(const std::string& key, bool qzgMode) : qzgMode_(qzgMode) {
    if (qzgMode) {
        codes_ = key;
    }
    byCodes_ = !qzgMode && ToCodes(key, codes_);
}

// The stored key's text ends at its first NUL byte, which has to lie at or after the end of the
// search key for a match, and exactly there for a whole word. Each code of the stored key before it
// stands for one Shift-JIS character of the compare form at the same place, so the first code that
// differs from the search key's decides, whatever bytes follow it.
BookKey::Agreement BookKey::Agrees(const unsigned char* stored, uint8_t length, bool wholeWord) const {
    size_t size = codes_.size();
    if (length < size) {
        return Agreement::kNo;
    }
    if (!byCodes_) {
        return qzgMode_ ? AgreesByBytes(stored, length, wholeWord) : Agreement::kUndecided;
    }
    const auto* codes = reinterpret_cast<const unsigned char*>(codes_.data());
    for (size_t i = 0; i < size; i += 2) {
        uint8_t row = stored[i];
        uint8_t cell = stored[i + 1];
        // The search key's codes are JIS codes and none of them hiragana, so a stored code equal
        // to one (a hiragana code counting as its katakana) is a JIS code too.
        bool same = cell == codes[i + 1] &&
                    (row == codes[i] || (codes[i] == kKatakanaRow && IsHiragana(row, cell)));
        if (!same) {
            return Differing(row, cell);
        }
    }
    return Ends(stored, length, wholeWord) ? Agreement::kYes : Agreement::kNo;
}

BookKey::Agreement BookKey::AgreesByBytes(const unsigned char* stored, uint8_t length, bool wholeWord) const {
    size_t size = codes_.size();
    bool agrees = memchr(stored, 0, size) == nullptr && memcmp(stored, codes_.data(), size) == 0;
    return agrees && Ends(stored, length, wholeWord) ? Agreement::kYes : Agreement::kNo;
}

bool BookKey::Ends(const unsigned char* stored, uint8_t length, bool wholeWord) const {
    size_t size = codes_.size();
    return !wholeWord || size == length || stored[size] == 0;
}

BookKey::Agreement BookKey::Differing(uint8_t row, uint8_t cell) {
    if (row == 0 || cell == 0) {
        return Agreement::kNo;  // the stored text is shorter
    }
    // A byte that is no JIS code leaves it to the compare form; a code that differs decides.
    return IsCodeByte(row) && IsCodeByte(cell) ? Agreement::kNo : Agreement::kUndecided;
}

DescentKey::DescentKey(const std::string& key, bool plainKana, bool qzgMode)
    : key_(key), plainKana_(plainKana), qzgMode_(qzgMode) {}

std::optional<KeyOrder> DescentKey::Order(const unsigned char* stored, uint8_t width) const {
    if (qzgMode_) {
        return std::nullopt;
    }
    size_t length = strnlen(reinterpret_cast<const char*>(stored), width);
    size_t compared = std::min(length, key_.size());
    uint16_t vowel = kVowelAtStart;
    for (size_t i = 0; i < compared; i += 2) {
        if (i + 1 == length || !IsCodeByte(stored[i]) || !IsCodeByte(stored[i + 1])) {
            return std::nullopt;
        }
        uint8_t lead = stored[i], trail = stored[i + 1];
        JisToSjisPair(lead, trail);
        auto code = static_cast<uint16_t>(lead << 8 | trail);
        uint16_t form = plainKana_ ? PlainKanaUnit(code, vowel) : KatakanaUnit(code);
        // The search key's unit, a lone last byte with a NUL after it, as ChkKey reads it (the
        // search key's cut at `width` falls past the stored key's end, as its length does).
        auto high = static_cast<uint8_t>(key_[i]);
        uint8_t low = i + 1 < key_.size() ? static_cast<uint8_t>(key_[i + 1]) : 0;
        auto searched = static_cast<uint16_t>(high << 8 | low);
        if (searched != form) {
            return searched < form ? kKeyBeforeEntry : kKeyAfterEntry;
        }
    }
    return kKeysAgree;
}
