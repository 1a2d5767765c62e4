// index: builds the pages of a search index, bottom up.
//
// The final level is paginated first; each further level holds one entry per page of the level
// below (the compare form of that page's last item, and its block), until a level fits one page.
// Blocks are then given top level first, so the index's start block is its top page. Final-level
// entries are written in the layout of their index: exact-match, condition or compound item.
#include "index.h"

#include <algorithm>
#include <stdexcept>

#include "jis.h"

namespace mkbook {

namespace {

const std::string kSeparator = "\x21\x21";  // JIS full-width space, the lowest character

constexpr uint32_t kMaxAgreementMembers = (1u << (8 * kAgreementMemberCountSize)) - 1;

void PutWord(std::string& out, uint16_t value) {
    unsigned char bytes[2];
    PutBigEndianWord(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void PutLong(std::string& out, uint32_t value) {
    unsigned char bytes[4];
    PutBigEndianLong(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void PutPosition(std::string& out, const Position& position) {
    PutLong(out, position.block);
    PutWord(out, position.offset);
}

void PutLength(std::string& out, const std::string& key) {
    if (key.size() > kMaxKeyLength) {
        throw std::invalid_argument("an index key is longer than 255 bytes");
    }
    out += static_cast<char>(key.size());
}

void PutKey(std::string& out, const std::string& key) {
    PutLength(out, key);
    out += key;
}

// A group header after its id byte.
void PutHeader(std::string& out, const FinalItem& item, EntryLayout layout) {
    PutLength(out, item.key);
    if (layout == EntryLayout::kExactGrouped) {
        if (item.memberCount > kMaxAgreementMembers) {
            throw std::invalid_argument("an exact-match group header counts at most 65535 members");
        }
        PutWord(out, static_cast<uint16_t>(item.memberCount));
    } else {
        PutLong(out, item.memberCount);
    }
    out += item.key;
    if (layout == EntryLayout::kCondition) {
        out.append(kConditionHeaderTailSize, '\0');
    }
}

bool MembersHaveNoKey(EntryLayout layout) {
    return layout == EntryLayout::kCondition || layout == EntryLayout::kCompoundItem;
}

std::string EncodeItem(const FinalItem& item, EntryLayout layout) {
    std::string out;
    if (layout != EntryLayout::kPlain) {
        out += static_cast<char>(item.id >= 0 ? item.id : static_cast<int>(item.kind));
        if (item.kind == ItemKind::kHeader) {
            PutHeader(out, item, layout);
            return out;
        }
    }
    if (item.kind == ItemKind::kMember && MembersHaveNoKey(layout)) {
        PutPosition(out, item.text);
        if (layout == EntryLayout::kCompoundItem) {
            out.append(kCompoundMemberTailSize, '\0');
        }
        return out;
    }
    PutKey(out, item.key);
    PutPosition(out, item.text);
    PutPosition(out, item.heading);
    return out;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Whether a page may end after `last` with `next` beginning the following one.
bool BreakAllowed(const PageUnit& last, const PageUnit& next) { return !StartsWith(next.order, last.order); }

// Whether a page may end after `last` when the upper key sorts between it and `next`: `last` is a
// proper prefix of `next`.
bool BreakSeparable(const PageUnit& last, const PageUnit& next) {
    return next.order.size() > last.order.size() && StartsWith(next.order, last.order);
}

// The end of a page that may hold units [first, end) and is followed by more: the latest allowed
// break; failing that, the latest separable one; failing that, `end`.
size_t BestBreak(const std::vector<PageUnit>& units, size_t first, size_t end) {
    size_t separable = 0;
    for (size_t at = end; at > first; --at) {
        if (BreakAllowed(units[at - 1], units[at])) {
            return at;
        }
        if (separable == 0 && BreakSeparable(units[at - 1], units[at])) {
            separable = at;
        }
    }
    return separable != 0 ? separable : end;
}

// Bytes of entries that units [first, end) take on one page.
struct PageWeight {
    bool upper;
    size_t sum = 0;
    size_t widest = 0;
    size_t count = 0;

    size_t With(const PageUnit& unit) const {
        if (upper) {
            return (count + 1) * (std::max(widest, unit.size) + kChildSize);
        }
        return sum + unit.size;
    }
    void Add(const PageUnit& unit) {
        sum += unit.size;
        widest = std::max(widest, unit.size);
        ++count;
    }
};

std::string PageHeader(uint8_t flags, uint8_t keyLength, size_t count) {
    std::string out;
    out += static_cast<char>(flags);
    out += static_cast<char>(keyLength);
    PutWord(out, static_cast<uint16_t>(count));
    return out;
}

uint8_t PlaceFlags(size_t page, size_t pages) {
    uint8_t flags = 0;
    if (page == 0) {
        flags |= kFirstBlock;
    }
    if (page + 1 == pages) {
        flags |= kLastBlock;
    }
    return flags;
}

// Indexes [first unit, end unit) of page p.
std::pair<size_t, size_t> PageRange(const std::vector<size_t>& starts, size_t total, size_t page) {
    return {starts[page], page + 1 < starts.size() ? starts[page + 1] : total};
}

// One level of the tree: its units and where its pages begin.
struct Level {
    std::vector<PageUnit> units;
    std::vector<size_t> starts;
};

// The upper key of a page whose last compare form is `last` and after which `next` begins the
// next page. When `next` begins with `last` (or equals it), a full-width space behind `last`
// makes a key that agrees with every key of the page and with `last` itself but sorts before
// every longer key that begins with `last`, so the descent passes the page for those.
std::string SeparatingKey(const std::string& last, const std::string* next) {
    if (next == nullptr || !StartsWith(*next, last) || last.size() + kSeparator.size() > kMaxKeyLength) {
        return last;
    }
    if (next->size() > last.size() && next->compare(last.size(), kSeparator.size(), kSeparator) <= 0) {
        return last;
    }
    return last + kSeparator;
}

// The level above `below`: one entry per page, keyed with the page's last compare form (with
// `storedKeys`, the page's last key as it stands, with no separator).
Level UpperLevel(const Level& below, size_t fill, bool storedKeys) {
    Level level;
    for (size_t page = 0; page < below.starts.size(); ++page) {
        auto [first, end] = PageRange(below.starts, below.units.size(), page);
        const std::string& last = below.units[end - 1].order;
        const std::string* next = end < below.units.size() ? &below.units[end].order : nullptr;
        PageUnit unit;
        unit.order = storedKeys ? last : SeparatingKey(last, next);
        unit.size = unit.order.size();
        if (unit.size > kMaxKeyLength) {
            throw std::invalid_argument("an index key is longer than 255 bytes");
        }
        level.units.push_back(std::move(unit));
    }
    level.starts = PageStarts(level.units, fill, true, !storedKeys);
    return level;
}

// For each member, the header of its group (items.size() for members without one).
std::vector<size_t> GroupHeaders(const std::vector<FinalItem>& items) {
    std::vector<size_t> headers(items.size(), items.size());
    size_t header = items.size();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == ItemKind::kHeader) {
            header = i;
        } else if (items[i].kind == ItemKind::kMember) {
            headers[i] = header;
        } else {
            header = items.size();
        }
    }
    return headers;
}

// The entries of final page [first, end). With `headers` (reopened groups) every header written
// counts the members after it on the page, and a page that begins inside a group repeats its
// header first.
std::string FinalEntries(const std::vector<FinalItem>& items, const std::vector<std::string>& encoded,
                         const std::vector<size_t>* headers, size_t first, size_t end, EntryLayout layout,
                         size_t& count) {
    std::string bytes;
    count = 0;
    auto header = [&](size_t item, size_t membersFrom) {
        FinalItem copy = items[item];
        copy.memberCount = 0;
        for (size_t j = membersFrom; j < end && items[j].kind == ItemKind::kMember; ++j) {
            ++copy.memberCount;
        }
        bytes += EncodeItem(copy, layout);
        ++count;
    };
    if (headers != nullptr && items[first].kind == ItemKind::kMember && (*headers)[first] < items.size()) {
        header((*headers)[first], first);
    }
    for (size_t i = first; i < end; ++i) {
        if (headers != nullptr && items[i].kind == ItemKind::kHeader) {
            header(i, i + 1);
        } else {
            bytes += encoded[i];
            ++count;
        }
    }
    return bytes;
}

std::string PadPage(std::string page) {
    page.resize(kBlockSize, '\0');
    return page;
}

// A key to sort by: its compare form, then its katakana form, then its place. The first sixteen
// bytes of the compare form, as two numbers, decide most comparisons without touching the texts.
struct SortKey {
    uint64_t high;
    uint64_t low;
    uint32_t place;
};

// Eight bytes of `text` from `from` as one number; Shift-JIS bytes are never NUL, so a text
// that ends early pads low and sorts first, as a shorter text does.
uint64_t Prefix(const std::string& text, size_t from) {
    uint64_t prefix = 0;
    for (size_t i = from; i < from + 8; ++i) {
        prefix = prefix << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
    }
    return prefix;
}

// The form a key is sorted by: its compare form, or with `raw` its stored form (whose Shift-JIS
// order is that of its JIS codes).
const std::string& SortForm(const KeyForms& forms, bool raw) { return raw ? forms.stored : forms.order; }

std::vector<size_t> SortedKeys(const std::vector<KeyForms>& forms, bool raw) {
    std::vector<SortKey> keys;
    keys.reserve(forms.size());
    for (size_t i = 0; i < forms.size(); ++i) {
        const std::string& form = SortForm(forms[i], raw);
        keys.push_back({Prefix(form, 0), Prefix(form, 8), static_cast<uint32_t>(i)});
    }
    std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        if (a.high != b.high) {
            return a.high < b.high;
        }
        if (a.low != b.low) {
            return a.low < b.low;
        }
        const KeyForms& x = forms[a.place];
        const KeyForms& y = forms[b.place];
        if (int byOrder = SortForm(x, raw).compare(SortForm(y, raw)); byOrder != 0) {
            return byOrder < 0;
        }
        if (int byKata = x.kata.compare(y.kata); byKata != 0) {
            return byKata < 0;
        }
        return a.place < b.place;
    });
    std::vector<size_t> order;
    order.reserve(keys.size());
    for (const SortKey& key : keys) {
        order.push_back(key.place);
    }
    return order;
}

}  // namespace

std::vector<FinalItem> ItemsFromKeys(const std::vector<KeyedEntry>& keys, IndexKind kind, bool grouped,
                                     bool rawOrder) {
    std::vector<KeyForms> forms;
    forms.reserve(keys.size());
    for (const KeyedEntry& key : keys) {
        forms.push_back(FormsOf(key.normal, kind));
    }
    std::vector<size_t> order = SortedKeys(forms, rawOrder);
    bool plainHeaders = kind.family == IndexFamily::kExactMatch;
    std::vector<FinalItem> items;
    items.reserve(keys.size() * (grouped ? 2 : 1));
    for (size_t i = 0; i < order.size();) {
        size_t end = i + 1;
        while (grouped && end < order.size() && forms[order[end]].order == forms[order[i]].order) {
            ++end;
        }
        if (grouped) {
            FinalItem header;
            header.kind = ItemKind::kHeader;
            const KeyForms& first = forms[order[i]];
            header.key = JisFromSjis(plainHeaders ? first.plain : first.stored);
            header.order = JisFromSjis(first.order);
            header.memberCount = static_cast<uint32_t>(std::min<size_t>(end - i, kMaxAgreementMembers));
            items.push_back(std::move(header));
        }
        for (size_t j = i; j < end; ++j) {
            const KeyedEntry& key = keys[order[j]];
            FinalItem item;
            item.kind = grouped ? ItemKind::kMember : ItemKind::kPlain;
            item.key = JisFromSjis(forms[order[j]].stored);
            item.order = JisFromSjis(forms[order[j]].order);
            item.text = key.text;
            item.heading = key.heading;
            items.push_back(std::move(item));
        }
        i = end;
    }
    return items;
}

std::vector<size_t> PageStarts(const std::vector<PageUnit>& units, size_t fill, bool upper, bool keepPrefixesApart) {
    fill = std::clamp<size_t>(fill, 1, kPageBodySize);
    std::vector<size_t> starts;
    size_t first = 0;
    do {
        starts.push_back(first);
        if (first == units.size()) {
            break;  // no units: one empty page
        }
        PageWeight weight{upper};
        weight.sum = upper ? 0 : units[first].reopen;
        weight.Add(units[first]);
        size_t end = first + 1;
        while (end < units.size() && !units[end].newPage && weight.With(units[end]) <= fill) {
            weight.Add(units[end]);
            ++end;
        }
        // An upper page takes two entries at least, whatever the fill, so that each level has
        // fewer pages than the one below and the tree ends in one top page.
        size_t least = upper ? 2 : 1;
        while (end < units.size() && end - first < least) {
            ++end;
        }
        if (keepPrefixesApart && end < units.size() && !units[end].newPage) {
            end = BestBreak(units, first + least - 1, end);
        }
        first = end;
    } while (first < units.size());
    return starts;
}

IndexImage BuildIndex(const std::vector<FinalItem>& items, const IndexShape& shape, uint32_t startBlock) {
    std::vector<std::string> encoded;
    encoded.reserve(items.size());
    std::vector<size_t> headers;
    if (shape.reopenGroups && shape.layout != EntryLayout::kPlain) {
        headers = GroupHeaders(items);
    }
    std::vector<Level> levels(1);
    levels[0].units.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        encoded.push_back(EncodeItem(items[i], shape.layout));
        const std::string& order = shape.storedUpperKeys ? items[i].key : items[i].order;
        PageUnit unit{encoded.back().size(), order, items[i].newPage, 0};
        if (!headers.empty() && headers[i] < items.size()) {
            unit.reopen = encoded[headers[i]].size();
        }
        levels[0].units.push_back(std::move(unit));
    }
    levels[0].starts = PageStarts(levels[0].units, shape.fill, false, !shape.storedUpperKeys);
    while (levels.back().starts.size() > 1) {
        levels.push_back(UpperLevel(levels.back(), shape.fill, shape.storedUpperKeys));
    }
    std::reverse(levels.begin(), levels.end());  // top level first

