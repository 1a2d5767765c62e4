// largebook: the book of 500,000 entries that the benchmarks search, written by the book writer.
//
// Kana keys are a prefix and five kana digits, so that each key is unique and the prefixes pick
// out known numbers of entries: key numbers 0-99,999 are さ and five digits, the others た, a digit
// for the hundred thousands and five digits. Entry i has key number keyOf[i] (i itself when
// `keyOf` is empty, so that the index lists the entries in the order their texts and headings
// are stored). Entries 50,000-149,999 have the alphabet keys B and four letters. The kana keys
// are in a forward, a condition and a backward index; those of entries 0-199,999 are also the
// keys of the one item of compound search 1, which has an index of its own.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "book.h"
#include "disc.h"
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

inline mkbook::Book LargeBook(const std::vector<int>& keyOf = {}) {
    using mkbook::U8;
    mkbook::Book book;
    book.entries.reserve(kLargeBookEntries);
    mkbook::CompoundItem item{.name = U8(u8"読み"), .indexes = {{.type = 0xA1}}};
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
        mkbook::AddEntry(book, U8(u8"見出し") + number, {U8(u8"本文の一行目、項目") + number + U8(u8"。")}, keys);
    }
    for (uint8_t type : {0x90, 0x92, 0x80, 0x70}) {
        mkbook::BookIndex index;
        index.type = type;
        book.indexes.push_back(index);
    }
    book.compounds = {{.items = {item}}};
    return book;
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
