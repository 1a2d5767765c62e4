// source: compiles a book source file (UTF-8 text, described in docs/mkbook.md) into a disc:
// the catalog settings and, for each book, its book file.
//
//   [disc]     layout, spellings of the disc's fixed names
//   [book]     number, title, directory, indexes and their page fill, compound search items,
//              copyright lines
//   [entry]    head, heading, keys of each class and of compound items, body lines ("> ...")
//              with {tag} markup
//   [gaiji]    a glyph of the book's fonts: its width, its book code and its rows ("> ..##..")
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "book.h"
#include "disc.h"

namespace mkbook {

// A fault of a source file, with the number of the line (from 1) where it was found, or
// kWholeSource for a fault of no one line (a source without a book).
struct SourceError : std::runtime_error {
    static constexpr int kWholeSource = 0;

    SourceError(int line, const std::string& message)
        : std::runtime_error(message), line(line) {}
    int line;
};

// A compiled source: the disc, each book's file bytes in place, and what was built.
struct CompiledBook {
    Book book;
    BookImage image;
    BookFonts fonts;  // the book's gaiji: areas of its book file, or its gaiji files (catalogs layout)
};

struct CompiledSource {
    Disc disc;
    std::vector<CompiledBook> books;  // in the order of disc.books
};

// Compiles the text of a source file, UTF-8 after an optional byte-order mark; throws SourceError.
CompiledSource CompileSource(std::string_view text);

}  // namespace mkbook
