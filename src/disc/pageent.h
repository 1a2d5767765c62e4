// pageent: the block entry table, the directory of a book file's areas (text, headings, search
// indexes, gaiji fonts, compound search tables), and the choice of an index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One area of the book file.
struct BlockEntry {
    uint8_t typeCode = 0;
    uint32_t startBlock = 0;  // first block of the area, from 1
    uint32_t blockCount = 0;  // length of the area in blocks
    uint8_t inputCode = 0;
};

using EntryTable = std::vector<BlockEntry>;

// Categories of type codes.
enum EntryCategory { kDataCategory = 0, kHeadingCategory = 1, kIndexCategory = 2, kFontCategory = 4, kOtherCategory = 5 };

struct EntryType {
    std::string name;
    EntryCategory category;
};

class DiscFile;
class Reporter;
struct Trace;

// The block entry table of a book.
struct BlockTable {
    EntryTable entries;
};

// Reads the block entry table of the book file `file`, tracing it (with the whole table) and
// warning about a table the file cuts short; `title` names the book.
BlockTable LoadBlockEntries(DiscFile& file, const std::string& title, const Trace& trace, Reporter& reporter);

// The (ordinal + 1)-th entry of `table` whose type code is the low byte of `typeCode`, or null.
const BlockEntry* FindEntry(const EntryTable& table, int typeCode, int ordinal);

// The index to search for `typeCode`, falling back to the neighbouring key classes of the same
// kind of search: a kana code tries notation and alphabet next, the others step down to kana.
const BlockEntry* ChooseIndex(const EntryTable& table, int typeCode, int ordinal, const Trace& trace);

EntryType EntryTypeName(int typeCode);

// A block entry from its 16 bytes.
BlockEntry DecodeBlockEntry(const unsigned char* bytes);

// The column head of the block entry listings and one entry's line under it: start block, block
// count, size in kilobytes, input code name and type code name.
inline constexpr char kBlockEntryColumns[] = "先頭BLOCK  BLOCK数 (KByteサイズ)  入力    識別子\n";
std::string BlockEntryLine(const BlockEntry& entry);

// A search kind of the book, as -rc lists it: an index, or a compound search (numbered from 1).
struct BookSearchKind {
    std::string name;
    uint8_t typeCode;
    int compound = 0;
};
std::vector<BookSearchKind> SearchKinds(const BlockTable& table);

// The listings of -rc and -v, on standard output.
void ListSearchKinds(const BlockTable& table, const std::string& title);
void ListBlockEntries(const BlockTable& table, const std::string& title);
