// source: the book source format, line by line.
//
//   # comment                  a line whose first non-blank character is "#"
//   [disc] [book]              a section
//   [entry] [gaiji]            a section of the last [book]
//   name = value               an attribute of the current section
//   > text                     a body line of the current entry (">" alone: an empty line), or a
//                              row of the current gaiji
//
// Each entry becomes a conventional entry of the book's body text and a heading; its keys go to
// the indexes of their class, and its compound keys to the indexes of their compound item. Each
// gaiji becomes a glyph of the book's font of its width, whose codes follow each other in the
// order of the source; the fonts are areas of the book file in the catalog layout and gaiji files
// in the catalogs layout. The catalog, the book files and their places on the disc come from the
// disc and book attributes (see docs/mkbook.md for every attribute).
#include "source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <vector>

#include "font.h"
#include "format/utf8.h"
#include "format/xlatstr.h"
#include "jis.h"
#include "markup.h"
#include "staging.h"

namespace mkbook {

namespace {

// One row of a name table: the word a source line may use and the index type it stands for.
// FindIndexName scans the main table and the compound item table alike, so a new index needs only
// a row here, and NameList puts its name into the error text as well.
struct IndexName {
    const char* name;
    uint8_t type;
};

constexpr IndexName kIndexNames[] = {
    {"forward-kana", IndexType(kForwardIndexKind, kKanaClass)},
    {"forward-notation", IndexType(kForwardIndexKind, kNotationClass)},
    {"forward-alphabet", IndexType(kForwardIndexKind, kAlphabetClass)},
    {"backward-kana", IndexType(kBackwardIndexKind, kKanaClass)},
    {"backward-notation", IndexType(kBackwardIndexKind, kNotationClass)},
    {"backward-alphabet", IndexType(kBackwardIndexKind, kAlphabetClass)},
    {"condition-kana", IndexType(kConditionIndexKind, kKanaClass)},
    {"condition-notation", IndexType(kConditionIndexKind, kNotationClass)},
    {"condition-alphabet", IndexType(kConditionIndexKind, kAlphabetClass)},
};

// The indexes a compound item may have.
constexpr IndexName kItemIndexNames[] = {
    {"forward", IndexType(kForwardIndexKind, kNotationClass)},
    {"backward", IndexType(kBackwardIndexKind, kNotationClass)},
    {"own", kCompoundItemIndexType},
};

// A pointer to member ties an option word to the flag it sets, so IndexOption can switch on any
// option of the table with one assignment. A new flag of ForeignLayout becomes usable in the
// source by adding a row below.
struct ForeignOption {
    const char* name;
    bool ForeignLayout::*flag;
};

constexpr ForeignOption kForeignOptions[] = {
    {"raw-order", &ForeignLayout::rawOrder},
    {"stored-upper-keys", &ForeignLayout::storedUpperKeys},
    {"no-ids", &ForeignLayout::noIds},
};

// The place of a name in this table is used as the key class number: KeyClasses and EntryAttribute
// both subtract the table's start and pass the result on as a class. The order must therefore
// follow the class constants, or keys would land in the wrong class.
constexpr const char* kClassNames[kKeyClassCount] = {"kana", "notation", "alphabet"};
// Both the longest directory name that Directory accepts and the width to which pad-directory
// fills a shorter one, so the padding can never cut a name.
constexpr size_t kDirectoryField = kCatalogLayouts[0].directorySize;

// The attributes that a section may give on several lines; every other one is given once.
constexpr const char* kRepeatableAttributes[] = {"kana",  "notation",      "alphabet", "compound-key",
                                                 "index", "compound-item", "copyright"};

// The catalog counts its books in one 16-bit word, and the catalog layout numbers them in a
// signed byte, so that a book numbered by its place is one of the first 127.
constexpr size_t kMostBooks = 0xFFFF;
constexpr long kLowestBookNumber = -128;
constexpr long kHighestBookNumber = 127;
constexpr size_t kMostBooksNumberedByPlace = kHighestBookNumber;

// A key an entry gives a compound item: the search and the item by place, from 0.
struct CompoundKeyDraft {
    // Places rather than names or pointers: they are settled by CompoundKeyLine, when the item is
    // looked up, and stay right because searches and items are only ever appended.
    size_t search = 0;
    size_t item = 0;
    std::string key;
};

// An entry as it is gathered line by line. Nothing goes into the book until Finish, so the
// attributes and body lines of an entry may come in any order.
struct EntryDraft {
    int line = 0;
    // Optional so that a missing head can be told from one that was given; CloseSection refuses an
    // entry without it, which is why BuildDraft may dereference it unchecked.
    std::optional<TextStream> head;
    // May stay unset; BuildDraft hands it to AddEntry as it is, absent or not.
    std::optional<TextStream> heading;
    std::vector<TextStream> lines;
    EntryKeys keys;
    std::vector<CompoundKeyDraft> compoundKeys;
    uint16_t keyParameter = 0;
};

// A row is kept unchecked, with its own line, because the width it must match may be given after
// it. GlyphOf checks it when the section closes and can still name the line at fault.
struct RowDraft {
    int line = 0;
    std::string dots;
};

struct GaijiDraft {
    int line = 0;
    std::optional<uint8_t> width;  // kHalfWidthDots or kFullWidthDots
    std::optional<uint16_t> code;
    // Kept apart from the section's line so that a code out of sequence, found only when the
    // section closes, is reported at the 'code' attribute itself.
    int codeLine = 0;
    std::vector<RowDraft> rows;
};

// An index as its line describes it. Its page fill is not final before BuildDraft, as the book's
// page-fill attribute may come after the index line.
struct IndexDraft {
    int line = 0;
    BookIndex index;
    // Tells a fill set by fill=N from the default one. Without it Filled could not know whether
    // the book's page-fill should replace the value.
    bool fillGiven = false;
};

struct ItemDraft {
    std::string name;
    std::vector<IndexDraft> indexes;
};

// All that the source says of one book, held until the whole source is read. Its attributes must
// come before its first [entry] or [gaiji], since a later 'name = value' line belongs to that
// section and another [book] starts a new draft.
struct BookDraft {
    int line = 0;
    DiscBook disc;
    int directoryLine = 0;  // the lines of its directory and directory-on-disc attributes
    int onDiscLine = 0;
    bool numberGiven = false;
    bool padDirectory = false;
    size_t fill = kPageBodySize;
    uint8_t headingType = kDefaultHeadingType;
    std::vector<IndexDraft> indexes;
    // Outer place: search number less one. Inner place: the item in the order of its lines.
    // CompoundKeyDraft refers to both.
    std::vector<std::vector<ItemDraft>> compounds;  // the items of each compound search
    std::vector<EntryDraft> entries;
    TextStream copyright;  // lines of the copyright area, type 0x02
    BookFonts fonts;
};

// Takes off blanks, tabs and carriage returns at both ends, so lines ending in CR LF read like
// those ending in LF. Text of nothing but these gives an empty string.
std::string Trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return "";
    }
    size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// A whole decimal number from `low` to `high`.
std::optional<long> Number(const std::string& text, long low, long high) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Nine characters at most keep the value within a 32-bit long, so std::stol cannot overflow:
    // the largest is 999999999. A lone "-" is refused here because the digit test would skip the
    // sign and find nothing wrong with the empty rest. A "+" is no digit and is refused too.
    if (text.empty() || text.size() > 9 || text == "-" ||
        !std::all_of(text.begin() + (text[0] == '-' ? 1 : 0), text.end(), isDigit)) {
        return std::nullopt;
    }
    long value = std::stol(text);
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// A directory's name as the file system takes it: "./A/" is "A".
std::string NormalDirectory(const std::string& name) {
    std::filesystem::path path = std::filesystem::path(name).lexically_normal();
    // A path that ends in a separator has no file name: "./A/" normalizes to "A/", whose parent
    // path is "A". A name without the trailing separator is taken as it is.
    return (path.has_filename() ? path : path.parent_path()).string();
}

// "a, b, c" of the names in a table.
template <typename Table>
std::string NameList(const Table& table) {
    std::string list;
    for (const auto& entry : table) {
        list += (list.empty() ? "" : ", ") + std::string(entry.name);
    }
    return list;
}

// Looks a word up in the range of a table, exact in case, and gives null for a word that is not
// there. The pointer is into the table itself, so it stays valid.
const IndexName* FindIndexName(const std::string& word, const IndexName* first, const IndexName* end) {
    const IndexName* found = std::find_if(first, end, [&](const IndexName& n) { return word == n.name; });
    return found == end ? nullptr : found;
}

// The text of `value` after its first `words` words.
std::string AfterWords(const std::string& value, size_t words) {
    // Each round skips the blanks before a word and then the word. For "1 X  a b" and two words,
    // `at` goes to 1, then past the blank and the X to 3, and the rest "  a b" is trimmed to "a
    // b". Blanks inside the rest survive, which splitting with Words would lose. If the value has
    // too few words, `at` stops at its end and the result is empty.
    size_t at = 0;
    for (size_t i = 0; i < words; ++i) {
        at = value.find_first_not_of(" \t", at);
        at = at == std::string::npos ? value.size() : value.find_first_of(" \t", at);
        at = at == std::string::npos ? value.size() : at;
    }
    return Trim(std::string_view(value).substr(at));
}

// Takes exactly `digits` hexadecimal digits, with no sign, prefix or blank, so callers can narrow
// the result: two digits fit a uint8_t and four a uint16_t. Upper and lower case are both
// accepted.
std::optional<unsigned long> Hex(const std::string& text, size_t digits) {
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (text.size() != digits || !std::all_of(text.begin(), text.end(), isHex)) {
        return std::nullopt;
    }
    return std::stoul(text, nullptr, 16);
}

// Reads the source one line at a time into drafts and turns them into books at the end. Feed must
// get the lines in order, as each one belongs to the section opened before it, and Finish is
// called once after them. Any fault leaves by an exception through Fail, so a half-read state is
// never built on.
class Compiler {
public:
    void Feed(int number, std::string_view raw) {
        line_ = number;
        std::string text = Trim(raw);
        // Because "#" is looked for first, a glyph row that lacks its ">" and begins with an inked
        // dot is dropped as a comment; the fault then shows up as a missing row when the gaiji
        // closes.
        if (text.empty() || text[0] == '#') {
            return;
        }
        if (text[0] == '>') {
            // The untrimmed line is passed on, since blanks at the start and end of a body line
            // are part of its text.
            BodyLine(raw);
        } else if (text[0] == '[') {
            Section(text);
        } else {
            Attribute(text);
        }
    }

