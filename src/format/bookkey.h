// bookkey: a search key in the form an index stores its keys, so that a key of an index page is
// compared where it stands, without being copied and converted first.
//
// A final-level search compares the compare form of each stored key (its JIS codes turned into
// Shift-JIS, hiragana into katakana) with the prepared search key. For a stored key made of JIS
// codes only (both bytes 0x21-0x7E) that comparison is the same as comparing the codes
// themselves with the search key's JIS codes, a hiragana code counting as the katakana of the same
// cell: the Shift-JIS form of a code is one to one. A stored key holding other bytes before the
// comparison is decided is left to the compare form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/chkkey.h"

class BookKey {
public:
    enum class Agreement { kNo, kYes, kUndecided };

    // The prepared search key `key` (Shift-JIS, katakana); in QZG mode keys are compared byte by
    // byte as they stand.
    BookKey(const std::string& key, bool qzgMode);

    // Whether the stored key of `length` bytes at `stored` (ending at a NUL byte, as stored keys
    // may be padded) agrees with the search key: is the same text for a whole-word search, begins
    // with it otherwise. kUndecided when the compare form has to decide.
    Agreement Agrees(const unsigned char* stored, uint8_t length, bool wholeWord) const;

private:
    // Agrees in QZG mode, where the stored bytes are compared as they stand.
    Agreement AgreesByBytes(const unsigned char* stored, uint8_t length, bool wholeWord) const;
    // Whether a stored key whose first bytes agree with the search key ends as the search asks.
    bool Ends(const unsigned char* stored, uint8_t length, bool wholeWord) const;
    // What a stored code `row` `cell` that differs from the search key's says.
    static Agreement Differing(uint8_t row, uint8_t cell);

    std::string codes_;  // the search key's JIS codes, or its bytes in QZG mode
    // With codes: the same codes, each katakana that has a hiragana counterpart as that hiragana.
    std::string hiraganaCodes_;
    bool byCodes_;       // the search key has JIS codes: it is all two-byte JIS characters, none hiragana
    bool qzgMode_;
};

// The search key of a descent through an index's upper levels, compared with each stored key
// where it stands. The descent compares the compare form of each stored key (its JIS codes turned
// into Shift-JIS, then hiragana into katakana, or everything into plain kana) with the search key
// in the same form, by ChkKey, which the first unit that differs decides. For a stored key made of
// JIS codes up to that unit, each of its codes stands for one unit of the compare form, so the
// codes are looked at one at a time, as far as the comparison goes, and only a code that is not
// the search key's own there is turned into its form.
class DescentKey {
public:
    // The search key `key` in its compare form (Shift-JIS), as the descent takes it: plain kana
    // with `plainKana`, else katakana. In QZG mode every stored key is left to the compare form.
    DescentKey(const std::string& key, bool plainKana, bool qzgMode);

    // The order of the search key cut to `width` bytes and the stored key of `width` bytes at
    // `stored` (ending at a NUL byte), as ChkKey gives it for their compare forms; none when a
    // byte that is no JIS code, or a lone last byte, comes before the comparison is decided.
    std::optional<KeyOrder> Order(const unsigned char* stored, uint8_t width) const;

private:
    // A unit of the search key: its compare form as ChkKey reads it; the vowel before it, which a
    // long-vowel mark there stands for in plain kana; whether a stored code has that compare form
    // when it is the unit's own JIS code, or that code's hiragana (not where only the conversion
    // can tell), and those two codes as a stored key's two bytes read as one word.
    struct Unit {
        uint16_t sjis = 0;
        uint16_t vowelBefore = 0;
        bool same = false;
        uint16_t sameStored = 0;
        uint16_t sameHiraganaStored = 0;
    };

    static uint16_t StoredForm(uint8_t row, uint8_t cell);

    std::vector<Unit> units_;
    bool plainKana_;
    bool qzgMode_;
};
