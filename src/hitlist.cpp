// hitlist: hits kept in the order found, with a hash set of their positions beside them, so that
// adding a hit, refusing a duplicate and finding one in the previous keyword's list are each
// constant time.
#include "hitlist.h"

#include <new>

#include "platform/console.h"
#include "print.h"

HitList gCurrentHits;
HitList gPreviousHits;

namespace {

uint64_t PositionKey(uint32_t block, uint16_t offset) { return static_cast<uint64_t>(block) << 16 | offset; }

}  // namespace

void HitAdd(HitList& list, uint32_t block, uint16_t offset) {
    try {
        if (list.positions.insert(PositionKey(block, offset)).second) {
            list.hits.push_back({block, offset});
        }
    } catch (const std::bad_alloc&) {
        ConsoleWrite(kStdout, "Not enough memory.\n");
        ExitProgram(kExitFailure);
    }
}

void HitAddAnd(uint32_t block, uint16_t offset) {
    if (gPreviousHits.hits.empty() || HitFind(gPreviousHits, block, offset)) {
        HitAdd(gCurrentHits, block, offset);
    }
}

bool HitFind(const HitList& list, uint32_t block, uint16_t offset) {
    return list.positions.count(PositionKey(block, offset)) != 0;
}

void HitFree(HitList& list) { list = HitList(); }
