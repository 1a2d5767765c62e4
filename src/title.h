// title: writes an entry's heading, up to and including its first line end.
#pragma once

#include <cstdint>

// Reads the heading stream from `block` (from 1) and `offset` and writes it to standard output
// up to its first line-end escape, or up to the end of the book file.
void RenderTitle(uint32_t block, uint16_t offset);