    // After the last line.
    CompiledSource Finish() {
        // No section header follows the last section, so its checks, and the adding of a last
        // gaiji to its font, have to be started here.
        CloseSection();
        if (books_.empty()) {
            line_ = SourceError::kWholeSource;
            Fail("the source has no [book]");
        }
        // Runs before any book is built, so the directories are compared as the source gives them,
        // without the padding that BuildDraft adds.
        CheckBooks();
        CompiledSource compiled;
        compiled.disc = disc_;
        for (BookDraft& draft : books_) {
            // The order matters: BuildDraft may pad the directory and fill in the gaiji files of
            // draft.disc, so the disc's record is stored after it, and the image bytes are taken
            // before `built` is moved away.
            CompiledBook built = BuildDraft(draft);
            draft.disc.bookFile = built.image.bytes;
            compiled.disc.books.push_back(draft.disc);
            compiled.books.push_back(std::move(built));
        }
        return compiled;
    }

private:
    enum class Part { kNone, kDisc, kBook, kEntry, kGaiji };

    // Raises the fault for the line held in line_. Being [[noreturn]], it lets Markup and WideUtf8
    // end in a catch block without a return value, and the kNone case of Attribute end without a
    // break.
    [[noreturn]] void Fail(const std::string& message) const { throw SourceError(line_, message); }

