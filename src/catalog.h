// catalog: the disc's catalog of books, the choice of a book and its book file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/discfile.h"

// The book of the current run, as chosen by SelectBook.
struct Book {
    int layout = 1;                  // catalog layout of the disc, fixed by the first catalog access
    std::unique_ptr<DiscFile> file;  // the open book file of the current run
    std::string directory;           // the book's directory name, upper-cased
    std::string title;               // the book's title in Shift-JIS; empty until a book is selected
    std::string tableName;           // base name of the gaiji table file for this run
};

extern Book gBook;

// Returns the number of books of the disc and fixes the catalog layout. Ends the program when
// neither catalog file opens.
uint16_t CountBooks(const std::string& drivePath);

// Chooses the book that `request` names (a number or the beginning of a directory name; upper-
// cased in place), opens its book file and returns the catalog layout. When the disc holds
// several books and nothing was requested, lists them and ends the program with status 2; ends
// the program on every failure.
int SelectBook(const std::string& drivePath, std::string& request);

// Lists the books of the disc (-bc) and ends the program with status 2.
[[noreturn]] void ListCatalog(const std::string& drivePath);

// Closes the book file of the current run.
void CloseBook();

// Opens the file `name` of the disc; null when it is not there. Ends the program when the disc is
// an image that is at fault: no ISO 9660 image, damaged on the way to the file, or holding the
// file in a way it cannot be read.
std::unique_ptr<DiscFile> OpenOnDisc(const std::string& drivePath, const std::string& name);

// Copies up to `count` bytes of the current book file from byte `position`; returns how many the
// file holds there (none without a book file). Every reader of the book file reads through here.
inline size_t ReadBook(uint64_t position, void* buffer, size_t count) {
    return gBook.file ? gBook.file->ReadAt(position, buffer, count) : 0;
}
