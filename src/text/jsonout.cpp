// jsonout: the JSON Lines of the viewer. The texts are converted from the Shift-JIS that the
// renderers write as a UTF-8 console converts them, so that a text is what the plain output shows
// on such a console; gaiji texts that are written exactly as stored are the console's own
// encoding, UTF-8 on a UTF-8 console.
#include "text/jsonout.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "disc/discbook.h"
#include "format/bookformat.h"
#include "format/sjis.h"
#include "format/textfold.h"
#include "format/utf8.h"
#include "gaiji/gaiji.h"
#include "platform/console.h"
#include "text/honmon.h"
#include "text/title.h"

namespace {

// Turns hits, listings and query summaries into one-line JSON objects gathered in a JsonLines
// buffer. For a hit, a SpanRecorder serves as the sink of RenderTitle or RenderBody: it gathers
// the text in UTF-8 with a running count of code points, from which the spans take their offsets.
// The recorders share the conversion cache of the JsonLines, so a character met in one hit is not
// converted again for the next. Lines go out once enough are pending or when Flush is called, so a
// caller that prints must flush after its last object.
constexpr size_t kFlushSize = 1 << 16;

// The span that each markup escape opens or closes.
struct MarkupSpan {
    uint8_t code;
    const char* kind;
    bool opens;
};

constexpr MarkupSpan kMarkupSpans[] = {
    {kEmphasisStart, "emphasis", true},       {kEmphasisEnd, "emphasis", false},
    {kKeyStart, "key", true},                 {kKeyEnd, "key", false},
    {kReferenceStart, "reference", true},     {kReferenceEnd, "reference", false},
    {kSubscriptStart, "subscript", true},     {kSubscriptEnd, "subscript", false},
    {kSuperscriptStart, "superscript", true}, {kSuperscriptEnd, "superscript", false},
};

// Counts the bytes that are not continuation bytes (10xxxxxx), as each code point has exactly one
// other byte. The three bytes 61 C3 A9 thus count as two.
size_t CountCodePoints(std::string_view utf8) {
    size_t count = 0;
    for (char c : utf8) {
        count += (static_cast<uint8_t>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// A Shift-JIS text of the book (a title, a directory name) as a JSON string.
std::string SjisJson(const std::string& sjis) { return JsonString(ConsoleSjisToUtf8(sjis)); }

// The members that name a book: its disc, by the path the disc was given as (the bytes of a
// file name, taken as UTF-8), and the book.
std::string BookMembers(Book& book) {
    // A book without a number gets null here, so the member is present either way.
    std::optional<int> number = book.Number();
    return "\"disc\":" + JsonString(book.DiscPath()) +
           ",\"book\":{\"number\":" + (number ? std::to_string(*number) : std::string("null")) +
           ",\"directory\":" + SjisJson(book.Directory()) + ",\"title\":" + SjisJson(book.Title()) + "}";
}

// The number is a parameter of its own, not read from the entry, because a shelf numbers its books
// across discs.
void WriteJsonBook(JsonLines& json, int number, const std::string& discPath, const CatalogEntry& entry) {
    json.Write("\"listing\":\"books\",\"number\":" + std::to_string(number) + ",\"directory\":" +
               SjisJson(entry.directory) + ",\"title\":" + SjisJson(entry.title) + ",\"disc\":" + JsonString(discPath));
}

std::string PositionJson(Position at) {
    return "{\"block\":" + std::to_string(at.block) + ",\"offset\":" + std::to_string(at.offset) + "}";
}

}  // namespace

// Line feeds must be escaped, not only because JSON asks for it: a raw one would split an object
// over two lines of the output.
std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    ForEachUtf8Character(utf8, [&out](char32_t c, std::string_view bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += bytes;
        }
    });
    return out + "\"";
}

void Utf8Conversion::Append(std::string_view sjis, std::string& out, size_t& codePoints) {
    for (size_t i = 0; i < sjis.size();) {
        auto first = static_cast<uint8_t>(sjis[i]);
        // A lead byte at the end of the text, or before a byte that cannot be a trail byte, is
        // taken alone, so the loop moves on by at least one byte whatever the input.
        bool pair = i + 1 < sjis.size() && IsSjisLeadByte(first) && IsSjisTrailByte(static_cast<uint8_t>(sjis[i + 1]));
        size_t length = pair ? 2 : 1;
        // The bytes 82 A0 make the key 0x82A0, and the single byte 41 makes 0x0041. The two forms
        // cannot collide, as a lead byte is not zero.
        auto key = static_cast<uint16_t>(pair ? first << 8 | static_cast<uint8_t>(sjis[i + 1]) : first);
        auto known = known_.find(key);
        if (known == known_.end()) {
            known = known_.emplace(key, ConsoleSjisToUtf8(sjis.substr(i, length))).first;
        }
        out += known->second;
        codePoints += CountCodePoints(known->second);
        i += length;
    }
}

// Both ways through add to utf8_ and codePoints_ together. The count must stay the length of the
// text in code points, since Open, Close and Gaiji take it as the current offset.
void SpanRecorder::Append(std::string_view bytes, bool asStored) {
    if (asStored && ConsoleIsUtf8()) {
        utf8_.append(bytes);
        codePoints_ += CountCodePoints(bytes);
        return;
    }
    conversion_.Append(bytes, utf8_, codePoints_);
}

void SpanRecorder::Text(std::string_view sjis) { Append(sjis, false); }

// Two spaces for each step of the indent; zero or a negative indent writes nothing.
void SpanRecorder::Tab(int16_t indent) {
    for (int i = 0; i < indent; ++i) {
        Append("  ", false);
    }
}

void SpanRecorder::LineEnd() { Append("\n", false); }

// An end of SIZE_MAX marks the span as open until Close sets it, or until Spans cuts it to the
// text's length.
void SpanRecorder::Open(const char* kind) { spans_.push_back({kind, codePoints_, SIZE_MAX, 0, false, false}); }

// Closes the last open span of `kind`; an end without a start marks nothing.
void SpanRecorder::Close(const char* kind) {
    for (auto span = spans_.rbegin(); span != spans_.rend(); ++span) {
        if (span->kind == kind && span->end == SIZE_MAX) {
            span->end = codePoints_;
            return;
        }
    }
}

// Markup changes only the spans, not the text. A code that the table does not hold is passed over.
void SpanRecorder::Markup(uint8_t code) {
    for (const MarkupSpan& markup : kMarkupSpans) {
        if (markup.code == code) {
            markup.opens ? Open(markup.kind) : Close(markup.kind);
            return;
        }
    }
}

void SpanRecorder::Gaiji(uint16_t code, bool fullWidth, const GaijiText& text) {
    // Taken before the text is appended, so that the span covers just the gaiji's own characters.
    // The span is added already closed, and an empty text gives a span whose start equals its end.
    size_t start = codePoints_;
    Append(text.bytes, text.asStored);
    spans_.push_back({"gaiji", start, codePoints_, code, fullWidth, text.asStored});
}

// Works on a copy, so the recorder can go on afterwards with its open spans still open.
std::vector<SpanRecorder::Span> SpanRecorder::Spans() const {
    std::vector<Span> spans = spans_;
    for (Span& span : spans) {
        // Only an open span is changed by this: SIZE_MAX becomes the text's length, while a closed
        // span's end does not lie beyond it.
        span.end = std::min(span.end, codePoints_);
    }
    return spans;
}

std::string SpanRecorder::SpansJson() const {
    std::string out = "[";
    for (const Span& span : Spans()) {
        // More than the opening bracket means that a span stands before this one, which needs a
        // comma.
        if (out.size() > 1) {
            out += ',';
        }
        out += "{\"kind\":\"" + std::string(span.kind) + "\",\"start\":" + std::to_string(span.start) +
               ",\"end\":" + std::to_string(span.end);
        // Only a gaiji carries a code and a width. Code 0xB123, full width, as the first character
        // gives {"kind":"gaiji","start":0,"end":1,"code":"B123","width":"full"}.
        if (std::string_view(span.kind) == "gaiji") {
            char code[8];
            snprintf(code, sizeof code, "%04X", span.code);
            out += ",\"code\":\"" + std::string(code) + "\",\"width\":\"" + (span.fullWidth ? "full" : "half") + "\"";
        }
        out += '}';
    }
    return out + "]";
}

// Call this once the text is complete: it searches the whole of utf8_ as it stands, and text
// appended later is not looked at.
void SpanRecorder::MarkMatches(const std::vector<std::string>& terms) {
    if (terms.empty()) {
        return;  // no full-text search: the text need not be folded
    }
    std::string folded = FoldText(utf8_);
    std::vector<std::pair<size_t, size_t>> places;  // byte offset in the folded text, term
    for (size_t term = 0; term < terms.size(); ++term) {
        for (size_t at : TermPlaces(folded, terms[term])) {
            places.emplace_back(at, term);
        }
    }
    // Sorted by place, then by term. The count below only moves forward, and a place before the
    // last one would make at - counted wrap around.
    std::sort(places.begin(), places.end());
    // Folding keeps the characters in their places, so a byte offset of the folded text is the
    // code point offset that the characters before it make.
    size_t counted = 0;
    size_t codePoints = 0;
    for (const auto& [at, term] : places) {
        // Counts only the stretch since the last place, so the text is gone over once however many
        // matches there are. With three-byte characters, matches at bytes 0 and 6 give the offsets
        // 0 and 2. Two terms at one place add an empty stretch and get the same start.
        codePoints += CountCodePoints(std::string_view(folded).substr(counted, at - counted));
        counted = at;
        spans_.push_back({"match", codePoints, codePoints + CountCodePoints(terms[term]), 0, false, false});
    }
}

// With query 3, the members "a":1 become {"query":3,"a":1} and a line feed. The members must not
// be empty in a stream, or the comma after the query would be left hanging.
void JsonLines::Write(const std::string& members) {
    pending_ += '{';
    if (query_ > 0) {
        pending_ += "\"query\":" + std::to_string(query_) + ",";
    }
    pending_ += members;
    pending_ += "}\n";
    // Tested after a whole line is added, so a flush does not cut an object in two. Kept lines
    // pile up until Take.
    if (!kept_ && pending_.size() >= kFlushSize) {
        Flush();
    }
}

void JsonLines::Flush() {
    if (!kept_ && !pending_.empty()) {
        // The lines are UTF-8 already, so they are written as stored rather than as Shift-JIS
        // text.
        ConsoleWriteAsStored(kStdout, pending_);
        pending_.clear();
    }
}

namespace {

// The object of `hit` in `book`, whose members are `bookMembers`.
void WriteHitObject(JsonLines& json, Book& book, const std::string& bookMembers, const HitSet& hits, const Hit& hit,
                    const Settings& settings, const GaijiOutput& gaiji, const std::vector<std::string>& matchTerms) {
    Trace trace{settings.verboseSwitch};
    // The position object is left open here, as the heading's place joins it only when the hit has
    // one; its brace is closed below.
    std::string members = bookMembers + ",\"position\":{\"text\":" + PositionJson(hit.text);
    if (hit.hasHeading) {
        members += ",\"heading\":" + PositionJson(hit.heading);
    }
    members += "}";
    SpanRecorder heading(json.Conversion());
    // With the title switch the heading is the one that the hit set shows for the hit, even if the
    // hit has none of its own. Otherwise the hit's own heading is rendered, and the member is left
    // out when there is none.
    if (settings.titleSwitch || hit.hasHeading) {
        RenderTitle(book.File(), settings.titleSwitch ? hits.Shown(hit) : hit.heading, settings.qzgMode, trace, gaiji,
                    heading);
        members += ",\"heading\":" + heading.Json();
    }
    // The spans belong to the one text that the object is about: the heading when only titles are
    // asked for, else the body. In the second case the heading's own spans are not written.
    if (settings.titleSwitch) {
        members += ",\"spans\":" + heading.SpansJson();
    } else {
        SpanRecorder text(json.Conversion());
        RenderBody(book.File(), hit.text, BodyReading{settings.qzgMode, settings.endMarkCount, trace}, gaiji, text);
        // Must come after RenderBody, which fills the text, and before SpansJson, which would
        // otherwise miss the matches.
        text.MarkMatches(matchTerms);
        members += ",\"text\":" + text.Json() + ",\"spans\":" + text.SpansJson();
    }
    json.Write(members);
}

}  // namespace

void WriteJsonHit(JsonLines& json, Book& book, const HitSet& hits, const Hit& hit, const Settings& settings,
                  const GaijiOutput& gaiji, const std::vector<std::string>& matchTerms) {
    WriteHitObject(json, book, BookMembers(book), hits, hit, settings, gaiji, matchTerms);
}

size_t WriteJsonHits(JsonLines& json, Book& book, const HitSet& hits, const Settings& settings,
                     const GaijiOutput& gaiji, const std::vector<std::string>& matchTerms) {
    // The same for every hit of the book, so they are built once rather than for each object.
    std::string bookMembers = BookMembers(book);
    for (const Hit& hit : hits.Hits()) {
        WriteHitObject(json, book, bookMembers, hits, hit, settings, gaiji, matchTerms);
    }
    return hits.Hits().size();
}

void WriteJsonBooks(JsonLines& json, Disc& disc, size_t listed) {
    const std::vector<CatalogEntry>& entries = disc.Entries();
    // A `listed` larger than the catalog is cut to the entries there are.
    for (size_t i = 0; i < listed && i < entries.size(); ++i) {
        WriteJsonBook(json, entries[i].number, disc.Path(), entries[i]);
    }
}

void WriteJsonShelfBooks(JsonLines& json, Shelf& shelf) {
    int number = 0;
    for (const ShelfBook& book : shelf.Books()) {
        // The number counts from 1 through the whole shelf and does not start again with each
        // disc.
        WriteJsonBook(json, ++number, shelf.Discs()[book.disc].disc->Path(), shelf.EntryOf(book));
    }
}

void WriteJsonSearchKinds(JsonLines& json, Book& book, const BlockTable& table) {
    std::string bookMembers = BookMembers(book);
    for (const BookSearchKind& kind : SearchKinds(table)) {
        std::string members = "\"listing\":\"searches\"," + bookMembers + ",\"name\":" + SjisJson(kind.name) +
                              ",\"type\":" + std::to_string(kind.typeCode);
        // Only a compound search has this number; for other kinds the member is absent rather than
        // zero.
        if (kind.compound > 0) {
            members += ",\"compound\":" + std::to_string(kind.compound);
        }
        json.Write(members);
    }
}

void WriteJsonCompoundItems(JsonLines& json, Book& book, const CompoundSearch& search, int number) {
    std::string bookMembers = BookMembers(book);
    for (size_t k = 0; k < search.items.size(); ++k) {
        // Items are numbered from 1 in the output, though held from index 0.
        json.Write("\"listing\":\"items\"," + bookMembers + ",\"compound\":" + std::to_string(number) +
                   ",\"item\":" + std::to_string(k + 1) + ",\"name\":" + SjisJson(search.items[k].name));
    }
}

void WriteJsonSummary(JsonLines& json, int status, size_t hits) {
    int query = json.Query();
    // Write would put the query in front by itself, and the member would then stand twice. With 0
    // it adds none, and the summary names the query itself, even when it is 0. The number is put
    // back below for the objects that follow.
    json.SetQuery(0);
    json.Write("\"query\":" + std::to_string(query) + ",\"status\":" + std::to_string(status) +
               ",\"hits\":" + std::to_string(hits));
    json.SetQuery(query);
}