    void Section(const std::string& text) {
        // Each section header starts the record afresh, so two entries may each have a head while
        // one entry may not have two.
        given_.clear();
        if (text == "[disc]") {
            // No CloseSection is needed for [disc]: without a book there can be no entry or gaiji
            // still open.
            if (!books_.empty()) {
                Fail("[disc] must come before the first [book]");
            }
            part_ = Part::kDisc;
        } else if (text == "[book]") {
            // Must come before the new book is appended, because closing a gaiji or checking an
            // entry works on books_.back(), which still has to be the old book.
            CloseSection();
            if (books_.size() == kMostBooks) {
                Fail("a disc holds at most " + std::to_string(kMostBooks) + " books, as many as its catalog can count");
            }
            part_ = Part::kBook;
            BookDraft book;
            book.line = line_;
            // The default number is the book's place from 1; a number attribute replaces it.
            // CheckBooks later refuses a default too high for the catalog layout.
            book.disc.number = static_cast<int>(books_.size() + 1);
            books_.push_back(std::move(book));
        } else if (text == "[entry]") {
            if (books_.empty()) {
                Fail("[entry] before any [book]");
            }
            CloseSection();
            part_ = Part::kEntry;
            EntryDraft entry;
            entry.line = line_;
            books_.back().entries.push_back(std::move(entry));
        } else if (text == "[gaiji]") {
            if (books_.empty()) {
                Fail("[gaiji] before any [book]");
            }
            CloseSection();
            part_ = Part::kGaiji;
            gaiji_ = GaijiDraft();
            gaiji_.line = line_;
        } else {
            Fail("unknown section " + text + " (sections are [disc], [book], [entry] and [gaiji])");
        }
    }

    void Attribute(const std::string& text) {
        // Only the first "=" splits the line, so values may hold more of them: "index =
        // forward-kana keys=kana" has the name "index" and the value "forward-kana keys=kana".
        size_t equals = text.find('=');
        if (equals == std::string::npos) {
            Fail("expected 'name = value', a section or a body line ('> text'): " + text);
        }
        std::string name = Trim(std::string_view(text).substr(0, equals));
        std::string value = Trim(std::string_view(text).substr(equals + 1));
        if (value.empty()) {
            Fail("'" + name + "' has no value");
        }
        GivenOnce(name);
        switch (part_) {
        case Part::kNone: Fail("'" + name + "' outside any section");
        case Part::kDisc: DiscAttribute(name, value); break;
        case Part::kBook: BookAttribute(name, value); break;
        case Part::kEntry: EntryAttribute(name, value); break;
        case Part::kGaiji: GaijiAttribute(name, value); break;
        }
    }

    // A second line of an attribute that is given once would silently win over the first.
    void GivenOnce(const std::string& name) {
        if (std::find(std::begin(kRepeatableAttributes), std::end(kRepeatableAttributes), name) !=
            std::end(kRepeatableAttributes)) {
            return;
        }
        // emplace leaves an existing record alone, so `first` points at the earlier line when the
        // name is not fresh. Unknown names are recorded too; the handler of the section refuses
        // them right after.
        auto [first, fresh] = given_.emplace(name, line_);
        if (!fresh) {
            Fail("'" + name + "' is given twice in one section, first on line " + std::to_string(first->second));
        }
    }

    // Takes exactly "yes" or "no", in lower case; any other word is a fault rather than being read
    // as no.
    bool YesNo(const std::string& name, const std::string& value) {
        if (value == "yes") {
            return true;
        }
        if (value != "no") {
            Fail("'" + name + "' is yes or no, not '" + value + "'");
        }
        return false;
    }

    void DiscAttribute(const std::string& name, const std::string& value) {
        if (name == "layout") {
            if (value == "catalog") {
                disc_.layout = Layout::kCatalog;
            } else if (value == "catalogs") {
                disc_.layout = Layout::kCatalogs;
            } else {
                Fail("layout is catalog or catalogs, not '" + value + "'");
            }
        } else if (name == "names") {
            if (value != "upper" && value != "lower") {
                Fail("names is upper or lower, not '" + value + "'");
            }
            disc_.names.lowerCase = value == "lower";
        } else if (name == "version-suffix") {
            disc_.names.versionSuffix = YesNo(name, value);
        } else {
            Fail("unknown disc attribute '" + name + "'");
        }
    }

