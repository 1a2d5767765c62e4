// hitlist: hits kept in the order found. Searches mostly find positions in ascending order, and
// then a new hit is a duplicate only when it equals the last one. Once a hit comes out of order,
// or a list is looked in, its positions go into a hash table beside it, so that adding a hit,
// refusing a duplicate and finding one in the previous keyword's list are each constant time.
// The table is a power of two in size, at most half full, probed linearly; a position is 48
// bits, so a free slot holds a value that no position has.
#include "hitlist.h"

#include <algorithm>
#include <new>

#include "platform/console.h"
#include "print.h"

HitList gCurrentHits;
HitList gPreviousHits;

namespace {

constexpr uint64_t kFreeSlot = UINT64_MAX;
constexpr size_t kFirstTableSize = 64;

uint64_t PositionKey(uint32_t block, uint16_t offset) { return static_cast<uint64_t>(block) << 16 | offset; }
uint64_t PositionKey(const Hit& hit) { return PositionKey(hit.block, hit.offset); }

// The slot that holds `key`, or the free slot where it would go.
size_t SlotOf(const std::vector<uint64_t>& table, uint64_t key) {
    size_t mask = table.size() - 1;
    size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 20) & mask;
    while (table[slot] != key && table[slot] != kFreeSlot) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

// Makes the table hold every hit with room for one more, at most half full.
void ReserveTable(HitList& list) {
    if (!list.table.empty() && 2 * (list.hits.size() + 1) <= list.table.size()) {
        return;
    }
    size_t size = kFirstTableSize;
    while (size < 2 * (list.hits.size() + 1)) {
        size *= 2;
    }
    std::vector<uint64_t> table(size, kFreeSlot);
    for (const Hit& hit : list.hits) {
        table[SlotOf(table, PositionKey(hit))] = PositionKey(hit);
    }
    list.table = std::move(table);
}

void Add(HitList& list, uint32_t block, uint16_t offset) {
    uint64_t key = PositionKey(block, offset);
    if (list.table.empty()) {
        if (list.hits.empty() || key > PositionKey(list.hits.back())) {
            list.hits.push_back({block, offset});
            return;
        }
        if (key == PositionKey(list.hits.back())) {
            return;
        }
    }
    ReserveTable(list);
    size_t slot = SlotOf(list.table, key);
    if (list.table[slot] == kFreeSlot) {
        list.hits.push_back({block, offset});
        list.table[slot] = key;
    }
}

}  // namespace

void HitAdd(HitList& list, uint32_t block, uint16_t offset) {
    try {
        Add(list, block, offset);
    } catch (const std::bad_alloc&) {
        ConsoleWrite(kStdout, "Not enough memory.\n");
        ExitProgram(kExitFailure);
    }
}

void HitAddAnd(uint32_t block, uint16_t offset) {
    if (gPreviousHits.hits.empty()) {
        HitAdd(gCurrentHits, block, offset);
        return;
    }
    if (gPreviousHits.table.empty()) {
        try {
            ReserveTable(gPreviousHits);
        } catch (const std::bad_alloc&) {
            ConsoleWrite(kStdout, "Not enough memory.\n");
            ExitProgram(kExitFailure);
        }
    }
    if (HitFind(gPreviousHits, block, offset)) {
        HitAdd(gCurrentHits, block, offset);
    }
}

// A list without its table is in ascending order.
bool HitFind(const HitList& list, uint32_t block, uint16_t offset) {
    uint64_t key = PositionKey(block, offset);
    if (list.table.empty()) {
        auto at = std::lower_bound(list.hits.begin(), list.hits.end(), key,
                                   [](const Hit& hit, uint64_t k) { return PositionKey(hit) < k; });
        return at != list.hits.end() && PositionKey(*at) == key;
    }
    return list.table[SlotOf(list.table, key)] == key;
}

void HitFree(HitList& list) { list = HitList(); }
