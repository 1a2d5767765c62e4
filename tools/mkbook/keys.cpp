// keys: the stored, katakana and plain-kana forms of index keys, all Shift-JIS, made with the
// viewer's own conversions so that both sides agree to the unit.
//
//   stored  normal key (upper case, full width), reversed by character in backward indexes
//   kata    HiraToKata(stored)
//   plain   SeionKey(kata), or in backward indexes ReverseKey(SeionKey(katakana of the normal key))
//   order   plain in exact-match kana indexes (type codes 0x70, 0x90), kata in all others
#include "keys.h"

#include "format/xlatstr.h"
#include "jis.h"

namespace mkbook {

IndexKind KindOf(uint8_t type) {
    uint8_t kind = type & 0xF0;
    IndexFamily family = type == kCompoundItemIndexType ? IndexFamily::kCompoundItem
                         : kind == kConditionIndexKind ? IndexFamily::kCondition
                                                        : IndexFamily::kExactMatch;
    return {type & 0x0F, kind == kBackwardIndexKind, family};
}

bool IsKeyIndex(uint8_t type) {
    uint8_t kind = type & 0xF0;
    bool classed = kind == kForwardIndexKind || kind == kBackwardIndexKind || kind == kConditionIndexKind;
    return type == kCompoundItemIndexType || (classed && (type & 0x0F) < kKeyClassCount);
}

std::string NormalKey(std::string_view utf8) {
    std::string key = SjisFromUtf8(utf8);
    UpperKey(key);
    HanToZen(key, kWriterQzgMode);
    JisFromSjis(key);  // throws for a character that the index cannot hold
    return key;
}

KeyForms FormsOf(const std::string& normal, IndexKind kind) {
    KeyForms forms;
    std::string kata = normal;
    HiraToKata(kata, kWriterQzgMode);
    SeionKey(kata, forms.plain, kWriterQzgMode);
    forms.stored = normal;
    forms.kata = kata;
    if (kind.backward) {
        ReverseKey(forms.stored, kWriterQzgMode);
        ReverseKey(forms.kata, kWriterQzgMode);
        ReverseKey(forms.plain, kWriterQzgMode);
    }
    forms.order = kind.OrdersByPlainKana() ? forms.plain : forms.kata;
    return forms;
}

std::string OrderFormOfStored(const std::string& stored, IndexKind kind) {
    std::string kata = stored;
    HiraToKata(kata, kWriterQzgMode);
    if (!kind.OrdersByPlainKana()) {
        return kata;
    }
    std::string plain;
    SeionKey(kata, plain, kWriterQzgMode);
    return plain;
}

}  // namespace mkbook