    void BookAttribute(const std::string& name, const std::string& value) {
        BookDraft& book = books_.back();
        if (name == "number") {
            std::optional<long> number = Number(value, kLowestBookNumber, kHighestBookNumber);
            if (!number) {
                Fail("number is a whole number from -128 to 127, not '" + value + "'");
            }
            book.disc.number = static_cast<int>(*number);
            // Noted apart from the number because no value of it could mean "not given": the whole
            // range from -128 to 127 is allowed in the source.
            book.numberGiven = true;
        } else if (name == "title") {
            book.disc.title = Title(value);
        } else if (name == "directory") {
            Directory(book, value);
        } else if (name == "pad-directory") {
            book.padDirectory = YesNo(name, value);
        } else if (name == "directory-on-disc") {
            DirectoryOnDisc(book, value);
        } else if (name == "page-fill") {
            book.fill = Fill(value);
        } else if (name == "heading-type") {
            std::optional<unsigned long> type = Hex(value, 2);
            if (!type) {
                Fail("heading-type is a type code of two hexadecimal digits, not '" + value + "'");
            }
            book.headingType = static_cast<uint8_t>(*type);
        } else if (name == "index") {
            Index(book, value);
        } else if (name == "compound-item") {
            CompoundItemLine(book, value);
        } else if (name == "copyright") {
            book.copyright.Append(Markup(value)).LineEnd();
        } else {
            Fail("unknown book attribute '" + name + "'");
        }
    }

    void Directory(BookDraft& book, const std::string& value) {
        // The value is known not to be empty, as Attribute refuses that. With plain ASCII letters
        // and digits a byte is a character, so the size can be compared with the catalog's field
        // directly.
        bool plain = std::all_of(value.begin(), value.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        });
        if (!plain || value.size() > kDirectoryField) {
            Fail("directory is at most 8 ASCII letters, digits, '_' or '-', not '" + value + "'");
        }
        book.disc.directory = value;
        book.directoryLine = line_;
    }

    // The directory is written below the disc directory, whatever the name says.
    void DirectoryOnDisc(BookDraft& book, const std::string& value) {
        if (!StaysInside(value)) {
            Fail("directory-on-disc is a name inside the disc directory, not one that leaves it: '" + value + "'");
        }
        book.disc.directoryOnDisc = value;
        book.onDiscLine = line_;
    }

    size_t Fill(const std::string& value) {
        std::optional<long> fill = Number(value, 1, static_cast<long>(kPageBodySize));
        if (!fill) {
            Fail("a page fill is a number of bytes from 1 to 2044, not '" + value + "'");
        }
        return static_cast<size_t>(*fill);
    }

    // The first word names the index and the others are its options, in any order. The index joins
    // the book only after all of them are understood and no earlier index of the book has its
    // type.
    void Index(BookDraft& book, const std::string& value) {
        std::vector<std::string> words = Words(value);
        IndexDraft draft;
        draft.line = line_;
        const IndexName* known = FindIndexName(words[0], std::begin(kIndexNames), std::end(kIndexNames));
        if (known == nullptr) {
            Fail("unknown index '" + words[0] + "' (" + NameList(kIndexNames) + ")");
        }
        draft.index.type = known->type;
        for (size_t i = 1; i < words.size(); ++i) {
            // rfind with position 0 tests for a prefix: "keys=kana,notation" leaves
            // "kana,notation" for KeyClasses. This option is handled here and not in IndexOption,
            // because IndexOption also serves compound items, which do not take it.
            if (words[i].rfind("keys=", 0) == 0) {
                draft.index.keyClasses = KeyClasses(words[i].substr(5));
            } else if (!IndexOption(draft, words[i])) {
                Fail("unknown index option '" + words[i] + "' (grouped, fill=N, keys=CLASS,..., " +
                     NameList(kForeignOptions) + ")");
            }
        }
        for (const IndexDraft& other : book.indexes) {
            if (other.index.type == draft.index.type) {
                Fail("the index " + words[0] + " is given twice");
            }
        }
        book.indexes.push_back(std::move(draft));
    }

    // Sets an option of an index; false for a word that is none.
    bool IndexOption(IndexDraft& draft, const std::string& word) {
        auto foreign = std::find_if(std::begin(kForeignOptions), std::end(kForeignOptions),
                                    [&](const ForeignOption& o) { return word == o.name; });
        if (foreign != std::end(kForeignOptions)) {
            draft.index.foreign.*(foreign->flag) = true;
        } else if (word == "grouped") {
            // Options only switch things on, so repeating "grouped" or a foreign option changes
            // nothing, while of several fill=N the last one counts.
            draft.index.grouped = true;
        } else if (word.rfind("fill=", 0) == 0) {
            draft.index.fill = Fill(word.substr(5));
            draft.fillGiven = true;
        } else {
            return false;
        }
        return true;
    }

    // "kana,notation": the classes of keys an index holds.
    std::vector<int> KeyClasses(const std::string& list) {
        std::vector<int> classes;
        std::istringstream in(list);
        // The list is cut at the commas with nothing trimmed or skipped: "kana,,notation" fails on
        // the empty middle name. The classes keep the order of the list.
        for (std::string name; std::getline(in, name, ',');) {
            auto keyClass = std::find(std::begin(kClassNames), std::end(kClassNames), name);
            if (keyClass == std::end(kClassNames)) {
                Fail("keys= takes kana, notation and alphabet, separated by commas, not '" + list + "'");
            }
            classes.push_back(static_cast<int>(keyClass - std::begin(kClassNames)));
        }
        return classes;
    }

