// api: every answer is UTF-8 JSON; a hit's object is the one --json writes, made by the same code.
#include "web/api.h"

#include <charconv>
#include <cstdio>

#include "disc/discbook.h"
#include "format/bookformat.h"
#include "format/textfold.h"
#include "text/jsonout.h"
#include "text/title.h"
#include "web/glyphimage.h"

namespace {

// The JSON objects of the hits from `first` on, at most `count`, of every book in turn; `total`
// counts them all.
class JsonWindow : public HitReceiver {
public:
    JsonWindow(size_t first, size_t count) : first_(first), count_(count) {}
    size_t Receive(Book& book, const HitSet& hits, const Settings& settings, const GaijiOutput& gaiji,
                   const std::vector<std::string>& matchTerms) override {
        for (const Hit& hit : hits.Hits()) {
            // total_ is here the hit's index from 0 over all books so far. Testing it against
            // first_ first keeps the unsigned subtraction from wrapping, and subtracting avoids a
            // sum that could overflow. With first 100 and count 50, hits 100 to 149 are written.
            if (total_ >= first_ && total_ - first_ < count_) {
                WriteJsonHit(json_, book, hits, hit, settings, gaiji, matchTerms);
            }
            // Hits outside the window are counted too, so that the answer's total is that of the
            // whole search.
            ++total_;
        }
        return hits.Hits().size();
    }
    size_t Total() const { return total_; }
    // The objects written, as the members of a JSON array.
    std::string Objects() { return JsonArrayMembers(json_.Take()); }

    // JSON Lines as the members of an array: each line's end becomes a comma, but the last.
    static std::string JsonArrayMembers(std::string lines) {
        // JSON escapes a line feed inside a string, so a raw one can only end an object:
        // "{A}\n{B}\n" becomes "{A},{B}," and loses its last comma below.
        for (char& c : lines) {
            c = c == '\n' ? ',' : c;
        }
        // With no hits there is no comma to drop, and pop_back on an empty string is undefined.
        if (!lines.empty()) {
            lines.pop_back();
        }
        return lines;
    }

private:
    JsonLines json_{JsonLines::Kept{}};
    size_t first_;
    size_t count_;
    size_t total_ = 0;
};

// `texts` (UTF-8) as a JSON array of strings.
std::string JsonStrings(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (const std::string& text : texts) {
        // A size above 1 means that a string already follows the bracket, so the first one gets no
        // comma.
        out += (out.size() > 1 ? "," : "") + JsonString(text);
    }
    return out + "]";
}

Reply SearchReply(BookService& service, const Params& params) {
    SearchRequest request = SearchRequestOf(params);
    size_t first = NumberParam(params, "first", 0, SIZE_MAX / 2);
    // Without the parameter the page is kMaxHitsAnswered long; a larger count is refused, not cut
    // down.
    JsonWindow window(first, NumberParam(params, "count", kMaxHitsAnswered, kMaxHitsAnswered));
    BookMessages messages;
    // The window fills while the search runs, so its objects and total are read after this
    // returns.
    service.Search(request, window, messages);
    return {200, kJsonType,
            "{\"hits\":[" + window.Objects() + "],\"total\":" + std::to_string(window.Total()) +
                ",\"first\":" + std::to_string(first) + ",\"messages\":" + JsonStrings(messages) + "}\n"};
}

Reply BooksReply(BookService& service, const Params&) {
    JsonLines json{JsonLines::Kept{}};
    service.WithSession([&json](Session& session) {
        if (Shelf* shelf = session.TheShelf()) {
            WriteJsonShelfBooks(json, *shelf);
        } else {
            WriteJsonBooks(json, session.TheDisc(), session.TheDisc().Entries().size());
        }
    });
    return {200, kJsonType, "{\"books\":[" + JsonWindow::JsonArrayMembers(json.Take()) + "]}\n"};
}

// A position parameter, "BLOCK:OFFSET"; none when it is not one.
std::optional<Position> PositionOf(const std::string& text) {
    uint32_t block = 0;
    uint16_t offset = 0;
    const char* end = text.data() + text.size();
    auto [colon, blockError] = std::from_chars(text.data(), end, block);
    // from_chars stops at the first character that is no digit. The test for the end must come
    // before *colon is read, since "12" leaves nothing there.
    if (blockError != std::errc() || colon == end || *colon != ':') {
        return std::nullopt;
    }
    // "12:340" gives block 12 and offset 340. "12:" has no digits, "12:340x" leaves a rest, and a
    // number too large for 16 bits is an error, so each of them gives none.
    auto [last, offsetError] = std::from_chars(colon + 1, end, offset);
    if (offsetError != std::errc() || last != end || offset >= kBlockSize) {
        return std::nullopt;
    }
    return Position{block, offset};
}

}  // namespace

