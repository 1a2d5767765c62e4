// largebook: the book of 500,000 entries that the benchmarks search, written by the book writer.
//
// Kana keys are a prefix and five kana digits, so that each key is unique and the prefixes pick
// out known numbers of entries: key numbers 0-99,999 are さ and five digits, the others た, a digit
// for the hundred thousands and five digits. Entry i has key number keyOf[i] (i itself when
// `keyOf` is empty, so that the index lists the entries in the order their texts and headings
// are stored). Entries 50,000-149,999 have the alphabet keys B and four letters. The kana keys
// are in a forward, a condition and a backward index; those of entries 0-199,999 are also the
// keys of the one item of compound search 1, which has an index of its own.
//
// Every entry's text holds the same words ("本文の一行目、項目" and its number), so every pair of
// characters in it stands in a great many entries. With EntryWords::kKanjiPair each text has a
// second line, a word of two kanji that stands in that entry alone (KanjiWord), for the searches
// of a text's words; without it the book is as it always was. AddGaijiFonts gives the book fonts
// of gaiji, whose images can then be asked for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "book.h"
#include "disc.h"
#include "format/bookformat.h"
#include "format/sjis.h"
#include "jis.h"
#include "text.h"

namespace bench {

inline constexpr int kLargeBookEntries = 500000;

inline const char8_t* const kKanaDigits[] = {u8"あ", u8"い", u8"う", u8"え", u8"お",
                                             u8"な", u8"に", u8"ぬ", u8"ね", u8"の"};

inline std::string KanaNumber(int n) {
    std::string digits;
    for (int divisor = 10000; divisor > 0; divisor /= 10) {
        digits += mkbook::U8(kKanaDigits[n / divisor % 10]);
    }
    return digits;
}

// Kana key number `n`, in UTF-8.
inline std::string KanaKey(int n) {
    using mkbook::U8;
    std::string prefix = n < 100000 ? U8(u8"さ") : U8(u8"た") + U8(kKanaDigits[n / 100000]);
    return prefix + KanaNumber(n % 100000);
}

inline std::string LetterNumber(int n) {
    std::string letters;
    for (int i = 0; i < 4; ++i) {
        letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
        n /= 26;
    }
    return letters;
}

inline constexpr size_t kWordKanji = 1000;

// The first kWordKanji kanji of JIS level 1 (from 0x3021 on, in code order) that the entries'
// other words do not hold, UTF-8: a word made of them can stand only where it is put.
inline std::vector<std::string> WordKanji() {
    const std::string others = mkbook::U8(u8"見出し本文の一行目、項目");
    std::vector<std::string> kanji;
    for (uint16_t code = 0x3021; kanji.size() < kWordKanji; code = NextJisCode(code)) {
        uint16_t stored = kJisToSjis(code);  // its lead byte low
        const char bytes[] = {static_cast<char>(stored & 0xFF), static_cast<char>(stored >> 8)};
        std::string utf8 = mkbook::Utf8FromSjis({bytes, sizeof bytes});
        if (others.find(utf8) == std::string::npos) {
            kanji.push_back(utf8);
        }
    }
    return kanji;
}

// The word of two kanji of entry `entry` (UTF-8): the first by the entry's number modulo
// kWordKanji, the second by its quotient, so that no two entries have the same pair.
inline std::string KanjiWord(const std::vector<std::string>& kanji, int entry) {
    return kanji[static_cast<size_t>(entry) % kWordKanji] + kanji[static_cast<size_t>(entry) / kWordKanji];
}

enum class EntryWords { kNone, kKanjiPair };

inline mkbook::Book LargeBook(const std::vector<int>& keyOf = {}, EntryWords words = EntryWords::kNone) {
    using mkbook::U8;
    mkbook::Book book;
    book.entries.reserve(kLargeBookEntries);
    mkbook::CompoundItem item{.name = U8(u8"読み"), .indexes = {{.type = 0xA1}}};
    std::vector<std::string> kanji = words == EntryWords::kKanjiPair ? WordKanji() : std::vector<std::string>{};
    for (int i = 0; i < kLargeBookEntries; ++i) {
        std::string number = std::to_string(i);
        mkbook::EntryKeys keys;
        keys.kana.push_back(KanaKey(keyOf.empty() ? i : keyOf[i]));
        if (i >= 50000 && i < 150000) {
            keys.alphabet.push_back("B" + LetterNumber(i));
        }
        if (i < 200000) {
            item.keys.push_back({static_cast<size_t>(i), keys.kana[0]});
        }
        std::vector<std::string> lines = {U8(u8"本文の一行目、項目") + number + U8(u8"。")};
        if (!kanji.empty()) {
            lines.push_back(KanjiWord(kanji, i));
        }
        mkbook::AddEntry(book, U8(u8"見出し") + number, lines, keys);
    }
    for (uint8_t type : {0x90, 0x92, 0x80, 0x70}) {
        mkbook::BookIndex index;
        index.type = type;
        book.indexes.push_back(index);
    }
    book.compounds = {{.items = {item}}};
    return book;
}

inline constexpr size_t kLargeBookGaiji = 4;

// Gives `book` a font of each width holding kLargeBookGaiji glyphs from A121 that differ from each
// other (DistinctGlyphs); no text of the book uses them.
inline void AddGaijiFonts(mkbook::Book& book) {
    book.fonts.halfWidth = mkbook::GaijiFont{.width = mkbook::kHalfWidthDots,
                                             .glyphs = mkbook::DistinctGlyphs(kLargeBookGaiji, mkbook::kHalfWidthDots)};
    book.fonts.fullWidth = mkbook::GaijiFont{.glyphs = mkbook::DistinctGlyphs(kLargeBookGaiji)};
}

// Writes at `root` a disc of one book, 大きな本 in the directory LARGE, whose book file is `bookFile`.
inline void WriteOneBookDisc(const std::string& bookFile, const std::filesystem::path& root) {
    mkbook::DiscBook entry;
    entry.number = 1;
    entry.title = mkbook::U8(u8"大きな本");
    entry.directory = "LARGE";
    entry.bookFile = bookFile;
    mkbook::Disc disc;
    disc.books = {entry};
    mkbook::WriteDisc(disc, root);
}

}  // namespace bench