    // "N NAME [INDEX [OPTION]...]...": item NAME of compound search N with its indexes.
    void CompoundItemLine(BookDraft& book, const std::string& value) {
        std::vector<std::string> words = Words(value);
        // One more than the present count is allowed, so a line can add to an existing search or
        // open the next one. With two searches, 1 to 3 are accepted and 4 is refused, which keeps
        // the numbers free of gaps.
        size_t search = CompoundNumber(words[0], book.compounds.size() + 1);
        if (words.size() < 2) {
            Fail("compound-item is a compound search number, an item name and its indexes");
        }
        ItemName(words[1]);
        // The new search must be told apart first: FindItem indexes book.compounds with `search`
        // and may only be called for one that exists. Item names have to be unique within their
        // search, not across searches.
        if (search == book.compounds.size()) {
            book.compounds.emplace_back();
        } else if (FindItem(book, search, words[1])) {
            Fail("the item " + words[1] + " of compound search " + words[0] + " is given twice");
        }
        ItemDraft item;
        item.name = words[1];
        for (size_t i = 2; i < words.size(); ++i) {
            const IndexName* index = FindIndexName(words[i], std::begin(kItemIndexNames), std::end(kItemIndexNames));
            if (index != nullptr) {
                // An index name opens a new index and the options after it belong to that one: in
                // "1 X forward grouped own", "grouped" applies to "forward", and "own" starts a
                // second index without it.
                ItemIndex(item, *index);
            } else if (item.indexes.empty() || words[i].rfind("keys=", 0) == 0 ||
                       !IndexOption(item.indexes.back(), words[i])) {
                Fail("'" + words[i] + "' is no index of a compound item (" + NameList(kItemIndexNames) +
                     ") nor an option of one (grouped, fill=N, " + NameList(kForeignOptions) + ")");
            }
        }
        book.compounds[search].push_back(std::move(item));
    }

    void ItemIndex(ItemDraft& item, const IndexName& name) {
        for (const IndexDraft& other : item.indexes) {
            if (other.index.type == name.type) {
                Fail("the index " + std::string(name.name) + " of the item " + item.name + " is given twice");
            }
        }
        IndexDraft draft;
        draft.line = line_;
        draft.index.type = name.type;
        item.indexes.push_back(std::move(draft));
    }

    void ItemName(const std::string& name) {
        try {
            // Called for its exceptions alone; the result is dropped. A name that cannot be stored
            // is thus reported at its own line and not later for the book as a whole.
            CompoundItemName(name);
        } catch (const std::bad_alloc&) {
            throw;  // memory is no fault of the source
        } catch (const std::exception& error) {
            Fail("the item name " + name + " cannot be stored: " + error.what());
        }
    }

    // A compound search number from 1 to `highest`, as its place from 0.
    size_t CompoundNumber(const std::string& word, size_t highest) {
        std::optional<long> number = Number(word, 1, static_cast<long>(highest));
        if (!number) {
            Fail("compound searches are numbered from 1 in the order of their first item: '" + word +
                 "' is not one of 1 to " + std::to_string(highest));
        }
        return static_cast<size_t>(*number - 1);
    }

    // The place of item `name` in compound search `search`, if it has one.
    static std::optional<size_t> FindItem(const BookDraft& book, size_t search, const std::string& name) {
        // `search` must be a valid place in book.compounds; the callers get it from
        // CompoundNumber, which checks the range.
        const std::vector<ItemDraft>& items = book.compounds[search];
        auto found = std::find_if(items.begin(), items.end(), [&](const ItemDraft& item) { return item.name == name; });
        return found == items.end() ? std::nullopt : std::optional<size_t>(found - items.begin());
    }

    void EntryAttribute(const std::string& name, const std::string& value) {
        EntryDraft& entry = books_.back().entries.back();
        if (name == "head") {
            entry.head = Markup(value);
        } else if (name == "heading") {
            entry.heading = Markup(value);
        } else if (name == "compound-key") {
            CompoundKeyLine(entry, value);
        } else if (name == "key-parameter") {
            std::optional<unsigned long> parameter = Hex(value, 4);
            if (!parameter) {
                Fail("key-parameter is four hexadecimal digits, not '" + value + "'");
            }
            entry.keyParameter = static_cast<uint16_t>(*parameter);
        } else {
            // Any other name is taken for a key class, so "kana = ...", "notation = ..." and
            // "alphabet = ..." each add one key, and may be repeated.
            auto keyClass = std::find(std::begin(kClassNames), std::end(kClassNames), name);
            if (keyClass == std::end(kClassNames)) {
                Fail("unknown entry attribute '" + name + "'");
            }
            Key(value);
            entry.keys.OfClass(static_cast<int>(keyClass - std::begin(kClassNames))).push_back(value);
        }
    }

