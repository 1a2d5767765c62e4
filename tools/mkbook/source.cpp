// source: the book source format, line by line.
//
//   # comment                  a line whose first non-blank character is "#"
//   [disc] [book] [entry]      a section; [entry] belongs to the last [book]
//   name = value               an attribute of the current section
//   > text                     a body line of the current entry (">" alone: an empty line)
//
// Each entry becomes a conventional entry of the book's body text and a heading; its keys go to
// the indexes of their class. The catalog, the book files and their places on the disc come
// from the disc and book attributes (see docs/mkbook.md for every attribute).
#include "source.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <sstream>
#include <vector>

#include "jis.h"
#include "markup.h"
#include "xlatstr.h"

namespace mkbook {

namespace {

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
};

constexpr const char* kClassNames[kKeyClassCount] = {"kana", "notation", "alphabet"};
constexpr size_t kDirectoryField = kCatalogLayouts[0].directorySize;

struct EntryDraft {
    int line = 0;
    std::optional<TextStream> head;
    std::optional<TextStream> heading;
    std::vector<TextStream> lines;
    EntryKeys keys;
    uint16_t keyParameter = 0;
};

struct IndexDraft {
    int line = 0;
    BookIndex index;
    bool fillGiven = false;
};

struct BookDraft {
    int line = 0;
    DiscBook disc;
    bool numberGiven = false;
    bool padDirectory = false;
    size_t fill = kPageBodySize;
    uint8_t headingType = kDefaultHeadingType;
    std::vector<IndexDraft> indexes;
    std::vector<EntryDraft> entries;
    TextStream copyright;  // lines of the copyright area, type 0x02
};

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

std::optional<unsigned long> Hex(const std::string& text, size_t digits) {
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (text.size() != digits || !std::all_of(text.begin(), text.end(), isHex)) {
        return std::nullopt;
    }
    return std::stoul(text, nullptr, 16);
}

class Compiler {
public:
    void Feed(int number, std::string_view raw) {
        line_ = number;
        std::string text = Trim(raw);
        if (text.empty() || text[0] == '#') {
            return;
        }
        if (text[0] == '>') {
            BodyLine(raw);
        } else if (text[0] == '[') {
            Section(text);
        } else {
            Attribute(text);
        }
    }

    // After the last line, `lines` of them.
    CompiledSource Finish(int lines) {
        line_ = lines;
        CloseEntry();
        if (books_.empty()) {
            Fail("the source has no [book]");
        }
        CompiledSource compiled;
        compiled.disc = disc_;
        for (BookDraft& draft : books_) {
            CompiledBook built = BuildDraft(draft);
            draft.disc.bookFile = built.image.bytes;
            compiled.disc.books.push_back(draft.disc);
            compiled.books.push_back(std::move(built));
        }
        return compiled;
    }

private:
    enum class Part { kNone, kDisc, kBook, kEntry };

    [[noreturn]] void Fail(const std::string& message) const { throw SourceError(line_, message); }

    void Section(const std::string& text) {
        if (text == "[disc]") {
            if (!books_.empty()) {
                Fail("[disc] must come before the first [book]");
            }
            part_ = Part::kDisc;
        } else if (text == "[book]") {
            CloseEntry();
            part_ = Part::kBook;
            BookDraft book;
            book.line = line_;
            book.disc.number = static_cast<int>(books_.size() + 1);
            books_.push_back(std::move(book));
        } else if (text == "[entry]") {
            if (books_.empty()) {
                Fail("[entry] before any [book]");
            }
            CloseEntry();
            part_ = Part::kEntry;
            EntryDraft entry;
            entry.line = line_;
            books_.back().entries.push_back(std::move(entry));
        } else {
            Fail("unknown section " + text + " (sections are [disc], [book] and [entry])");
        }
    }

