// discbook: a book of a disc, opened once: its place in the catalog, its book file, and what runs
// read from it the first time one needs it: the block entry table, the compound search tables,
// and the gaiji files of the second catalog layout.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disc/catalog.h"
#include "disc/indexcpd.h"
#include "disc/pageent.h"
#include "gaiji/gaiji.h"
#include "platform/discfile.h"

class Reporter;
struct Trace;

class Book {
public:
    // The book that `choice` names, on `disc`, whose book file is `file`.
    Book(Disc& disc, BookChoice choice, std::unique_ptr<DiscFile> file);

    // The path of the book's disc, as the disc was given.
    const std::string& DiscPath() const { return disc_.Path(); }
    const std::string& Directory() const { return choice_.directory; }
    const std::string& Title() const { return choice_.title; }
    // The book's number in the catalog; none for a directory taken as asked.
    std::optional<int> Number() const;
    DiscFile& File() { return *file_; }
    bool QzgMode() const { return disc_.QzgMode(); }

    // The block entry table and the compound search tables, read (and traced, with warnings
    // about tables cut short) at the first call.
    const BlockTable& Table(const Trace& trace, Reporter& reporter);
    const std::vector<CompoundSearch>& Compounds(const Trace& trace, Reporter& reporter);

    // The gaiji map that the book finds by itself (FindBookMap), looked for at the first call.
    const std::optional<std::string>& MapFile();

    // The gaiji fonts, the half-width one first: the gaiji files of the second catalog layout
    // (opened at the first call; a missing one is passed over), or the font blocks of the book
    // file that its table lists.
    std::vector<FontPlace> Fonts(const Trace& trace, Reporter& reporter);

private:
    Disc& disc_;
    BookChoice choice_;
    std::unique_ptr<DiscFile> file_;
    std::optional<BlockTable> table_;
    std::optional<std::vector<CompoundSearch>> compounds_;
    std::optional<std::optional<std::string>> mapFile_;
    bool gaijiFilesOpened_ = false;
    std::unique_ptr<DiscFile> halfWidthGaiji_;
    std::unique_ptr<DiscFile> fullWidthGaiji_;
};