    // "N NAME KEY": the entry's key for item NAME of compound search N.
    void CompoundKeyLine(EntryDraft& entry, const std::string& value) {
        const BookDraft& book = books_.back();
        std::vector<std::string> words = Words(value);
        // The key is everything after the first two words, so it may contain blanks.
        std::string key = AfterWords(value, 2);
        if (book.compounds.empty()) {
            Fail("compound-key before any compound-item of the book");
        }
        // Here the highest number is the present count, without the one more that compound-item
        // allows: a key can only go to a search that has been declared. That also keeps FindItem
        // within bounds.
        size_t search = CompoundNumber(words[0], book.compounds.size());
        std::optional<size_t> item = words.size() < 2 ? std::nullopt : FindItem(book, search, words[1]);
        if (!item) {
            Fail("compound-key is a compound search number, one of its item names and a key, not '" + value + "'");
        }
        if (key.empty()) {
            Fail("the compound-key for " + words[1] + " has no key");
        }
        Key(key);
        entry.compoundKeys.push_back({search, *item, key});
    }

    // Only checks a key; the callers store it as written, not in its normal form. The length limit
    // applies to the normal form, which may differ in length from the text in the source.
    void Key(const std::string& value) {
        std::string normal;
        try {
            normal = NormalKey(value);
        } catch (const EncodingError& error) {
            Fail("the key '" + value + "' cannot be stored: " + error.what());
        }
        if (normal.size() > kMaxKeyLength) {
            Fail("the key '" + value + "' is longer than 127 characters");
        }
    }

    void GaijiAttribute(const std::string& name, const std::string& value) {
        if (name == "width") {
            if (value != "half" && value != "full") {
                Fail("width is half (8 dots) or full (16 dots), not '" + value + "'");
            }
            gaiji_.width = value == "half" ? kHalfWidthDots : kFullWidthDots;
        } else if (name == "code") {
            std::optional<unsigned long> code = Hex(value, 4);
            if (!code || !IsProperGaijiCode(static_cast<uint16_t>(*code))) {
                Fail("code is a book code of four hexadecimal digits, A021 to AF7E with a second byte from 21 to "
                     "7E, not '" + value + "'");
            }
            gaiji_.code = static_cast<uint16_t>(*code);
            // The four digits fit a uint16_t, and the code is known to be proper before it is
            // kept. Whether it follows the previous glyph can only be told in CloseGaiji, once the
            // width is known too.
            gaiji_.codeLine = line_;
        } else {
            Fail("unknown gaiji attribute '" + name + "'");
        }
    }

    // "> ..##..": a row of the current gaiji, blanks around it dropped.
    void GaijiRow(std::string_view raw) { gaiji_.rows.push_back({line_, Trim(raw.substr(raw.find('>') + 1))}); }

