// hitlist: a hit set keeps its hits in a vector in the order found. A set whose hits arrive in
// ascending order of position (as one scan of an index gives them) needs nothing more to refuse
// a duplicate. Once a hit comes out of order, the hits are kept as they come and settled when the
// keyword's scan is over: each is looked up in a hash table of the positions before it, at most
// half full, and dropped when its position is there. Settling them together lets the table's
// memory be asked for several hits ahead, so that a book whose index does not follow its texts
// waits for it little more than one that does. A position is 48 bits, so a free slot holds a
// value that no position has.
#include "search/hitlist.h"

#include <algorithm>
#include <new>

#include "engine/print.h"

namespace {

constexpr uint64_t kFreeSlot = UINT64_MAX;
constexpr size_t kFirstTableSize = 64;
constexpr size_t kLookAhead = 16;  // hits whose slots are asked of memory before they are placed
// The hits' room grows fourfold rather than twofold: a set of many hits is then copied, and its
// fresh pages touched, about half as often in all, at the cost of room that is never touched.
constexpr size_t kFirstCapacity = 16;
constexpr size_t kGrowth = 4;
// Once the hits need a large block, they get room for many at once (32 MiB): its pages take no
// memory until hits are written to them, and the hits are copied once where each fourfold growth
// would copy them again and clear fresh huge pages for them.
constexpr size_t kLargeRoom = (size_t{32} << 20) / sizeof(Hit);

// Where the search for `key` begins in a table of `size` slots (a power of two).
size_t HomeSlot(uint64_t key, size_t size) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 20) & (size - 1);
}

// The slot that holds `key`, or the free slot where it would go.
size_t SlotOf(const PositionTable& table, uint64_t key) {
    size_t mask = table.size() - 1;
    size_t slot = HomeSlot(key, table.size());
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

void HitSet::AddGrowing(const Hit& hit, uint64_t key) {
    try {
        if (ascending_ && !hits_.empty() && key == lastKey_) {
            return;  // the hit before it again
        }
        if (ascending_ && !hits_.empty() && key < lastKey_) {
            ascending_ = false;
        }
        if (hits_.size() == hits_.capacity()) {
            size_t room = std::max(kFirstCapacity, kGrowth * hits_.capacity());
            hits_.reserve(room * sizeof(Hit) >= kLargeBlock ? std::max(room, kLargeRoom) : room);
        }
        hits_.push_back(hit);
        lastKey_ = key;
    } catch (const std::bad_alloc&) {
        NoMemory();
    }
}

// Makes the table big enough for `hits` positions at most half full, placing the positions of
// hits_[0, placed_) again when it has to grow.
void HitSet::ReserveTable(size_t hits) {
    if (2 * (hits + 1) <= table_.size()) {
        return;
    }
    size_t size = kFirstTableSize;
    while (size < 2 * (hits + 1)) {
        size *= 2;
    }
    PositionTable table(size, kFreeSlot);
    for (size_t i = 0; i < placed_; ++i) {
        uint64_t key = PositionKey(Shown(hits_[i]));
        table[SlotOf(table, key)] = key;
    }
    table_ = std::move(table);
}

// Places the hits from placed_ on, dropping each whose position the table holds already.
void HitSet::PlaceInTable() {
    ReserveTable(hits_.size());
    size_t kept = placed_;
    for (size_t i = placed_; i < hits_.size(); ++i) {
        if (i + kLookAhead < hits_.size()) {
            __builtin_prefetch(&table_[HomeSlot(PositionKey(Shown(hits_[i + kLookAhead])), table_.size())]);
        }
        uint64_t key = PositionKey(Shown(hits_[i]));
        size_t slot = SlotOf(table_, key);
        if (table_[slot] == kFreeSlot) {
            table_[slot] = key;
            hits_[kept++] = hits_[i];
        }
    }
    hits_.resize(kept);
    placed_ = kept;
}

void HitSet::PlaceInTableOrStop() {
    try {
        PlaceInTable();
    } catch (const std::bad_alloc&) {
        NoMemory();
    }
}

void HitSet::Settle() {
    if (!ascending_ || !table_.empty()) {
        PlaceInTableOrStop();  // else nothing came twice, and nothing is to be looked up
    }
}

// The first look into a set makes its table: the next keyword looks in it once for each of its
// own hits.
bool HitSet::Holds(Position at) {
    if (table_.empty() || placed_ < hits_.size()) {
        PlaceInTableOrStop();
    }
    uint64_t key = PositionKey(at);
    return table_[SlotOf(table_, key)] == key;
}
