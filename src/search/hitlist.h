// hitlist: the hit sets that narrow the result keyword by keyword.
#pragma once

#include <cstdint>
#include <vector>

#include "format/bookformat.h"

// A place in the book file: a block (from 1) and a byte offset in it.
struct Position {
    uint32_t block = 0;
    uint16_t offset = 0;
};

// The byte of the book file at `at`.
inline uint64_t FileOffset(Position at) { return BlockOffset(at.block) + at.offset; }

// What an index entry gives for a match: the text position, and where the index holds one, the
// heading position.
struct Hit {
    Position text;
    Position heading;
    bool hasHeading = false;
};

// Hits in the order found, never two with the same identifying position: the heading position
// when headings are shown and the index gave one, else the text position.
class HitSet {
public:
    explicit HitSet(bool byHeading = false) : byHeading_(byHeading) {}

    const std::vector<Hit>& Hits() const { return hits_; }
    bool Empty() const { return hits_.empty(); }

    // Whether headings are shown: a hit is then identified by its heading position where it has one.
    bool ShowsHeadings() const { return byHeading_; }

    // The position that identifies `hit` in this set, and that is shown for it.
    Position Shown(const Hit& hit) const { return byHeading_ && hit.hasHeading ? hit.heading : hit.text; }

    // Adds `hit` unless the set holds its position already. Stops the run when the memory for it
    // cannot be had ("Not enough memory." on standard output).
    void Add(const Hit& hit) {
        // Most hits come after the one before them, into room the set has already.
        if (table_.empty() && hits_.size() < hits_.capacity() &&
            (hits_.empty() || PositionKey(Shown(hit)) > PositionKey(Shown(hits_.back())))) {
            hits_.push_back(hit);
            return;
        }
        AddGrowing(hit);
    }

    // Whether the set holds a hit with the position `at`. Stops the run as Add does.
    bool Holds(Position at);

    // A position as one number, in the order of positions.
    static uint64_t PositionKey(Position at) { return static_cast<uint64_t>(at.block) << 16 | at.offset; }

private:
    void AddGrowing(const Hit& hit);
    void Insert(const Hit& hit);
    void ReserveTable();

    bool byHeading_;
    std::vector<Hit> hits_;
    // The same hits' positions as a hash table of open addressing, for finding one at once. It
    // stays empty while every hit lies after the one before it: such a set holds no duplicate.
    std::vector<uint64_t> table_;
};

// Adds `hit` to `current` when `previous` is empty (the first keyword) or holds its position.
inline void HitAddAnd(HitSet& current, HitSet& previous, const Hit& hit) {
    if (previous.Empty() || previous.Holds(current.Shown(hit))) {
        current.Add(hit);
    }
}