    void BodyLine(std::string_view raw) {
        if (part_ == Part::kGaiji) {
            GaijiRow(raw);
            return;
        }
        if (part_ != Part::kEntry) {
            Fail("a line beginning with '>' outside an [entry] (a body line) or a [gaiji] (a row of its glyph)");
        }
        std::string_view text = raw.substr(raw.find('>') + 1);
        // Just one blank after the ">" is a separator: ">  a" gives " a" with its indent kept. A
        // ">" alone leaves an empty text, which still becomes a line of the entry.
        if (!text.empty() && text[0] == ' ') {
            text.remove_prefix(1);
        }
        // Since the raw line is used, the CR of a CR LF ending is still there and would otherwise
        // be read as text. Blanks before it stay.
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
            text.remove_suffix(1);
        }
        books_.back().entries.back().lines.push_back(Markup(text));
    }

    // Turns the faults of markup and encoding into a SourceError that carries the line. Attributes
    // and body lines both come through here.
    TextStream Markup(std::string_view text) {
        try {
            return ParseMarkup(text);
        } catch (const MarkupError& error) {
            Fail(error.what());
        } catch (const EncodingError& error) {
            Fail(error.what());
        }
    }

    // The title widened, as the catalog holds it. The layout, and so the catalog's field, is
    // settled here: [disc] comes before the first [book].
    std::string Title(const std::string& value) {
        std::string title = WideUtf8(value);
        // The layout values count from 1 and the table from 0, hence the -1. The field is in bytes
        // and a widened character takes two in JIS, so the message halves it to give characters.
        size_t field = kCatalogLayouts[static_cast<int>(disc_.layout) - 1].titleSize;
        if (JisFromUtf8(title).size() > field) {
            Fail("the title is longer than the catalog holds (" + std::to_string(field / 2) + " characters)");
        }
        return title;
    }

    std::string WideUtf8(const std::string& value) {
        try {
            std::string sjis = SjisFromUtf8(value);
            HanToZen(sjis, kWriterQzgMode);
            // The result is not used: the call is there for the EncodingError it can raise, so
            // that a title without a JIS form is refused at its own line.
            JisFromSjis(sjis);
            return Utf8FromSjis(sjis);
        } catch (const EncodingError& error) {
            Fail(error.what());
        }
    }

    // Makes the checks that need a finished section, when the next [book], [entry] or [gaiji]
    // begins or the source ends. It leaves part_ as it is, so the caller must set the next part or
    // stop; a second call would add the same gaiji twice.
    void CloseSection() {
        if (part_ == Part::kEntry && !books_.back().entries.back().head) {
            line_ = books_.back().entries.back().line;
            Fail("an [entry] without a head ('head = ...')");
        }
        if (part_ == Part::kGaiji) {
            CloseGaiji();
        }
    }

    // Adds the current gaiji to the book's font of its width, after the glyph before it.
    void CloseGaiji() {
        line_ = gaiji_.line;
        if (!gaiji_.width) {
            Fail("a [gaiji] without a width ('width = half' or 'width = full')");
        }
        if (!gaiji_.code) {
            Fail("a [gaiji] without a code ('code = A121')");
        }
        std::string width = *gaiji_.width == kFullWidthDots ? "full-width" : "half-width";
        std::string name = width + " gaiji " + CodeText(*gaiji_.code);
        Glyph glyph = GlyphOf(gaiji_, name);
        BookFonts& fonts = books_.back().fonts;
        std::optional<GaijiFont>& font = *gaiji_.width == kFullWidthDots ? fonts.fullWidth : fonts.halfWidth;
        // The first glyph of a width creates the font and its code becomes the font's first.
        // Half-width and full-width gaiji have separate fonts, so their sections may alternate in
        // the source without breaking either sequence.
        if (!font) {
            font = GaijiFont{.width = *gaiji_.width, .firstCode = *gaiji_.code};
        }
        // With n glyphs already in the font, the expected code is n places after the first. A font
        // begun at A17E with one glyph expects A221, the start of the next row. The first glyph of
        // a font meets its own code here, so `size() - 1` below is not reached with an empty font.
        uint16_t next = NthGaijiCode(font->firstCode, font->glyphs.size());
        if (*gaiji_.code != next) {
            line_ = gaiji_.codeLine;
            uint16_t previous = NthGaijiCode(font->firstCode, font->glyphs.size() - 1);
            Fail("the " + name + " does not follow " + CodeText(previous) + ", the " + width +
                 " gaiji before it: the codes of one width follow each other in the order of the source, in rows "
                 "of 94 (A17E, A221), so this one is " + CodeText(next));
        }
        font->glyphs.push_back(std::move(glyph));
    }

    // The rows of a gaiji, each of its width's dots; the fault names the row's line.
    Glyph GlyphOf(const GaijiDraft& gaiji, const std::string& name) {
        Glyph glyph;
        for (const RowDraft& row : gaiji.rows) {
            // Needs the width to be set, which CloseGaiji makes sure of before calling. All rows
            // are checked before their number is, so a bad row is reported ahead of a wrong count.
            if (!IsGlyphRow(row.dots, *gaiji.width)) {
                line_ = row.line;
                Fail("a row of the " + name + " is " + std::to_string(*gaiji.width) + " dots, '#' inked and '.' "
                     "blank, not '" + row.dots + "'");
            }
            glyph.push_back(row.dots);
        }
        if (glyph.size() != kGlyphHeight) {
            Fail("the " + name + " has " + std::to_string(glyph.size()) + " rows instead of " +
                 std::to_string(kGlyphHeight));
        }
        return glyph;
    }

    static std::string CodeText(uint16_t code) {
        // Room for four digits and the closing zero; a uint16_t never needs more than FFFF.
        char text[5];
        std::snprintf(text, sizeof text, "%04X", code);
        return text;
    }

    CompiledBook BuildDraft(BookDraft& draft) {
        CompiledBook built;
        Book& book = built.book;
        book.headingType = draft.headingType;
        if (draft.padDirectory) {
            draft.disc.directory.resize(kDirectoryField, ' ');
        }
        bool classUsed[kKeyClassCount] = {};
        for (const EntryDraft& entry : draft.entries) {
            for (int c = 0; c < kKeyClassCount; ++c) {
                // Collects over all entries which classes have a key at all. Only DefaultIndexes
                // uses it, and compound keys do not count.
                classUsed[c] = classUsed[c] || !entry.keys.OfClass(c).empty();
            }
            // The entries must go in by the order of the draft, because Compounds refers to them
            // by their place in it.
            AddEntry(book, *entry.head, entry.lines, entry.keys, entry.keyParameter, entry.heading);
        }
        if (!draft.copyright.Empty()) {
            AddArea(book, kCopyrightType, draft.copyright.Bytes());
        }
        PlaceFonts(draft, book);
        built.fonts = draft.fonts;
        // A single index line in the source turns the defaults off altogether; they never fill up
        // a partial list.
        if (draft.indexes.empty()) {
            DefaultIndexes(draft, classUsed);
        }
        for (const IndexDraft& index : draft.indexes) {
            book.indexes.push_back(Filled(index, draft.fill));
        }
        book.compounds = Compounds(draft);
        try {
            built.image = BuildBook(book);
        } catch (const std::bad_alloc&) {
            throw;  // memory is no fault of the source
        } catch (const std::exception& error) {
            line_ = draft.line;
            Fail(std::string("the book cannot be written: ") + error.what());
        }
        return built;
    }

    // The fonts as the disc's layout keeps them: areas of the book file, or gaiji files.
    void PlaceFonts(BookDraft& draft, Book& book) const {
        if (disc_.layout == Layout::kCatalog) {
            book.fonts = draft.fonts;
            return;
        }
        if (draft.fonts.halfWidth) {
            draft.disc.halfWidthGaiji = FontBytes(*draft.fonts.halfWidth);
        }
        if (draft.fonts.fullWidth) {
            draft.disc.fullWidthGaiji = FontBytes(*draft.fonts.fullWidth);
        }
    }

    // An index with the book's page fill unless it has its own.
    static BookIndex Filled(const IndexDraft& draft, size_t bookFill) {
        BookIndex index = draft.index;
        if (!draft.fillGiven) {
            index.fill = bookFill;
        }
        return index;
    }

    static std::vector<CompoundSearch> Compounds(const BookDraft& draft) {
        std::vector<CompoundSearch> compounds(draft.compounds.size());
        // Items are built in the same order as in the draft, so the places held by the compound
        // keys fit the built searches as well.
        for (size_t s = 0; s < compounds.size(); ++s) {
            for (const ItemDraft& item : draft.compounds[s]) {
                CompoundItem& built = compounds[s].items.emplace_back();
                built.name = item.name;
                for (const IndexDraft& index : item.indexes) {
                    built.indexes.push_back(Filled(index, draft.fill));
                }
            }
        }
        // A second pass, as the items must all exist before keys can be put into them. `n` is the
        // entry's place in the book, and the keys of an item come out in the order of the entries.
        for (size_t n = 0; n < draft.entries.size(); ++n) {
            for (const CompoundKeyDraft& key : draft.entries[n].compoundKeys) {
                compounds[key.search].items[key.item].keys.push_back({n, key.key});
            }
        }
        return compounds;
    }

    // Without index lines a book has a forward index for each class of key its entries have;
    // the kana index is grouped.
    void DefaultIndexes(BookDraft& draft, const bool classUsed[]) {
        for (int c = 0; c < kKeyClassCount; ++c) {
            if (classUsed[c]) {
                // fillGiven stays false, so Filled gives these indexes the book's page fill. With
                // kana and alphabet keys in use the book gets a grouped forward-kana index and an
                // ungrouped forward-alphabet one; without any keys it gets none.
                IndexDraft index;
                index.index.type = IndexType(kForwardIndexKind, c);
                index.index.grouped = c == kKanaClass;
                draft.indexes.push_back(index);
            }
        }
    }

    // What the catalog says of each book: its directory, of its own, and its number.
    void CheckBooks() {
        std::map<std::string, int> catalogDirectories, discDirectories;  // each with its book's line
        for (size_t place = 1; place <= books_.size(); ++place) {
            const BookDraft& book = books_[place - 1];
            line_ = book.line;
            if (book.disc.directory.empty()) {
                Fail("a [book] without a directory ('directory = ...')");
            }
            // A book without a number is numbered by its place, so in the catalog layout book 127
            // is the last that can do without one and book 128 has to give it.
            if (disc_.layout == Layout::kCatalog && !book.numberGiven && place > kMostBooksNumberedByPlace) {
                Fail("the catalog numbers books from -128 to 127, so this one, book " + std::to_string(place) +
                     ", needs a number ('number = ...')");
            }
            line_ = book.directoryLine;
            ClaimDirectory(catalogDirectories, book.disc.directory, book.line, "has the directory ");
            bool onDiscGiven = !book.disc.directoryOnDisc.empty();
            line_ = onDiscGiven ? book.onDiscLine : book.directoryLine;
            // Without directory-on-disc the catalog's name is also the one on disc. The two are
            // claimed separately, since books with different catalog names can still meet on disc:
            // directory A, and directory B with directory-on-disc "./A/", both end up in "A".
            std::string onDisc = onDiscGiven ? book.disc.directoryOnDisc : book.disc.directory;
            ClaimDirectory(discDirectories, NormalDirectory(onDisc), book.line, "is written into the directory ");
        }
    }

    // Two books of one directory would be written over each other, and the catalog list both.
    void ClaimDirectory(std::map<std::string, int>& taken, const std::string& directory, int bookLine,
                        const std::string& how) {
        auto [first, fresh] = taken.emplace(directory, bookLine);
        if (!fresh) {
            Fail("the book of line " + std::to_string(first->second) + " " + how + directory +
                 " too: each book of a disc has a directory of its own");
        }
    }

    // The line that Fail reports. Feed sets it for each line read; checks made after the fact,
    // such as those of a glyph's rows or of the directories, set it to a remembered line first.
    int line_ = 0;
    Part part_ = Part::kNone;
    Disc disc_;
    std::vector<BookDraft> books_;
    // Stays outside the book until CloseGaiji has checked it, unlike an entry, which is in its
    // book from its header on.
    GaijiDraft gaiji_;                 // the current [gaiji]
    std::map<std::string, int> given_;  // the attributes of the current section given once, with their lines
};