    IndexImage image;
    uint32_t block = startBlock;
    for (const Level& level : levels) {
        image.levels.push_back({block, static_cast<uint32_t>(level.starts.size())});
        block += static_cast<uint32_t>(level.starts.size());
    }
    image.bytes.reserve(static_cast<size_t>(block - startBlock) * kBlockSize);
    for (size_t l = 0; l < levels.size(); ++l) {
        const Level& level = levels[l];
        bool final = l + 1 == levels.size();
        size_t pages = level.starts.size();
        for (size_t page = 0; page < pages; ++page) {
            auto [first, end] = PageRange(level.starts, level.units.size(), page);
            uint8_t flags = PlaceFlags(page, pages);
            std::string bytes;
            if (final) {
                size_t count = 0;
                std::string entries;
                if (first < end) {
                    const std::vector<size_t>* reopen = headers.empty() ? nullptr : &headers;
                    entries = FinalEntries(items, encoded, reopen, first, end, shape.layout, count);
                }
                bytes = PageHeader(flags | kFinalLevel | (shape.groupFlag ? kGroupFlag : 0), 0, count) + entries;
            } else {
                size_t width = 0;
                for (size_t i = first; i < end; ++i) {
                    width = std::max(width, level.units[i].size);
                }
                bytes = PageHeader(flags, static_cast<uint8_t>(width), end - first);
                uint32_t childLevelStart = image.levels[l + 1].firstBlock;
                for (size_t i = first; i < end; ++i) {
                    std::string key = level.units[i].order;
                    key.resize(width, '\0');
                    bytes += key;
                    PutLong(bytes, childLevelStart + static_cast<uint32_t>(i));
                }
            }
            if (bytes.size() > kBlockSize) {
                throw std::invalid_argument("an index page overflows its block");
            }
            image.bytes += PadPage(std::move(bytes));
        }
    }
    return image;
}

}  // namespace mkbook
