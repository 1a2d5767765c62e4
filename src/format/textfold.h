// textfold: the form in which full-text search compares a term with an entry's text, and the
// pieces its index is made of.
//
// Folding turns each character into one character, so that a place in a folded text is the same
// place in the text it was made of: full-width ASCII becomes ASCII and the ideographic space a
// space, capitals become small letters (ASCII, Greek, Cyrillic), hiragana becomes katakana and
// half-width katakana its full-width form (a voicing mark stays a mark of its own).
//
// The index is made of tokens: a run of word characters (letters and digits of the alphabets that
// write words apart) is a word; every other character that is no blank or punctuation stands in a
// run of Japanese text, which gives each pair of neighbouring characters as a token. A term that
// begins with a word character matches only at the beginning of a word; any other term matches
// wherever it stands.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "format/utf8.h"

// What a character is to the index.
enum class SearchClass {
    kBreak,       // a blank, a punctuation mark or a symbol: it ends a word or a run
    kWord,        // a letter or digit of an alphabet that writes words apart
    kIdeographic  // a character of Japanese text: kana, kanji and everything else
};

// The folded form of the character `c`.
char32_t FoldCharacter(char32_t c);

// The class of a folded character. Inline: the index asks it of every character of every text.
inline SearchClass ClassOf(char32_t c) {
    if (c < 0x80) {
        bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        return alphanumeric ? SearchClass::kWord : SearchClass::kBreak;
    }
    if (c >= 0x3040 && c < 0xA000) {
        return c == 0x30FB ? SearchClass::kBreak : SearchClass::kIdeographic;  // kana and kanji; the middle dot
    }
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) {
        return SearchClass::kBreak;
    }
    if (c <= 0x24F || (c >= 0x370 && c <= 0x4FF)) {
        return SearchClass::kWord;
    }
    bool punctuation = (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x3004) || (c >= 0x3008 && c <= 0x3020) ||
                       c == 0x3030 || (c >= 0xFE30 && c <= 0xFE4F) || c >= 0xFF00;
    return punctuation ? SearchClass::kBreak : SearchClass::kIdeographic;
}

// The folded form of the UTF-8 text `utf8`, character for character; bytes that are not UTF-8
// stay as they are.
std::string FoldText(std::string_view utf8);

// The pieces of the UTF-8 text `utf8` between blanks (space, tab, line ends, the ideographic
// space), as they stand.
std::vector<std::string> BlankSeparatedWords(std::string_view utf8);

// The terms of a search text (UTF-8): its pieces between blanks, each folded.
std::vector<std::string> SearchTerms(std::string_view utf8);

// A token of a folded text: its bytes, and whether it is a word that goes on to the text's end
// (a term's last word, which a longer word of an entry may begin with).
struct SearchToken {
    std::string_view bytes;
    bool wordAtEnd;
};

// Hands each token of the folded text `folded` to `take`, in order: the words, and the pairs of
// each run of Japanese text (a run of one character gives none). A template, since the index
// takes every token of every entry through it.
template <typename Take>
void ForEachToken(std::string_view folded, Take&& take);

// The byte offsets in the folded text `folded` at which the folded term `term` matches.
std::vector<size_t> TermPlaces(std::string_view folded, std::string_view term);

// Whether every one of `terms` matches somewhere in `folded`.
bool MatchesAllTerms(std::string_view folded, const std::vector<std::string>& terms);

template <typename Take>
void ForEachToken(std::string_view folded, Take&& take) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(folded.data());
    size_t wordStart = std::string_view::npos;  // where the word at hand began
    size_t pairStart = std::string_view::npos;  // where the Japanese character before this one began
    for (size_t i = 0; i < folded.size();) {
        char32_t c = bytes[i];
        size_t length = 1;
        if (c >= 0xE0 && c < 0xF0 && i + 2 < folded.size() && (bytes[i + 1] & 0xC0) == 0x80 &&
            (bytes[i + 2] & 0xC0) == 0x80) {
            // Three bytes, as kana and kanji take: the common case, decoded in place.
            c = (c & 0x0F) << 12 | (bytes[i + 1] & 0x3Fu) << 6 | (bytes[i + 2] & 0x3Fu);
            length = c >= 0x800 && (c < 0xD800 || c > 0xDFFF) ? 3 : 0;
        } else if (c >= 0x80) {
            length = DecodeUtf8(bytes + i, folded.size() - i, c);
        }
        SearchClass kind = length == 0 ? SearchClass::kBreak : ClassOf(c);
        length = length == 0 ? 1 : length;
        if (kind != SearchClass::kWord && wordStart != std::string_view::npos) {
            take(SearchToken{folded.substr(wordStart, i - wordStart), false});
            wordStart = std::string_view::npos;
        }
        if (kind == SearchClass::kWord && wordStart == std::string_view::npos) {
            wordStart = i;
        }
        if (kind == SearchClass::kIdeographic) {
            if (pairStart != std::string_view::npos) {
                take(SearchToken{folded.substr(pairStart, i + length - pairStart), false});
            }
            pairStart = i;
        } else {
            pairStart = std::string_view::npos;
        }
        i += length;
    }
    if (wordStart != std::string_view::npos) {
        take(SearchToken{folded.substr(wordStart), true});
    }
}
