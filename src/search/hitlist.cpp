// hitlist: a hit set keeps its hits in a vector in the order found. A set whose hits arrive in
// ascending order of position (as one scan of an index gives them) needs nothing more to refuse
// a duplicate; once a hit comes out of order, or the set is looked in by the next keyword, a hash
// table of the positions stands beside it, at most half full. A position is 48 bits, so a free
// slot holds a value that no position has.
#include "search/hitlist.h"

#include <new>

#include "engine/print.h"

namespace {

constexpr uint64_t kFreeSlot = UINT64_MAX;
constexpr size_t kFirstTableSize = 64;

// The slot that holds `key`, or the free slot where it would go.
size_t SlotOf(const std::vector<uint64_t>& table, uint64_t key) {
    size_t mask = table.size() - 1;
    size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 20) & mask;
    while (table[slot] != key && table[slot] != kFreeSlot) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

[[noreturn]] void NoMemory() {
    Stop stop;
    stop.kind = Stop::Kind::kMemoryNotice;
    throw stop;
}

}  // namespace

// Makes the table hold every hit with room for one more.
void HitSet::ReserveTable() {
    if (!table_.empty() && 2 * (hits_.size() + 1) <= table_.size()) {
        return;
    }
    size_t size = kFirstTableSize;
    while (size < 2 * (hits_.size() + 1)) {
        size *= 2;
    }
    std::vector<uint64_t> table(size, kFreeSlot);
    for (const Hit& hit : hits_) {
        uint64_t key = PositionKey(Shown(hit));
        table[SlotOf(table, key)] = key;
    }
    table_ = std::move(table);
}

void HitSet::Insert(const Hit& hit) {
    uint64_t key = PositionKey(Shown(hit));
    if (table_.empty()) {
        if (hits_.empty() || key > PositionKey(Shown(hits_.back()))) {
            hits_.push_back(hit);
            return;
        }
        if (key == PositionKey(Shown(hits_.back()))) {
            return;
        }
    }
    ReserveTable();
    size_t slot = SlotOf(table_, key);
    if (table_[slot] == kFreeSlot) {
        hits_.push_back(hit);
        table_[slot] = key;
    }
}

void HitSet::AddGrowing(const Hit& hit) {
    try {
        Insert(hit);
    } catch (const std::bad_alloc&) {
        NoMemory();
    }
}

// The first look into a set builds its table: the next keyword looks in it once for each of its
// own hits.
bool HitSet::Holds(Position at) {
    try {
        ReserveTable();
    } catch (const std::bad_alloc&) {
        NoMemory();
    }
    uint64_t key = PositionKey(at);
    return table_[SlotOf(table_, key)] == key;
}
