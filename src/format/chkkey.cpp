// chkkey: the order of the upper index levels. Keys are Shift-JIS, whose two-byte codes keep the
// order of JIS X 0208, so comparing 16-bit units gives the order in which the book sorted them.
#include "format/chkkey.h"

#include <cstdint>

#include "engine/extern.h"

namespace {

// The unit at `i`; a lone last byte stands in the high half.
uint16_t UnitAt(const std::string& text, size_t i) {
    auto high = static_cast<unsigned char>(text[i]);
    auto low = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    return static_cast<uint16_t>(high << 8 | low);
}

}  // namespace

bool KeyAgrees(const std::string& form, const std::string& key, int16_t matchMode) {
    return matchMode == kWholeWord ? form == key : form.compare(0, key.size(), key) == 0;
}

KeyOrder ChkKey(const std::string& entry, const std::string& search) {
    for (size_t i = 0; i < entry.size() && i < search.size(); i += 2) {
        uint16_t entryUnit = UnitAt(entry, i);
        uint16_t searchUnit = UnitAt(search, i);
        if (searchUnit < entryUnit) {
            return kKeyBeforeEntry;
        }
        if (entryUnit < searchUnit) {
            return kKeyAfterEntry;
        }
    }
    return kKeysAgree;
}
