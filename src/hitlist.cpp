// hitlist: dispatch of a keyword to its index and search, the hit lists, and the result output.
//
// A keyword's index is chosen by its type code: 0x90 + key class for a whole-word or forward
// match, 0x70 + key class for a backward match (searched with the key reversed).
#include "hitlist.h"

#include <new>

#include "catalog.h"
#include "honmon.h"
#include "indexagr.h"
#include "pageent.h"
#include "platform/console.h"
#include "print.h"
#include "title.h"
#include "xlatstr.h"

HitList gCurrentHits;
HitList gPreviousHits;

namespace {

constexpr int kForwardIndex = 0x90;
constexpr int kBackwardIndex = 0x70;

uint64_t PositionKey(uint32_t block, uint16_t offset) { return static_cast<uint64_t>(block) << 16 | offset; }

const BlockEntry& RequireIndex(int typeCode) {
    const BlockEntry* index = ChooseIndex(gBlockTable.entries, typeCode, 0);
    if (index == nullptr) {
        ErrPrintf("%s", msg::kNoIndex);
        ExitProgram(2);
    }
    return *index;
}

int AgreementSearch(KeyEntry& entry) {
    int typeCode = kForwardIndex + entry.lng;
    if (entry.inc == kBackwardMatch) {
        ReverseKey(entry.key);
        ReverseKey(entry.seion);
        typeCode = kBackwardIndex + entry.lng;
    }
    return IndexAgr(entry, RequireIndex(typeCode).startBlock) == 1 ? 1 : 0;
}

}  // namespace

int IndexSearch(KeyEntry& entry) {
    if (entry.ref != kHexDump && entry.ref != kStringDump) {
        SeionKey(entry.key, entry.seion);
    }
    switch (entry.ref) {
    case kAgreementSearch: return AgreementSearch(entry);
    default: return 1;
    }
}

void HitAdd(HitList& list, uint32_t block, uint16_t offset) {
    try {
        if (list.positions.insert(PositionKey(block, offset)).second) {
            list.hits.push_back({block, offset});
        }
    } catch (const std::bad_alloc&) {
        ConsoleWrite(kStdout, "Not enough memory.\n");
        ExitProgram(2);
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

void PrintResults(const HitList& list) {
    if (gSettings.latexSwitch) {
        ConsoleWrite(kStdout, "\\documentstyle[a4j]{jarticle}\n\\begin{document}\n\n");
    }
    ConsolePrintf(kStdout, "『出典：%s』\n\n", gBook.title.c_str());
    for (const Hit& hit : list.hits) {
        if (gSettings.titleSwitch) {
            RenderTitle(hit.block, hit.offset);
        } else {
            RenderBody(hit.block, hit.offset);
        }
    }
    if (gSettings.latexSwitch) {
        ConsoleWrite(kStdout, "\\end{document}\n\n");
    }
}
