// indexagr: the exact-match search on the final level of a forward or backward index: whole
// word, forward match, and backward match on a backward index with the key reversed.
#pragma once

#include <cstdint>

#include "search/indexpre.h"

// Descends from the index's first block, comparing upper-level keys in `form`, and scans the run
// of final-level pages that hold matches (ScanFinalLevel), adding each match to the scan's hit
// set. Returns 1 when some page matched and the scan ended normally, else 0.
int IndexAgr(KeywordScan& scan, uint32_t startBlock, DescentForm form);

// Scans the final-level page last read; `skip` is the number of group members still to pass
// over. Returns 1 when some entry or group header of the page matched.
// The members to pass over when a scan begins: members met before any header of the scan belong
// to a group that began on an earlier page.
inline constexpr uint16_t kAgreementSkipBeforeHeader = 32766;

int IndexAgrPage(KeywordScan& scan, uint16_t& skip);

// Reads the plain entry or group member at the cursor, whose key is `length` bytes long.
// Returns 1 when it matched (its hit is added).
int IndexAgrEntry(KeywordScan& scan, uint8_t length);