    void Attribute(const std::string& text) {
        size_t equals = text.find('=');
        if (equals == std::string::npos) {
            Fail("expected 'name = value', a section or a body line ('> text'): " + text);
        }
        std::string name = Trim(std::string_view(text).substr(0, equals));
        std::string value = Trim(std::string_view(text).substr(equals + 1));
        if (value.empty()) {
            Fail("'" + name + "' has no value");
        }
        switch (part_) {
        case Part::kNone: Fail("'" + name + "' outside any section");
        case Part::kDisc: DiscAttribute(name, value); break;
        case Part::kBook: BookAttribute(name, value); break;
        case Part::kEntry: EntryAttribute(name, value); break;
        }
    }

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
            std::optional<long> number = Number(value, -128, 127);
            if (!number) {
                Fail("number is a whole number from -128 to 127, not '" + value + "'");
            }
            book.disc.number = static_cast<int>(*number);
        } else if (name == "title") {
            book.disc.title = WideUtf8(value);
        } else if (name == "directory") {
            Directory(book, value);
        } else if (name == "pad-directory") {
            book.padDirectory = YesNo(name, value);
        } else if (name == "directory-on-disc") {
            book.disc.directoryOnDisc = value;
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
        } else if (name == "copyright") {
            book.copyright.Append(Markup(value)).LineEnd();
        } else {
            Fail("unknown book attribute '" + name + "'");
        }
    }

    void Directory(BookDraft& book, const std::string& value) {
        bool plain = std::all_of(value.begin(), value.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
        });
        if (!plain || value.size() > kDirectoryField) {
            Fail("directory is at most 8 ASCII letters, digits, '_' or '-', not '" + value + "'");
        }
        book.disc.directory = value;
    }

    size_t Fill(const std::string& value) {
        std::optional<long> fill = Number(value, 1, static_cast<long>(kPageBodySize));
        if (!fill) {
            Fail("a page fill is a number of bytes from 1 to 2044, not '" + value + "'");
        }
        return static_cast<size_t>(*fill);
    }

    void Index(BookDraft& book, const std::string& value) {
        std::vector<std::string> words = Words(value);
        IndexDraft draft;
        draft.line = line_;
        auto known = std::find_if(std::begin(kIndexNames), std::end(kIndexNames),
                                  [&](const IndexName& n) { return words[0] == n.name; });
        if (known == std::end(kIndexNames)) {
            Fail("unknown index '" + words[0] + "' (forward-kana, forward-notation, forward-alphabet, "
                 "backward-kana, backward-notation, backward-alphabet)");
        }
        draft.index.type = known->type;
        for (size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "grouped") {
                draft.index.grouped = true;
            } else if (words[i].rfind("fill=", 0) == 0) {
                draft.index.fill = Fill(words[i].substr(5));
                draft.fillGiven = true;
            } else {
                Fail("unknown index option '" + words[i] + "' (grouped, fill=N)");
            }
        }
        for (const IndexDraft& other : book.indexes) {
            if (other.index.type == draft.index.type) {
                Fail("the index " + words[0] + " is given twice");
            }
        }
        book.indexes.push_back(std::move(draft));
    }

    void EntryAttribute(const std::string& name, const std::string& value) {
        EntryDraft& entry = books_.back().entries.back();
        if (name == "head") {
            entry.head = Markup(value);
        } else if (name == "heading") {
            entry.heading = Markup(value);
        } else if (name == "key-parameter") {
            std::optional<unsigned long> parameter = Hex(value, 4);
            if (!parameter) {
                Fail("key-parameter is four hexadecimal digits, not '" + value + "'");
            }
            entry.keyParameter = static_cast<uint16_t>(*parameter);
        } else {
            auto keyClass = std::find(std::begin(kClassNames), std::end(kClassNames), name);
            if (keyClass == std::end(kClassNames)) {
                Fail("unknown entry attribute '" + name + "'");
            }
            Key(value);
            entry.keys.OfClass(static_cast<int>(keyClass - std::begin(kClassNames))).push_back(value);
        }
    }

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

    void BodyLine(std::string_view raw) {
        if (part_ != Part::kEntry) {
            Fail("a body line ('>') outside an [entry]");
        }
        std::string_view text = raw.substr(raw.find('>') + 1);
        if (!text.empty() && text[0] == ' ') {
            text.remove_prefix(1);
        }
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
            text.remove_suffix(1);
        }
        books_.back().entries.back().lines.push_back(Markup(text));
    }

    TextStream Markup(std::string_view text) {
        try {
            return ParseMarkup(text);
        } catch (const MarkupError& error) {
            Fail(error.what());
        } catch (const EncodingError& error) {
            Fail(error.what());
        }
    }

    std::string WideUtf8(const std::string& value) {
        try {
            std::string sjis = SjisFromUtf8(value);
            HanToZen(sjis, kWriterQzgMode);
            JisFromSjis(sjis);
            return Utf8FromSjis(sjis);
        } catch (const EncodingError& error) {
            Fail(error.what());
        }
    }

    void CloseEntry() {
        if (part_ == Part::kEntry && !books_.back().entries.back().head) {
            line_ = books_.back().entries.back().line;
            Fail("an [entry] without a head ('head = ...')");
        }
    }

    CompiledBook BuildDraft(BookDraft& draft) {
        CompiledBook built;
        Book& book = built.book;
        book.headingType = draft.headingType;
        if (draft.disc.directory.empty()) {
            line_ = draft.line;
            Fail("a [book] without a directory ('directory = ...')");
        }
        CheckTitle(draft);
        if (draft.padDirectory) {
            draft.disc.directory.resize(kDirectoryField, ' ');
        }
        bool classUsed[kKeyClassCount] = {};
        for (const EntryDraft& entry : draft.entries) {
            for (int c = 0; c < kKeyClassCount; ++c) {
                classUsed[c] = classUsed[c] || !entry.keys.OfClass(c).empty();
            }
            AddEntry(book, *entry.head, entry.lines, entry.keys, entry.keyParameter, entry.heading);
        }
        if (!draft.copyright.Empty()) {
            AddArea(book, kCopyrightType, draft.copyright.Bytes());
        }
        if (draft.indexes.empty()) {
            DefaultIndexes(draft, classUsed);
        }
        for (IndexDraft& index : draft.indexes) {
            if (!index.fillGiven) {
                index.index.fill = draft.fill;
            }
            book.indexes.push_back(index.index);
        }
        try {
            built.image = BuildBook(book);
        } catch (const std::exception& error) {
            line_ = draft.line;
            Fail(std::string("the book cannot be written: ") + error.what());
        }
        return built;
    }

    // Without index lines a book has a forward index for each class of key its entries have;
    // the kana index is grouped.
    void DefaultIndexes(BookDraft& draft, const bool classUsed[]) {
        for (int c = 0; c < kKeyClassCount; ++c) {
            if (classUsed[c]) {
                IndexDraft index;
                index.index.type = IndexType(kForwardIndexKind, c);
                index.index.grouped = c == kKanaClass;
                draft.indexes.push_back(index);
            }
        }
    }

    void CheckTitle(const BookDraft& draft) {
        size_t field = disc_.layout == Layout::kCatalog ? 30 : 80;
        if (JisFromUtf8(draft.disc.title).size() > field) {
            line_ = draft.line;
            Fail("the title is longer than the catalog holds (" + std::to_string(field / 2) + " characters)");
        }
    }

    int line_ = 0;
    Part part_ = Part::kNone;
    Disc disc_;
    std::vector<BookDraft> books_;
};

}  // namespace

CompiledSource CompileSource(std::string_view text) {
    Compiler compiler;
    int number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        compiler.Feed(++number, text.substr(at, end - at));
        at = end + 1;
    }
    return compiler.Finish(number);
}

}  // namespace mkbook
