// What the tests that run the viewer's searches on written books share: a keyword prepared as
// the command line prepares it, the entries that a hit set holds, and the keys that a keyword
// should find.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "book.h"
#include "engine/extern.h"
#include "format/xlatstr.h"
#include "jis.h"
#include "search/hitlist.h"

namespace viewersearch {

// The KeyList entry of search kind `ref` for `word` (UTF-8; a leading or trailing "*" sets the
// match mode), before the search turns it around for a backward match.
inline KeyEntry Keyword(const std::string& word, int16_t ref) {
    KeyEntry entry;
    entry.ref = ref;
    std::string key = mkbook::SjisFromUtf8(word);
    if (!key.empty() && key.front() == '*') {
        entry.inc = kBackwardMatch;
        key.erase(0, 1);
    } else if (!key.empty() && key.back() == '*') {
        entry.inc = kForwardMatch;
        key.pop_back();
    }
    UpperKey(key);
    HanToZen(key, false);
    HiraToKata(key, false);
    entry.lng = KeyClass(key, false);
    SeionKey(key, entry.seion, false);
    entry.key = key;
    return entry;
}

// The entries of `image` whose text positions `hits` holds.
inline std::set<size_t> EntriesHit(const mkbook::BookImage& image, const HitSet& hits) {
    std::set<size_t> found;
    for (const Hit& hit : hits.Hits()) {
        for (size_t e = 0; e < image.entries.size(); ++e) {
            if (image.entries[e].text == mkbook::Position{hit.text.block, hit.text.offset}) {
                found.insert(e);
            }
        }
    }
    return found;
}

// The places of the keys that are `word` (mode 0), begin with it (mode 1) or end with it (-1).
inline std::set<size_t> KeysMatching(const std::vector<std::string>& keys, const std::string& word, int mode) {
    std::set<size_t> matching;
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        bool match = mode == 0  ? key == word
                     : mode > 0 ? key.rfind(word, 0) == 0
                                : key.size() >= word.size() && key.compare(key.size() - word.size(), word.size(), word) == 0;
        if (match) {
            matching.insert(i);
        }
    }
    return matching;
}

}  // namespace viewersearch
