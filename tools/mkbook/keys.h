// keys: what an index stores of a key, and the forms in which the viewer compares it.
//
// The viewer reads a key from an index page as JIS codes, turns it into Shift-JIS and compares
// it in one of two forms: the katakana form (hiragana turned to katakana) or the plain-kana form
// (katakana without voicing marks or small kana, each long-vowel mark spelled out as its vowel).
// A typed keyword is upper-cased, widened to full width and turned to katakana; its plain-kana
// form is made from that. For a backward match the keyword and its plain-kana form are each
// reversed by character, so the plain-kana form of a backward key is the reversal of the
// plain-kana form of the unreversed key.
//
// Comparison is by 16-bit units, which is the byte order of the Shift-JIS texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/bookformat.h"

namespace mkbook {

// The QZG setting the writer hands the viewer's conversions: it always makes the Japanese forms.
inline constexpr bool kWriterQzgMode = false;

// The families of indexes, by the layout of their final level and the forms they compare.
enum class IndexFamily {
    kExactMatch,    // 0x7n, 0x9n: kana indexes compared in plain-kana form, the others in katakana
    kCondition,     // 0x8n: compared in katakana form whatever the class; id bytes always
    kCompoundItem,  // 0xA1: a compound item's own index, compared in katakana form; id bytes always
};

// What a type code says of an index.
struct IndexKind {
    int keyClass = kKanaClass;  // low half-byte, 0-2 for the searchable classes
    bool backward = false;      // 0x7n
    IndexFamily family = IndexFamily::kExactMatch;

    // Whether keys are ordered (and the upper levels compared) in plain-kana form.
    bool OrdersByPlainKana() const { return keyClass == kKanaClass && family == IndexFamily::kExactMatch; }
};
IndexKind KindOf(uint8_t type);

// Whether the writer can build index `type` from keys: a forward, backward or condition index of
// one of the three key classes, or a compound item's own index.
bool IsKeyIndex(uint8_t type);

// A key as the viewer would prepare a keyword: UTF-8 to Shift-JIS, upper-cased and widened to
// full width (hiragana stay). Throws EncodingError for a key that a book cannot hold.
std::string NormalKey(std::string_view utf8);

// The forms of one key of an index.
struct KeyForms {
    std::string stored;  // Shift-JIS as the index stores it: the normal key, reversed for backward
    std::string kata;    // katakana form of `stored`: what plain entries and members match
    std::string plain;   // plain-kana form in the index's direction: what exact-match group headers match
    std::string order;   // the index's compare form: `plain` in exact-match kana indexes, else `kata`
};

// The forms of `normal` (a NormalKey) in an index of the given kind.
KeyForms FormsOf(const std::string& normal, IndexKind kind);

// The compare form of a key given as stored (used for items that a caller lays out by hand):
// the plain-kana form of its katakana form in exact-match kana indexes, the katakana form in the
// others.
std::string OrderFormOfStored(const std::string& stored, IndexKind kind);

}  // namespace mkbook
