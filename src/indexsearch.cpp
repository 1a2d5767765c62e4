// indexsearch: a keyword's index is chosen by its type code: the forward index of its key class
// for a whole-word or forward match, the backward index for a backward match (searched with the
// key reversed).
#include "indexsearch.h"

#include "bookformat.h"
#include "indexagr.h"
#include "pageent.h"
#include "print.h"
#include "xlatstr.h"

namespace {

const BlockEntry& RequireIndex(int typeCode) {
    const BlockEntry* index = ChooseIndex(gBlockTable.entries, typeCode, 0);
    if (index == nullptr) {
        ErrPrintf("%s", msg::kNoIndex);
        ExitProgram(kExitFailure);
    }
    return *index;
}

int AgreementSearch(KeyEntry& entry) {
    uint8_t kind = kForwardIndexKind;
    if (entry.inc == kBackwardMatch) {
        ReverseKey(entry.key, gSettings.qzgMode);
        ReverseKey(entry.seion, gSettings.qzgMode);
        kind = kBackwardIndexKind;
    }
    return IndexAgr(entry, RequireIndex(IndexType(kind, entry.lng)).startBlock) == 1 ? 1 : 0;
}

}  // namespace

int IndexSearch(KeyEntry& entry) {
    if (entry.ref != kHexDump && entry.ref != kStringDump) {
        SeionKey(entry.key, entry.seion, gSettings.qzgMode);
    }
    switch (entry.ref) {
    case kAgreementSearch: return AgreementSearch(entry);
    default: return 1;
    }
}
