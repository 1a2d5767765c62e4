// textfold: folding and the classes of characters, by the ranges of Unicode that code page 932,
// in which the books' texts are written, reaches.
#include "format/textfold.h"

namespace {

// The full-width forms of the half-width katakana U+FF61-U+FF9F, in their order.
constexpr char16_t kFullWidthKatakana[] =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The start of the character that ends just before byte `at` of `text`.
size_t PreviousCharacter(std::string_view text, size_t at) {
    size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    return start;
}

// The folded character that begins at byte `at` of `text`, U+FFFD where there is none.
char32_t CharacterAt(std::string_view text, size_t at) {
    char32_t c = 0xFFFD;
    DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at, c);
    return c;
}

// Whether the term `term`, found at byte `at` of `folded`, matches there: a term that begins with
// a word character matches at the beginning of a word only.
bool MatchesAt(std::string_view folded, std::string_view term, size_t at) {
    if (at == 0 || ClassOf(CharacterAt(term, 0)) != SearchClass::kWord) {
        return true;
    }
    return ClassOf(CharacterAt(folded, PreviousCharacter(folded, at))) != SearchClass::kWord;
}

size_t FirstPlace(std::string_view folded, std::string_view term, size_t from) {
    for (size_t at = folded.find(term, from); at != std::string_view::npos; at = folded.find(term, at + 1)) {
        if (MatchesAt(folded, term, at)) {
            return at;
        }
    }
    return std::string_view::npos;
}

}  // namespace

char32_t FoldCharacter(char32_t c) {
    if (c < 0x80) {
        return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    }
    if (c >= 0xFF01 && c <= 0xFF5E) {
        return FoldCharacter(c - 0xFEE0);  // full-width ASCII, then its case
    }
    if (c >= 0xFF61 && c <= 0xFF9F) {
        return kFullWidthKatakana[c - 0xFF61];
    }
    if (c == 0x3000) {
        return ' ';
    }
    if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E) {
        return c + 0x60;  // hiragana to katakana
    }
    if ((c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F)) {
        return c + 0x20;  // Greek and Cyrillic capitals
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    return c;
}

std::string FoldText(std::string_view utf8) {
    std::string folded;
    folded.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c;
        size_t length = DecodeUtf8(bytes + i, utf8.size() - i, c);
        if (length == 0) {
            folded += utf8[i++];
            continue;
        }
        AppendUtf8(folded, FoldCharacter(c));
        i += length;
    }
    return folded;
}

std::vector<std::string> BlankSeparatedWords(std::string_view utf8) {
    constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t i = 0; i <= utf8.size();) {
        size_t blank = i == utf8.size() || IsBlank(utf8[i]) ? 1 : utf8.substr(i).starts_with(kIdeographicSpace) ? 3 : 0;
        if (blank == 0) {
            ++i;
            continue;
        }
        if (i > start) {
            words.emplace_back(utf8.substr(start, i - start));
        }
        i += blank;
        start = i;
    }
    return words;
}

std::vector<std::string> SearchTerms(std::string_view utf8) { return BlankSeparatedWords(FoldText(utf8)); }

std::vector<size_t> TermPlaces(std::string_view folded, std::string_view term) {
    std::vector<size_t> places;
    if (term.empty()) {
        return places;
    }
    for (size_t at = FirstPlace(folded, term, 0); at != std::string_view::npos; at = FirstPlace(folded, term, at + 1)) {
        places.push_back(at);
    }
    return places;
}

bool MatchesAllTerms(std::string_view folded, const std::vector<std::string>& terms) {
    for (const std::string& term : terms) {
        if (term.empty() || FirstPlace(folded, term, 0) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}
