// jsonout: JSON Lines on standard output, in UTF-8 whatever the console: one object for each hit
// of a lookup, with the heading and the text exactly as the plain renderer writes them and the
// spans of their markup and gaiji; the listings of -bc, -rc and -pc; the summary of each query of
// a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "disc/catalog.h"
#include "disc/indexcpd.h"
#include "disc/shelf.h"
#include "disc/pageent.h"
#include "engine/extern.h"
#include "search/hitlist.h"
#include "text/textsink.h"

class Book;
class GaijiOutput;

// `utf8` as a JSON string, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view utf8);

// The UTF-8 form of Shift-JIS text, one character (a lead and a trail byte, or one byte) at a
// time, each converted once. Characters convert alone as they do in a whole text: the code page
// holds no state.
class Utf8Conversion {
public:
    // Appends the UTF-8 form of `sjis` to `out`, and adds its code points to `codePoints`.
    void Append(std::string_view sjis, std::string& out, size_t& codePoints);

private:
    std::unordered_map<uint16_t, std::string> known_;  // by the character's bytes
};

// A sink that keeps what the plain renderer writes, and where its markup and gaiji lie, to become
// a string of a JSON object and its spans.
class SpanRecorder : public TextSink {
public:
    // A span of markup, a gaiji or a match: code-point offsets into the text, the end exclusive.
    struct Span {
        const char* kind;
        size_t start;
        size_t end;        // SIZE_MAX while open
        uint16_t code;     // a gaiji's book code
        bool fullWidth;    // a gaiji's width
        bool substituted;  // a gaiji written as a table's text or a map's characters
    };

    explicit SpanRecorder(Utf8Conversion& conversion) : conversion_(conversion) {}

    void Text(std::string_view sjis) override;
    void Tab(int16_t indent) override;
    void LineEnd() override;
    void Markup(uint8_t code) override;
    void Gaiji(uint16_t code, bool fullWidth, const GaijiText& text) override;

    // The text in UTF-8, and as a JSON string.
    const std::string& Utf8() const { return utf8_; }
    std::string Json() const { return JsonString(utf8_); }
    // The spans in the order they began, each closed (a span the text leaves open ends with it).
    std::vector<Span> Spans() const;
    // The spans, as a JSON array: code-point offsets into the text, the end exclusive; a span
    // the text leaves open ends with it.
    std::string SpansJson() const;

    // Adds a "match" span, after the others, for each place where one of the folded `terms` of a
    // full-text search matches the text (textfold), in the order of the places.
    void MarkMatches(const std::vector<std::string>& terms);

private:
    void Append(std::string_view bytes, bool asStored);
    void Open(const char* kind);
    void Close(const char* kind);

    Utf8Conversion& conversion_;
    std::string utf8_;
    size_t codePoints_ = 0;
    std::vector<Span> spans_;
};

// The JSON Lines of one run or one query of a stream, written to standard output in large pieces.
class JsonLines {
public:
    JsonLines() = default;
    // Lines that are kept to be taken (`Take`) rather than written to standard output.
    struct Kept {};
    explicit JsonLines(Kept) : kept_(true) {}

    // The line of the query stream whose objects come next; 0 outside a stream.
    void SetQuery(int line) { query_ = line; }
    int Query() const { return query_; }

    // Writes an object of `members` (JSON text without the braces), after "query" in a stream.
    void Write(const std::string& members);

    // Writes out what is kept; kept lines stay.
    void Flush();
    // The lines written so far, which are then no longer kept.
    std::string Take() { return std::exchange(pending_, {}); }

    Utf8Conversion& Conversion() { return conversion_; }

private:
    bool kept_ = false;
    int query_ = 0;
    std::string pending_;
    Utf8Conversion conversion_;
};

// The object of `hit`, one of `hits`, as WriteJsonHits writes it.
void WriteJsonHit(JsonLines& json, Book& book, const HitSet& hits, const Hit& hit, const Settings& settings,
                  const GaijiOutput& gaiji, const std::vector<std::string>& matchTerms = {});

// The objects of a lookup's hits, of the books of a catalog listing (the first `listed`
// entries of the disc's catalog), of the books of a shelf (numbered across it), of a book's
// search kinds and of the items of compound search `number`, and the
// summary of a query. WriteJsonHits returns the number of hits it wrote; the places in their
// texts where one of the folded `matchTerms` of a full-text search matches are spans of their own.
size_t WriteJsonHits(JsonLines& json, Book& book, const HitSet& hits, const Settings& settings,
                     const GaijiOutput& gaiji, const std::vector<std::string>& matchTerms = {});
void WriteJsonBooks(JsonLines& json, Disc& disc, size_t listed);
void WriteJsonShelfBooks(JsonLines& json, Shelf& shelf);
void WriteJsonSearchKinds(JsonLines& json, Book& book, const BlockTable& table);
void WriteJsonCompoundItems(JsonLines& json, Book& book, const CompoundSearch& search, int number);
void WriteJsonSummary(JsonLines& json, int status, size_t hits);
