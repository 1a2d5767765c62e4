// catalog: a disc: its drive, opened once, its catalog of books, and the choice of a book.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/discfile.h"

// One book of the catalog.
struct CatalogEntry {
    int number = 0;         // layout 1: the entry's number byte; layout 2: its place, from 1
    std::string directory;  // upper-cased, as the catalog spells it
    std::string title;      // Shift-JIS, its control bytes shown as '?'
};

// A disc, as a directory or an image, and its catalog, read when it is first asked for.
class Disc {
public:
    // The disc at `drivePath`; its titles are read in QZG mode when `qzgMode` is set.
    Disc(const std::string& drivePath, bool qzgMode);

    const std::string& Path() const { return drive_.Path(); }
    bool QzgMode() const { return qzgMode_; }

    // Opens the file `name` of the disc; null when it is not there. Stops the run when the disc
    // is an image that is at fault: no ISO 9660 image, damaged on the way to the file, or
    // holding the file in a way it cannot be read.
    std::unique_ptr<DiscFile> OpenFile(const std::string& name);

    // The catalog layout (1 "catalog", 2 "catalogs"), the book count the catalog's header gives,
    // and the entries the catalog holds in full, in catalog order, up to that count. The first
    // call reads the catalog; each stops the run while neither catalog file opens.
    int Layout();
    uint16_t BookCount();
    const std::vector<CatalogEntry>& Entries();

private:
    void ReadCatalog();

    DiscDrive drive_;
    bool qzgMode_;
    bool read_ = false;  // the catalog has been read
    int layout_ = 1;
    uint16_t bookCount_ = 0;
    std::vector<CatalogEntry> entries_;
};

// The request of the -bc listing: no directory name begins with it (they have at most 8
// characters), and as a number it is 0, so in layout 1 the listing stops at an entry numbered 0.
inline constexpr char kListingRequest[] = "CatalogList";

// Where a request (upper-cased) falls in the catalog: the first entry that it names by the
// beginning of its directory name or by its number, and the entries a listing shows, up to and
// including that one.
struct CatalogMatch {
    std::optional<size_t> found;  // index in the entries
    size_t listed = 0;            // entries of the listing
};
CatalogMatch MatchCatalog(const std::vector<CatalogEntry>& entries, const std::string& request);

// The book that a request chooses: a matching entry, else the only entry of a one-book disc,
// else (on a disc of several books) the request itself taken as a directory name.
struct BookChoice {
    std::optional<size_t> entry;  // index in the catalog's entries; none for a directory taken as asked
    std::string directory;
    std::string title;  // empty for a directory taken as asked
};
BookChoice ChooseBook(Disc& disc, const std::string& request);

// Whether `directory` may name a book's directory: one below the disc's root, not one named from
// the root (a name that climbs out of the disc opens nothing anyway).
bool NamesBookDirectory(const std::string& directory);

// The name of the book file of `directory` in the disc's layout.
std::string BookFileName(int layout, const std::string& directory);
