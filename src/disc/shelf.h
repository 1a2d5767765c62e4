// shelf: the discs of a shelf and their books, numbered across it.
//
// A shelf is given as paths, each a disc (a directory holding a catalog), a disc image, or a
// directory whose entries are discs and images, taken one level down in the order of their
// names. Each disc is opened and its catalog read once, when the shelf is made; a path or an
// entry that is no disc that can be read is reported once and passed over. The books of the shelf
// are numbered from 1, disc by disc, each disc's books in catalog order.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disc/catalog.h"

class Reporter;

// A disc of the shelf.
struct ShelfDisc {
    std::string name;  // its file or directory name, which the DISC of a DISC/BOOK request names
    std::unique_ptr<Disc> disc;  // opened on the path as given, or as a shelf directory and the name
};

// A book of the shelf: an entry of a disc's catalog.
struct ShelfBook {
    size_t disc;   // its place in Discs()
    size_t entry;  // its place in that disc's catalog entries
};

class Shelf {
public:
    // The discs of `paths`, their titles read in QZG mode when `qzgMode` is set; what is passed
    // over goes to `reporter`. Stops the run when no disc can be read.
    Shelf(const std::vector<std::string>& paths, bool qzgMode, Reporter& reporter);

    std::vector<ShelfDisc>& Discs() { return discs_; }
    // The books in shelf order: the book numbered n is Books()[n - 1].
    const std::vector<ShelfBook>& Books() const { return books_; }
    const CatalogEntry& EntryOf(const ShelfBook& book) const;

    // The book that `request` names: its shelf number, DISC/BOOK (the disc's file or directory
    // name, ASCII case ignored and with or without its extension, and the beginning of the
    // book's directory name or its number on that disc), or the beginning of a directory name,
    // the first book that has one. None when it names no book of the shelf.
    std::optional<size_t> Find(const std::string& request) const;

private:
    void AddPath(const std::string& path);
    void AddEntriesOf(const std::string& directory);
    void AddDisc(const std::string& path, const std::string& name);
    void PassOver(const std::string& path, const std::string& reason);

    bool qzgMode_;
    Reporter& reporter_;
    std::vector<ShelfDisc> discs_;
    std::vector<ShelfBook> books_;
};
