// results: the output of the hits that survived every keyword of a book's lookup.
#pragma once

#include "engine/extern.h"
#include "search/hitlist.h"

class Book;
class GaijiOutput;

// Writes the hits in the order found under the source line naming the book, each entry whole, or
// only its heading with -t; with -to framed as a LaTeX document.
void PrintResults(Book& book, const HitSet& hits, const Settings& settings, const GaijiOutput& gaiji);
