// bookkey: the comparison of a stored key with a search key on the stored JIS codes.
#include "format/bookkey.h"

#include <cstring>

#include "format/sjis.h"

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
    bool ended = size == length || stored[size] == 0;
    if (qzgMode_) {
        bool agrees = memchr(stored, 0, size) == nullptr && memcmp(stored, codes_.data(), size) == 0;
        return agrees && (ended || !wholeWord) ? Agreement::kYes : Agreement::kNo;
    }
    if (!byCodes_) {
        return Agreement::kUndecided;
    }
    const auto* codes = reinterpret_cast<const unsigned char*>(codes_.data());
    for (size_t i = 0; i < size; i += 2) {
        uint8_t row = stored[i];
        uint8_t cell = stored[i + 1];
        if (row == 0 || cell == 0) {
            return Agreement::kNo;  // the stored text is shorter
        }
        if (!IsCodeByte(row) || !IsCodeByte(cell)) {
            return Agreement::kUndecided;
        }
        if (IsHiragana(row, cell)) {
            row = kKatakanaRow;
        }
        if (row != codes[i] || cell != codes[i + 1]) {
            return Agreement::kNo;
        }
    }
    return ended || !wholeWord ? Agreement::kYes : Agreement::kNo;
}
