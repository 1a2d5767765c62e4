// chkkey: compares a key read from an index with the search key.
#pragma once

#include <cstdint>
#include <string>

enum KeyOrder {
    kKeyAfterEntry = 0,  // the search key sorts after the entry
    kKeysAgree = 1,      // the two agree over the length of the shorter one
    kKeyBeforeEntry = 2, // the search key sorts before the entry
};

// Compares in two-byte units, each a 16-bit number with its first byte high.
KeyOrder ChkKey(const std::string& entry, const std::string& search);

// Whether a final-level key in its compare form matches the search key: the same text for a
// whole-word search (`matchMode` 0), a text that begins with it for a forward or backward one.
bool KeyAgrees(const std::string& form, const std::string& key, int16_t matchMode);
