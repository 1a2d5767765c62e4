// hitlist: the hit sets that narrow the result keyword by keyword.
#pragma once

#include <cstdint>
#include <vector>

#include "format/bookformat.h"
#include "platform/largeblocks.h"

// A place in the book file: a block (from 1) and a byte offset in it.
struct Position {
    uint32_t block = 0;
    uint16_t offset = 0;
};

// The position stored in the 6 bytes at `bytes`, block and offset most significant byte first,
// as the book's indexes store them.
inline Position PositionAt(const unsigned char* bytes) { return {BigEndianLong(bytes), BigEndianWord(bytes + 4)}; }

// The byte of the book file at `at`.
inline uint64_t FileOffset(Position at) { return BlockOffset(at.block) + at.offset; }

// What an index entry gives for a match: the text position, and where the index holds one, the
// heading position.
struct Hit {
    Position text;
    Position heading;
    bool hasHeading = false;
};

// The hits of a set: many thousands of them for a forward match, filled as they are found.
using HitVector = std::vector<Hit, LargeBlockAllocator<Hit>>;
// The positions of a set's hits as a hash table, as large as the hits.
using PositionTable = std::vector<uint64_t, LargeBlockAllocator<uint64_t>>;

// Hits in the order found, never two with the same identifying position once settled: the
// heading position when headings are shown and the index gave one, else the text position.
class HitSet {
public:
    explicit HitSet(bool byHeading = false) : byHeading_(byHeading) {}

    // The hits; those of a set that is not settled may hold a position twice.
    const HitVector& Hits() const { return hits_; }
    bool Empty() const { return hits_.empty(); }

    // Whether headings are shown: a hit is then identified by its heading position where it has one.
    bool ShowsHeadings() const { return byHeading_; }

    // The position that identifies `hit` in this set, and that is shown for it.
    Position Shown(const Hit& hit) const { return byHeading_ && hit.hasHeading ? hit.heading : hit.text; }

    // Adds `hit`. One that lies after every hit before it is new; one that comes out of that order
    // is kept until the set is settled. Stops the run when the memory for it cannot be had ("Not
    // enough memory." on standard output).
    void Add(const Hit& hit) {
        // Most hits come after the one before them, or into a set that has come out of order,
        // and into room the set has already.
        uint64_t key = PositionKey(Shown(hit));
        if (hits_.size() < hits_.capacity() && (!ascending_ || hits_.empty() || key > lastKey_)) {
            hits_.push_back(hit);
            lastKey_ = key;
            return;
        }
        AddGrowing(hit, key);
    }

    // Drops each hit whose position came before it, keeping the order of the others. A keyword's
    // search settles its set when its scan is over.
    void Settle();

    // Whether the set holds a hit with the position `at`. Settles the set first; stops the run as
    // Add does.
    bool Holds(Position at);

    // A position as one number, in the order of positions.
    static uint64_t PositionKey(Position at) { return static_cast<uint64_t>(at.block) << 16 | at.offset; }

private:
    void AddGrowing(const Hit& hit, uint64_t key);
    void PlaceInTable();
    void PlaceInTableOrStop();  // PlaceInTable, the run stopped when memory runs out
    void ReserveTable(size_t hits);

    bool byHeading_;
    HitVector hits_;
    bool ascending_ = true;  // every hit lay after the one before it: none came twice
    uint64_t lastKey_ = 0;   // the key of the last hit, while ascending
    // The positions of hits_[0, placed_) as a hash table of open addressing, for finding one at
    // once; made when the set is first looked in or settled after a hit came out of order.
    PositionTable table_;
    size_t placed_ = 0;
};

// Adds `hit` to `current` when `previous` is empty (the first keyword) or holds its position.
inline void HitAddAnd(HitSet& current, HitSet& previous, const Hit& hit) {
    if (previous.Empty() || previous.Holds(current.Shown(hit))) {
        current.Add(hit);
    }
}
