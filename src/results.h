// results: the output of the hits that survived every keyword of a book run.
#pragma once

#include "hitlist.h"

// Writes the hits in the order found under the source line naming the book, each entry whole, or
// only its heading with -t; with -to, framed as a LaTeX document.
void PrintResults(const HitList& list);
