// keys: the stored, katakana and plain-kana forms of index keys, all Shift-JIS, made with the
// viewer's own conversions so that both sides agree to the unit.
//
//   stored  normal key (upper case, full width), reversed by character in backward indexes
//   kata    HiraToKata(stored)
//   plain   SeionKey(kata), or in backward indexes ReverseKey(SeionKey(katakana of the normal key))
//   order   plain in kana indexes (type codes 0x70, 0x90), kata in notation and alphabet indexes
#include "keys.h"

#include "extern.h"
#include "jis.h"
#include "text.h"
#include "xlatstr.h"

namespace mkbook {

IndexKind KindOf(uint8_t type) {
    return {type & 0x0F, (type & 0xF0) == kBackwardIndex};
}

JapaneseForms::JapaneseForms() : savedQzgMode_(gSettings.qzgMode) { gSettings.qzgMode = false; }

JapaneseForms::~JapaneseForms() { gSettings.qzgMode = savedQzgMode_; }

bool IsSearchIndex(uint8_t type) {
    uint8_t kind = type & 0xF0;
    return (kind == kForwardIndex || kind == kBackwardIndex) && (type & 0x0F) < kKeyClasses;
}

std::string NormalKey(std::string_view utf8) {
    JapaneseForms forms;
    std::string key = SjisFromUtf8(utf8);
    UpperKey(key);
    HanToZen(key);
    JisFromSjis(key);  // throws for a character that the index cannot hold
    return key;
}

KeyForms FormsOf(const std::string& normal, IndexKind kind) {
    JapaneseForms japanese;
    KeyForms forms;
    std::string kata = normal;
    HiraToKata(kata);
    SeionKey(kata, forms.plain);
    forms.stored = normal;
    forms.kata = kata;
    if (kind.backward) {
        ReverseKey(forms.stored);
        ReverseKey(forms.kata);
        ReverseKey(forms.plain);
    }
    forms.order = kind.keyClass == kKana ? forms.plain : forms.kata;
    return forms;
}

std::string OrderFormOfStored(const std::string& stored, IndexKind kind) {
    JapaneseForms forms;
    std::string kata = stored;
    HiraToKata(kata);
    if (kind.keyClass != kKana) {
        return kata;
    }
    std::string plain;
    SeionKey(kata, plain);
    return plain;
}

}  // namespace mkbook
