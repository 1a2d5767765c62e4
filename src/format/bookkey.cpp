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

// Whether the code `row` `cell` is a katakana that a hiragana code counts as (ァ-ン, not ヴヵヶ).
bool HasHiragana(uint8_t row, uint8_t cell) { return row == kKatakanaRow && cell <= kLastHiraganaCell; }

// The JIS code (row high) of the Shift-JIS two-byte character `sjis`; 0 when it comes from none.
uint16_t JisCodeOf(uint16_t sjis) {
    auto lead = static_cast<uint8_t>(sjis >> 8), trail = static_cast<uint8_t>(sjis);
    if (!IsSjisLeadByte(lead) || !IsSjisTrailByte(trail)) {
        return 0;
    }
    uint8_t row = lead, cell = trail;
    SjisToJisPair(row, cell);
    uint8_t backLead = row, backTrail = cell;
    JisToSjisPair(backLead, backTrail);
    if (!IsCodeByte(row) || !IsCodeByte(cell) || backLead != lead || backTrail != trail) {
        return 0;
    }
    return static_cast<uint16_t>(row << 8 | cell);
}

// The JIS codes of a Shift-JIS text made of two-byte characters that come from JIS codes, none of
// them hiragana; false for any other text.
bool ToCodes(const std::string& sjis, std::string& codes) {
    if (sjis.size() % 2 != 0) {
        return false;
    }
    codes.resize(sjis.size());
    for (size_t i = 0; i < sjis.size(); i += 2) {
        auto lead = static_cast<uint8_t>(sjis[i]), trail = static_cast<uint8_t>(sjis[i + 1]);
        uint16_t code = JisCodeOf(static_cast<uint16_t>(lead << 8 | trail));
        auto row = static_cast<uint8_t>(code >> 8), cell = static_cast<uint8_t>(code);
        if (code == 0 || IsHiragana(row, cell)) {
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
    if (byCodes_) {
        hiraganaCodes_ = codes_;
        for (size_t i = 0; i < codes_.size(); i += 2) {
            auto row = static_cast<uint8_t>(codes_[i]), cell = static_cast<uint8_t>(codes_[i + 1]);
            if (HasHiragana(row, cell)) {
                hiraganaCodes_[i] = static_cast<char>(kHiraganaRow);
            }
        }
    }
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
    // The search key's codes are JIS codes and none of them hiragana, so a stored code equal to
    // one, or to the hiragana code that counts as its katakana, is a JIS code too. Two codes are
    // compared at once where both are in one of the two forms, as most of a stored key's are.
    const char* codes = codes_.data();
    const char* hiragana = hiraganaCodes_.data();
    size_t i = 0;
    for (uint32_t pair, inCodes, inHiragana; i + 4 <= size; i += 4) {
        memcpy(&pair, stored + i, 4);
        memcpy(&inCodes, codes + i, 4);
        memcpy(&inHiragana, hiragana + i, 4);
        if (pair != inCodes && pair != inHiragana) {
            break;
        }
    }
    for (uint16_t code, inCodes, inHiragana; i < size; i += 2) {
        memcpy(&code, stored + i, 2);
        memcpy(&inCodes, codes + i, 2);
        memcpy(&inHiragana, hiragana + i, 2);
        if (code != inCodes && code != inHiragana) {
            return Differing(stored[i], stored[i + 1]);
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

// The code `row` `cell` as two bytes of a stored key read as one word.
uint16_t DescentKey::StoredForm(uint8_t row, uint8_t cell) {
    const uint8_t bytes[] = {row, cell};
    uint16_t word;
    memcpy(&word, bytes, 2);
    return word;
}

DescentKey::DescentKey(const std::string& key, bool plainKana, bool qzgMode)
    : plainKana_(plainKana), qzgMode_(qzgMode) {
    if (qzgMode) {
        return;  // every stored key is left to the compare form
    }
    uint16_t vowel = kVowelAtStart;
    for (size_t i = 0; i < key.size(); i += 2) {
        Unit unit;
        // A lone last byte is read with a NUL after it, as ChkKey reads it.
        unit.sjis = static_cast<uint16_t>(static_cast<uint8_t>(key[i]) << 8 |
                                          (i + 1 < key.size() ? static_cast<uint8_t>(key[i + 1]) : 0));
        unit.vowelBefore = vowel;
        if (i + 1 < key.size()) {
            uint16_t form = plainKana ? PlainKanaUnit(unit.sjis, vowel) : KatakanaUnit(unit.sjis);
            // A stored code equal to the unit's own stands for the unit's compare form where the
            // unit is that form itself (no long-vowel mark in plain kana, no hiragana, no voiced
            // or small kana there).
            if (uint16_t code = form == unit.sjis ? JisCodeOf(unit.sjis) : 0; code != 0) {
                auto row = static_cast<uint8_t>(code >> 8), cell = static_cast<uint8_t>(code);
                unit.same = true;
                unit.sameStored = StoredForm(row, cell);
                unit.sameHiraganaStored = HasHiragana(row, cell) ? StoredForm(kHiraganaRow, cell) : unit.sameStored;
            }
        }
        units_.push_back(unit);
    }
}

std::optional<KeyOrder> DescentKey::Order(const unsigned char* stored, uint8_t width) const {
    if (qzgMode_) {
        return std::nullopt;
    }
    for (size_t i = 0, compared = std::min<size_t>(width, 2 * units_.size()); i < compared; i += 2) {
        const Unit& unit = units_[i / 2];
        if (uint16_t code; unit.same && i + 1 < width && (memcpy(&code, stored + i, 2), code == unit.sameStored ||
                                                         code == unit.sameHiraganaStored)) {
            continue;
        }
        uint8_t row = stored[i];
        if (row == 0) {
            return kKeysAgree;  // the stored key ends here: the two agree as far as it goes
        }
        // A lone last byte is a unit with a NUL after it, no JIS code.
        uint8_t cell = i + 1 < width ? stored[i + 1] : 0;
        if (!IsCodeByte(row) || !IsCodeByte(cell)) {
            return std::nullopt;
        }
        // While the stored key's units have had the search key's compare forms, the vowel that a
        // long-vowel mark stands for is the search key's there too: a kana's vowel follows from
        // its plain form, and a mark's form is the vowel itself.
        JisToSjisPair(row, cell);
        auto code = static_cast<uint16_t>(row << 8 | cell);
        uint16_t vowel = unit.vowelBefore;
        uint16_t form = plainKana_ ? PlainKanaUnit(code, vowel) : KatakanaUnit(code);
        if (form != unit.sjis) {
            return unit.sjis < form ? kKeyBeforeEntry : kKeyAfterEntry;
        }
    }
    return kKeysAgree;
}
