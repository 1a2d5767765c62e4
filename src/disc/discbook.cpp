// discbook: the parts of a book that runs share, each read once.
#include "disc/discbook.h"

#include "engine/print.h"
#include "format/bookformat.h"
#include "gaiji/gaijitable.h"

// Keeps one opened book and loads its parts on demand, so that runs sharing it read each part
// once. Every loader fills an optional or a flagged member on its first call and later hands back
// the stored copy. Compound tables and font blocks are both reached through the block entry table,
// so asking for either loads that first.
Book::Book(Disc& disc, BookChoice choice, std::unique_ptr<DiscFile> file)
    : disc_(disc), choice_(std::move(choice)), file_(std::move(file)) {}

std::optional<int> Book::Number() const {
    if (!choice_.entry) {
        return std::nullopt;
    }
    return disc_.Entries()[*choice_.entry].number;
}

const BlockTable& Book::Table(const Trace& trace, Reporter& reporter) {
    if (!table_) {
        table_ = LoadBlockEntries(*file_, Title(), trace, reporter);
    }
    return *table_;
}

const std::vector<CompoundSearch>& Book::Compounds(const Trace& trace, Reporter& reporter) {
    if (!compounds_) {
        compounds_ = LoadCompound(*file_, Table(trace, reporter), Title(), QzgMode(), trace, reporter);
    }
    return *compounds_;
}

// The outer optional tells whether the search was made, the inner one what it gave, so a book
// without a map is not searched for again.
const std::optional<std::string>& Book::MapFile() {
    if (!mapFile_) {
        mapFile_ = FindBookMap(Directory(), DiscPath());
    }
    return *mapFile_;
}

std::vector<FontPlace> Book::Fonts(const Trace& trace, Reporter& reporter) {
    std::vector<FontPlace> fonts;
    if (disc_.Layout() == 2) {
        // A flag is needed because a null pointer also stands for a missing file.
        if (!gaijiFilesOpened_) {
            halfWidthGaiji_ = disc_.OpenFile(Directory() + "\\" + kHalfWidthGaijiName);
            fullWidthGaiji_ = disc_.OpenFile(Directory() + "\\" + kFullWidthGaijiName);
            gaijiFilesOpened_ = true;
        }
        for (DiscFile* file : {halfWidthGaiji_.get(), fullWidthGaiji_.get()}) {
            if (file != nullptr) {
                fonts.push_back({file, 1});
            }
        }
        return fonts;
    }
    for (uint8_t type : {kHalfWidthFontType, kFullWidthFontType}) {
        if (const BlockEntry* entry = FindEntry(Table(trace, reporter).entries, type, 0)) {
            fonts.push_back({file_.get(), entry->startBlock});
        }
    }
    return fonts;
}
