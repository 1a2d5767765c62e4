// catalog: the disc's catalog of books, the choice of a book and its book file.
//
// A disc's root holds "catalog" (layout 1, 40-byte entries, book file "start") or "catalogs"
// (layout 2, 164-byte entries, book file "data\honmon" and gaiji files of its own). Both begin
// with a 16-byte header whose first two bytes are the big-endian number of books.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The book of the current run, as chosen by SelectBook.
struct Book {
    int layout = 1;          // catalog layout of the disc, fixed by the first catalog access
    FILE* file = nullptr;    // the open book file of the current run
    std::string directory;   // the book's directory name, upper-cased
    std::string title;       // the book's title in Shift-JIS; empty until a book is selected
    std::string tableName;   // base name of the gaiji table file for this run
};

extern Book gBook;

// Returns the number of books of the disc and fixes the catalog layout. Ends the program when
// neither catalog file opens.
uint16_t CountBooks(const std::string& drivePath);

// Chooses the book that `request` names (a number or the beginning of a directory name; upper-
// cased in place), opens its book file and returns the catalog layout. Lists the books and ends
// the program with status 2 when the catalog switch is on or the disc holds several books and
// nothing was requested; ends the program on every failure.
int SelectBook(const std::string& drivePath, std::string& request);

// Closes the book file of the current run.
void CloseBook();