Hit EntryHit(const PreparedBook& book, const Params& params) {
    std::optional<Position> text = PositionOf(Param(params, "text"));
    std::optional<Position> heading = PositionOf(Param(params, "heading"));
    // The division rounds down, so a partial block at the file's end cannot be addressed.
    uint64_t blocks = book.book.File().Size() / kBlockSize;
    auto inFile = [blocks](const std::optional<Position>& at) { return at && at->block >= 1 && at->block <= blocks; };
    // The heading may be missing, but one that is given must be valid. Refuse throws, so *text is
    // set below.
    if (!inFile(text) || (!Param(params, "heading").empty() && !inFile(heading))) {
        Refuse(kNotFound, N_("その位置には本文がありません．\n"));
    }
    // Without a heading the position is a mere filler, and the last member says so.
    return {*text, heading.value_or(Position{}), heading.has_value()};
}

namespace {

Reply EntryReply(BookService& service, const Params& params) {
    JsonLines json{JsonLines::Kept{}};
    // The object is written inside the callback, because the engine's lock is held only while it
    // runs. The set of one hit is there because WriteJsonHit takes the hit together with its set.
    service.WithBook(Param(params, "book"), [&](const PreparedBook& book) {
        HitSet hits;
        hits.Add(EntryHit(book, params));
        WriteJsonHit(json, book.book, hits, hits.Hits()[0], book.settings, book.gaiji);
    });
    return {200, kJsonType, json.Take()};
}

Reply GaijiReply(BookService& service, const Params& params) {
    const std::string& code = Param(params, "code");
    const std::string& width = Param(params, "width");
    unsigned value = 0;
    auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), value, 16);
    // Exactly four hexadecimal digits, without a "0x", pass. The value is then at most 0xFFFF, and
    // the cast to 16 bits below loses nothing.
    if (code.size() != 4 || error != std::errc() || end != code.data() + code.size() ||
        (width != "full" && width != "half")) {
        Refuse(kBadRequest, N_("外字の指定が正しくありません．\n"));
    }
    // Declared outside the callback, which returns nothing, to carry the glyph out of it.
    std::optional<GaijiGlyph> glyph;
    service.WithBook(Param(params, "book"), [&](const PreparedBook& book) {
        glyph = ReadGaijiGlyph(book.book.Fonts(book.trace, book.reporter), static_cast<uint16_t>(value), width == "full");
    });
    if (!glyph) {
        Refuse(kNotFound, N_("その外字はこの文献にありません．\n"));
    }
    return {200, "image/svg+xml", GlyphSvg(*glyph)};
}

// The distinct headwords that the forward match of a prefix finds, in their order.
class Headwords : public HitReceiver {
public:
    size_t Receive(Book& book, const HitSet& hits, const Settings& settings, const GaijiOutput& gaiji,
                   const std::vector<std::string>&) override {
        for (const Hit& hit : hits.Hits()) {
            // words_ lasts over the books of one search, so the limit holds for all of them
            // together, and once it is reached no further heading is decoded.
            if (words_.size() == kCompletions) {
                break;
            }
            SpanRecorder heading(conversion_);
            RenderTitle(book.File(), hits.Shown(hit), settings.qzgMode, Trace{}, gaiji, heading);
            std::string word = heading.Utf8();
            while (!word.empty() && word.back() == '\n') {
                word.pop_back();  // the line end of the heading, which a headword has not
            }
            // Headings are compared as trimmed UTF-8, so the same headword from two books is
            // listed once, at its first place. The list's small limit keeps the linear search
            // cheap.
            if (std::find(words_.begin(), words_.end(), word) == words_.end()) {
                words_.push_back(std::move(word));
            }
        }
        return hits.Hits().size();
    }
    const std::vector<std::string>& Words() const { return words_; }

private:
    Utf8Conversion conversion_;
    std::vector<std::string> words_;
};

