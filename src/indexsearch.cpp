// indexsearch: a keyword's index is chosen by its kind and key class. An agreement keyword is
// searched on the forward index of its class for a whole-word or forward match, on the backward
// index (with the key reversed) for a backward match; a condition keyword on the condition index;
// both fall back to a neighbouring class. A compound keyword is searched on an index of its item:
// the item's backward or forward index, or else its own index (type 0xA1).
#include "indexsearch.h"

#include "bookformat.h"
#include "dump.h"
#include "indexagr.h"
#include "indexcon.h"
#include "indexcpd.h"
#include "pageent.h"
#include "print.h"
#include "xlatstr.h"

namespace {

[[noreturn]] void NoIndex() {
    ErrPrintf("%s", msg::kNoIndex);
    ExitProgram(kExitFailure);
}

const BlockEntry& RequireIndex(int typeCode) {
    const BlockEntry* index = ChooseIndex(gBlockTable.entries, typeCode, 0);
    if (index == nullptr) {
        NoIndex();
    }
    return *index;
}

// A backward match is searched with the key and its plain-kana form reversed.
void Reverse(KeyEntry& entry) {
    ReverseKey(entry.key, gSettings.qzgMode);
    ReverseKey(entry.seion, gSettings.qzgMode);
}

int AgreementSearch(KeyEntry& entry) {
    uint8_t kind = kForwardIndexKind;
    if (entry.inc == kBackwardMatch) {
        Reverse(entry);
        kind = kBackwardIndexKind;
    }
    const BlockEntry& index = RequireIndex(IndexType(kind, entry.lng));
    return IndexAgr(entry, index.startBlock, AgreementDescentForm(entry, index.typeCode)) == 1 ? 1 : 0;
}

int ConditionSearch(const KeyEntry& entry) {
    return IndexCon(entry, RequireIndex(IndexType(kConditionIndexKind, entry.lng)).startBlock) == 1 ? 1 : 0;
}

// The item that `sit` and `con` name (both from 1), or none.
const CompoundItem* CompoundItemOf(const KeyEntry& entry) {
    if (entry.sit < 1 || static_cast<size_t>(entry.sit) > gCompoundSearches.size()) {
        return nullptr;
    }
    const std::vector<CompoundItem>& items = gCompoundSearches[static_cast<size_t>(entry.sit - 1)].items;
    if (entry.con < 1 || static_cast<size_t>(entry.con) > items.size()) {
        return nullptr;
    }
    return &items[static_cast<size_t>(entry.con - 1)];
}

// Compound numbers that the book does not have end the run without a message.
int CompoundItemSearch(KeyEntry& entry) {
    const CompoundItem* item = CompoundItemOf(entry);
    if (item == nullptr) {
        return 0;
    }
    uint8_t agreementType = entry.inc == kBackwardMatch ? IndexType(kBackwardIndexKind, kNotationClass)
                                                        : IndexType(kForwardIndexKind, kNotationClass);
    if (const BlockEntry* index = FindEntry(item->entries, agreementType, 0)) {
        if (entry.inc == kBackwardMatch) {
            Reverse(entry);
        }
        return IndexAgr(entry, index->startBlock, DescentForm::kKatakana) == 1 ? 1 : 0;
    }
    // The item's own index compares the key in reading order, also for a leading "*".
    if (const BlockEntry* index = FindEntry(item->entries, kCompoundItemIndexType, 0)) {
        return IndexCom(entry, index->startBlock) == 1 ? 1 : 0;
    }
    NoIndex();
}

}  // namespace

int IndexSearch(KeyEntry& entry) {
    if (entry.ref != kHexDump && entry.ref != kStringDump) {
        SeionKey(entry.key, entry.seion, gSettings.qzgMode);
    }
    switch (entry.ref) {
    case kAgreementSearch: return AgreementSearch(entry);
    case kConditionSearch: return ConditionSearch(entry);
    case kCompoundSearch: return CompoundItemSearch(entry);
    case kHexDump: HexDump(HexToLong(entry.key.c_str()), HexToLong(entry.arg.c_str())); return 0;
    case kStringDump: StrDump(HexToLong(entry.key.c_str()), HexToLong(entry.arg.c_str())); return 0;
    default: return 1;
    }
}