// The mark that some editors write before a UTF-8 text; no part of the source.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The number of the first line of `text` that is not UTF-8, if there is one: a source saved in
// another encoding (Shift-JIS) is refused as such, before a text of it fails to convert.
std::optional<int> FirstLineNotUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    int line = 1;
    // Walks character by character; a decoded length of 0 marks bytes that are not UTF-8. Lines
    // are counted by LF from 1, as CompileSource counts them, so the number agrees with those of
    // the other faults.
    for (size_t at = 0; at < text.size();) {
        char32_t c = 0;
        size_t length = DecodeUtf8(bytes + at, text.size() - at, c);
        if (length == 0) {
            return line;
        }
        line += c == '\n' ? 1 : 0;
        at += length;
    }
    return std::nullopt;
}

}  // namespace

CompiledSource CompileSource(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    if (std::optional<int> line = FirstLineNotUtf8(text)) {
        throw SourceError(*line, "the source is not UTF-8");
    }
    Compiler compiler;
    int number = 0;
    size_t at = 0;
    // Cuts at each LF and counts empty lines too, so the numbers match the source. A last line
    // without LF ends at the text's size, and `at` then moves one past it and ends the loop. An
    // empty text feeds nothing, and Finish refuses it for having no [book].
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        compiler.Feed(++number, text.substr(at, end - at));
        at = end + 1;
    }
    return compiler.Finish();
}

}  // namespace mkbook