Reply CompleteReply(BookService& service, const Params& params) {
    SearchRequest request;
    request.book = Param(params, "book").empty() ? "a" : Param(params, "book");
    request.headings = true;
    std::string prefix = Param(params, "prefix");
    // Such a prefix gets an empty list with status 200 rather than an error. An empty one would
    // otherwise search for a bare "*".
    if (prefix.empty() || prefix.find_first_of(" *\t") != std::string::npos) {
        return {200, kJsonType, "{\"completions\":[]}\n"};
    }
    // The same form that SearchRequestOf gives a "forward" keyword: "abc" is searched as "abc*".
    request.keywords.push_back(prefix + "*");
    Headwords headwords;
    // Search needs a place for warnings, but this answer leaves them out.
    BookMessages messages;
    service.Search(request, headwords, messages);
    return {200, kJsonType, "{\"completions\":" + JsonStrings(headwords.Words()) + "}\n"};
}

}  // namespace

SearchRequest SearchRequestOf(const Params& params) {
    SearchRequest request;
    request.book = Param(params, "book").empty() ? "a" : Param(params, "book");
    request.headings = Param(params, "headings") == "1";
    const std::string& q = Param(params, "q");
    // A full-text search takes q whole, blanks included, and returns before kind is looked at, so
    // even an unknown kind is not refused here.
    if (Param(params, "fulltext") == "1") {
        request.fullText = q;
        return request;
    }
    const std::string& kind = Param(params, "kind");
    if (kind != "" && kind != "word" && kind != "forward" && kind != "backward" && kind != "condition") {
        Refuse(kBadRequest, N_("検索の種類が正しくありません．\n"));
    }
    request.condition = kind == "condition";
    request.keywords = BlankSeparatedWords(q);
    for (std::string& word : request.keywords) {
        // An asterisk already typed is not doubled: "abc" and "abc*" both become "abc*", and for a
        // backward search "abc" becomes "*abc".
        if (kind == "forward" && !word.ends_with('*')) {
            word += '*';
        } else if (kind == "backward" && !word.starts_with('*')) {
            word.insert(0, 1, '*');
        }
    }
    return request;
}

size_t NumberParam(const Params& params, const char* name, size_t fallback, size_t most) {
    const std::string& text = Param(params, name);
    // A missing and an empty parameter count alike here. The fallback is returned without being
    // held against `most`.
    if (text.empty()) {
        return fallback;
    }
    size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one unsigned decimal number: "12x" leaves a rest, "-1" fails at its
    // sign, and a value too large for size_t sets the error.
    if (error != std::errc() || end != text.data() + text.size() || value > most) {
        Refuse(kBadRequest, N_("数の指定が正しくありません．\n"));
    }
    return value;
}

Reply ErrorReply(int status, const std::string& message) {
    return {status, kJsonType, "{\"error\":" + JsonString(message) + "}\n"};
}

Reply ApiReply(BookService& service, const std::string& path, const Params& params) {
    static constexpr Route kRoutes[] = {
        {"/api/search", SearchReply}, {"/api/books", BooksReply},       {"/api/entry", EntryReply},
        {"/api/gaiji", GaijiReply},   {"/api/complete", CompleteReply},
    };
    // The handlers refuse by throwing, from any depth, and the refusal becomes an answer here.
    // Exceptions of other types pass on to the caller.
    try {
        if (const Route* route = FindRoute(kRoutes, path)) {
            return route->answer(service, params);
        }
        return ErrorReply(kNotFound, MessageUtf8(Tr(N_("そのページはありません．\n"))));
    } catch (const ServiceRefusal& refusal) {
        return ErrorReply(refusal.status, refusal.message);
    }
}
