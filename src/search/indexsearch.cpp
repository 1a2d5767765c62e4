// indexsearch: a keyword's index is chosen by its kind and key class. An agreement keyword is
// searched on the forward index of its class for a whole-word or forward match, on the backward
// index (with the key reversed) for a backward match; a condition keyword on the condition index;
// both fall back to a neighbouring class. A compound keyword is searched on an index of its item:
// the item's backward or forward index, or else its own index (type 0xA1).
#include "search/indexsearch.h"

#include "disc/indexcpd.h"
#include "disc/pageent.h"
#include "engine/print.h"
#include "format/bookformat.h"
#include "format/xlatstr.h"
#include "search/hitlist.h"
#include "search/indexagr.h"
#include "search/indexcon.h"
#include "search/indexio.h"

namespace {

[[noreturn]] void NoIndex() { Fail("%s", Tr(msg::kNoIndex)); }

const BlockEntry& RequireIndex(BookSearch& search, int typeCode) {
    const BlockEntry* index = ChooseIndex(search.table.entries, typeCode, 0, search.pages.TraceOf());
    if (index == nullptr) {
        NoIndex();
    }
    return *index;
}

// A backward match is searched with the key and its plain-kana form reversed.
void Reverse(KeyEntry& entry, bool qzgMode) {
    ReverseKey(entry.key, qzgMode);
    ReverseKey(entry.seion, qzgMode);
}

int AgreementSearch(BookSearch& search, KeyEntry& entry) {
    uint8_t kind = kForwardIndexKind;
    if (entry.inc == kBackwardMatch) {
        Reverse(entry, search.pages.QzgMode());
        kind = kBackwardIndexKind;
    }
    const BlockEntry& index = RequireIndex(search, IndexType(kind, entry.lng));
    KeywordScan scan{search.pages, entry, search.current, search.previous};
    return IndexAgr(scan, index.startBlock, AgreementDescentForm(entry, index.typeCode)) == 1 ? 1 : 0;
}

int ConditionSearch(BookSearch& search, const KeyEntry& entry) {
    uint32_t start = RequireIndex(search, IndexType(kConditionIndexKind, entry.lng)).startBlock;
    KeywordScan scan{search.pages, entry, search.current, search.previous};
    return IndexCon(scan, start) == 1 ? 1 : 0;
}

// The item that `sit` and `con` name (both from 1), or none.
const CompoundItem* CompoundItemOf(const std::vector<CompoundSearch>& compounds, const KeyEntry& entry) {
    if (entry.sit < 1 || static_cast<size_t>(entry.sit) > compounds.size()) {
        return nullptr;
    }
    const std::vector<CompoundItem>& items = compounds[static_cast<size_t>(entry.sit - 1)].items;
    if (entry.con < 1 || static_cast<size_t>(entry.con) > items.size()) {
        return nullptr;
    }
    return &items[static_cast<size_t>(entry.con - 1)];
}

// Compound numbers that the book does not have end the lookup without a message.
int CompoundItemSearch(BookSearch& search, KeyEntry& entry) {
    const CompoundItem* item = CompoundItemOf(search.compounds, entry);
    if (item == nullptr) {
        return 0;
    }
    uint8_t agreementType = entry.inc == kBackwardMatch ? IndexType(kBackwardIndexKind, kNotationClass)
                                                        : IndexType(kForwardIndexKind, kNotationClass);
    if (const BlockEntry* index = FindEntry(item->entries, agreementType, 0)) {
        if (entry.inc == kBackwardMatch) {
            Reverse(entry, search.pages.QzgMode());
        }
        KeywordScan scan{search.pages, entry, search.current, search.previous};
        return IndexAgr(scan, index->startBlock, DescentForm::kKatakana) == 1 ? 1 : 0;
    }
    // The item's own index compares the key in reading order, also for a leading "*".
    if (const BlockEntry* index = FindEntry(item->entries, kCompoundItemIndexType, 0)) {
        KeywordScan scan{search.pages, entry, search.current, search.previous};
        return IndexCom(scan, index->startBlock) == 1 ? 1 : 0;
    }
    NoIndex();
}

int SearchOfKind(BookSearch& search, KeyEntry& entry) {
    switch (entry.ref) {
    case kAgreementSearch: return AgreementSearch(search, entry);
    case kConditionSearch: return ConditionSearch(search, entry);
    case kCompoundSearch: return CompoundItemSearch(search, entry);
    default: return 1;
    }
}

}  // namespace

int IndexSearch(BookSearch& search, KeyEntry& entry) {
    SeionKey(entry.key, entry.seion, search.pages.QzgMode());
    int found = SearchOfKind(search, entry);
    search.current.Settle();
    return found;
}
