// indexcon: the final levels of the condition index (condition search) and of a compound item's
// own index (compound search), whose entries begin with id bytes and whose group members carry no
// key: a group is taken or passed over as a whole by its header.
#pragma once

#include <cstdint>

#include "extern.h"

// Descends from the index's first block and scans its final-level pages, adding the text
// position of each match to the current hit list. A first page without a match does not end the
// scan; from the second page on, the first page without one does. Returns 1 when some page
// matched, else 0.
int IndexCon(const KeyEntry& entry, uint32_t startBlock);
int IndexCom(const KeyEntry& entry, uint32_t startBlock);

// Scan the final-level page last read; `skip` is the number of group members still to pass over.
// Return 1 when some entry or group header of the page matched.
int IndexConPage(const KeyEntry& entry, uint32_t& skip);
int IndexComPage(const KeyEntry& entry, uint32_t& skip);
