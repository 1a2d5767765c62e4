// indexcon: the final levels of the condition index (condition search) and of a compound item's
// own index (compound search), whose entries begin with id bytes and whose group members carry no
// key: a group is taken or passed over as a whole by its header.
#pragma once

#include <cstdint>

#include "search/indexpre.h"

// Descends from the index's first block and scans its final-level pages (ScanFinalLevel), adding
// the text position of each match to the scan's hit set. Returns 1 when some page matched, else 0.
int IndexCon(KeywordScan& scan, uint32_t startBlock);
int IndexCom(KeywordScan& scan, uint32_t startBlock);

// Scan the final-level page last read; `skip` is the number of group members still to pass over.
// Return 1 when some entry or group header of the page matched.
// The members to pass over when a scan begins: those met before any header of the scan.
inline constexpr uint32_t kConditionSkipBeforeHeader = UINT32_MAX;

int IndexConPage(KeywordScan& scan, uint32_t& skip);
int IndexComPage(KeywordScan& scan, uint32_t& skip);
