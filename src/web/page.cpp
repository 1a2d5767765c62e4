// page: the labels are UTF-8 literals (u8""), since every narrow literal of the sources is compiled
// into Shift-JIS; the page's style and script are the files of web/assets, built in.
#include "web/page.h"

#include <cstdio>

#include "disc/discbook.h"
#include "text/dump.h"
#include "text/honmon.h"
#include "text/jsonout.h"
#include "text/title.h"
#include "web/api.h"
#include "web/entryhtml.h"
#include "web/webassets.h"

namespace {

// Since C++20 a u8 literal is an array of char8_t and no longer converts to std::string. The cast
// only changes the pointer's type, so the UTF-8 bytes are copied as they stand.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Block 12, offset 340 gives "12:340". The result goes into a query string without UrlEncode,
// which digits and a colon allow.
std::string PositionText(Position at) { return std::to_string(at.block) + ":" + std::to_string(at.offset); }

// The links of an entry of the book numbered `book`: its gaiji's images, and a reference's text
// looked up in the same book.
class BookLinks : public EntryLinks {
public:
    // With `references` false, Reference returns an empty link and SpansHtml marks the reference
    // with a span instead of an anchor. Headings in a hit list need this, since they already stand
    // inside the hit's own anchor and links do not nest.
    BookLinks(std::string book, bool references) : book_(std::move(book)), references_(references) {}
    std::string GaijiImage(uint16_t code, bool fullWidth) const override {
        // A 16-bit code takes at most four hexadecimal digits and the terminating null, so eight
        // bytes suffice. Shorter codes are padded: 0x21 becomes "0021".
        char hex[8];
        snprintf(hex, sizeof hex, "%04X", code);
        // The ampersands stay raw here because the span code escapes the whole URL when it writes
        // the src attribute; escaping here too would double it.
        return "/api/gaiji?book=" + UrlEncode(book_) + "&code=" + hex + "&width=" + (fullWidth ? "full" : "half");
    }
    std::string Reference(std::string_view utf8) const override {
        return references_ ? "/?q=" + UrlEncode(std::string(utf8)) + "&book=" + UrlEncode(book_) : "";
    }

private:
    std::string book_;
    bool references_;
};

// The search form, filled in as the request had it, with the books to choose from.
std::string SearchForm(BookService& service, const Params& params) {
    const std::string& kind = Param(params, "kind");
    std::string form = "<form id=\"search\" action=\"/\" method=\"get\" role=\"search\">"
                       "<input id=\"q\" name=\"q\" type=\"search\" autocomplete=\"off\" list=\"completions\" "
                       "autofocus aria-label=\"" + U8(u8"キーワード") + "\" value=\"" + HtmlEscape(Param(params, "q")) +
                       "\"><datalist id=\"completions\"></datalist><select id=\"kind\" name=\"kind\">";
    // The first part is the value sent in the request, the second the label shown. If `kind` is
    // absent or matches none of these, no option is marked selected and the browser shows the
    // first, "word".
    const std::pair<const char*, std::string> kinds[] = {{"word", U8(u8"語")},
                                                          {"forward", U8(u8"前方一致")},
                                                          {"backward", U8(u8"後方一致")},
                                                          {"condition", U8(u8"条件")}};
    for (const auto& [value, label] : kinds) {
        form += "<option value=\"" + std::string(value) + "\"" + (kind == value ? " selected" : "") + ">" + label +
                "</option>";
    }
    form += "</select><label><input id=\"fulltext\" type=\"checkbox\" name=\"fulltext\" value=\"1\"" +
            std::string(Param(params, "fulltext") == "1" ? " checked" : "") + ">" + U8(u8"全文") +
            "</label><select id=\"book\" name=\"book\"><option value=\"a\">" + U8(u8"すべての文献") + "</option>";
    // The work runs alone on the one session, so this form must not be built from inside the work
    // of WithBook or a receiver of Search. The page functions build it after those calls have
    // returned.
    service.WithSession([&](Session& session) {
        auto option = [&](int number, const std::string& title) {
            std::string value = std::to_string(number);
            // The comparison is of text, not of numbers: "3" selects book 3, "03" selects nothing
            // and leaves the browser on the first option, "a".
            form += "<option value=\"" + value + "\"" + (Param(params, "book") == value ? " selected" : "") + ">" +
                    HtmlEscape(MessageUtf8(title)) + "</option>";
        };
        if (Shelf* shelf = session.TheShelf()) {
            for (size_t i = 0; i < shelf->Books().size(); ++i) {
                // A shelf's books are numbered by place from 1, a disc's by their catalog entry.
                // These values come back as the `book` parameter, so they have to agree with the
                // numbers NumberOf gives to hits.
                option(static_cast<int>(i + 1), shelf->EntryOf(shelf->Books()[i]).title);
            }
        } else {
            for (const CatalogEntry& entry : session.TheDisc().Entries()) {
                option(entry.number, entry.title);
            }
        }
    });
    return form + "</select><button type=\"submit\">" + U8(u8"検索") + "</button></form>";
}

// Only `title` is escaped here. `form` and `main` go in as finished HTML, so whoever builds them
// must already have escaped any text from a request or a book.
std::string Document(const std::string& title, const std::string& form, const std::string& main) {
    return "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
           HtmlEscape(title) +
           "</title><link rel=\"stylesheet\" href=\"/page.css\"><script src=\"/page.js\" defer></script></head>"
           "<body><header>" +
           form + "</header><main>" + main + "</main></body></html>\n";
}

// The headings of the hits from `first` on, at most kHeadingsShown, as links to their entries.
class HeadingList : public HitReceiver {
public:
    HeadingList(BookService& service, size_t first, std::string query)
        : service_(service), first_(first), query_(std::move(query)) {}
    // `total_` runs on from one book to the next, so the page's window is cut from the hits of all
    // books together. With `first_` 5 and a first book of 4 hits, that book shows nothing, and the
    // second book's list starts at its second hit.
    size_t Receive(Book& book, const HitSet& hits, const Settings& settings, const GaijiOutput& gaiji,
                   const std::vector<std::string>&) override {
        std::string number = service_.NumberOf(book);
        BookLinks links(number, false);
        for (const Hit& hit : hits.Hits()) {
            // The first test must precede the subtraction, which would wrap around for unsigned
            // values while `total_` is below `first_`.
            if (total_ >= first_ && total_ - first_ < kHeadingsShown) {
                SpanRecorder heading(conversion_);
                RenderTitle(book.File(), hits.Shown(hit), settings.qzgMode, Trace{}, gaiji, heading);
                // Each value is URL-encoded as it is added, and the whole address is then
                // HTML-escaped once for the attribute, which turns its joining ampersands into
                // entities.
                std::string href = "/entry?book=" + UrlEncode(number) + "&text=" + PositionText(hit.text) +
                                   (hit.hasHeading ? "&heading=" + PositionText(hit.heading) : "") + "&" + query_;
                items_ += "<li><a class=\"hit\" href=\"" + HtmlEscape(href) + "\">" +
                          SpansHtml(heading.Utf8(), heading.Spans(), links) + "</a> <span class=\"source\">" +
                          HtmlEscape(MessageUtf8(book.Title())) + "</span></li>";
            }
            // Hits outside the window are counted too, since the result count and the link to the
            // next page depend on the full total.
            ++total_;
        }
        return hits.Hits().size();
    }
    size_t Total() const { return total_; }
    const std::string& Items() const { return items_; }

private:
    BookService& service_;
    Utf8Conversion conversion_;
    size_t first_;
    std::string query_;  // the search's own parameters, which an entry's page keeps
    size_t total_ = 0;
    std::string items_;
};

// The parameters of the search that `params` holds, as a query string, its book taken from the
// parameter `bookFrom` and named `bookAs`: an entry's page has the entry's book as `book`, and
// keeps the search's as `from`.
std::string SearchQuery(const Params& params, const char* bookFrom, const char* bookAs) {
    std::string query;
    auto add = [&query](const std::string& name, const std::string& value) {
        // Empty parameters are left out. With q "a b", kind "word" and book "3", renaming `book`
        // to `from` gives "q=a%20b&kind=word&from=3". The result is URL-encoded but not yet
        // HTML-escaped.
        if (!value.empty()) {
            query += (query.empty() ? "" : "&") + name + "=" + UrlEncode(value);
        }
    };
    for (const char* name : {"q", "kind", "fulltext"}) {
        add(name, Param(params, name));
    }
    add(bookAs, Param(params, bookFrom));
    return query;
}

std::string Paging(const std::string& query, size_t first, size_t total) {
    std::string links;
    if (first > 0) {
        // Clamped at 0, because a `first` smaller than a page, which a typed address can hold,
        // would wrap around in the unsigned subtraction.
        size_t before = first > kHeadingsShown ? first - kHeadingsShown : 0;
        links += "<a rel=\"prev\" href=\"/?" + HtmlEscape(query + "&first=" + std::to_string(before)) + "\">" +
                 U8(u8"前へ") + "</a> ";
    }
    if (first + kHeadingsShown < total) {
        links += "<a rel=\"next\" href=\"/?" + HtmlEscape(query + "&first=" + std::to_string(first + kHeadingsShown)) +
                 "\">" + U8(u8"次へ") + "</a>";
    }
    return links.empty() ? "" : "<nav class=\"paging\">" + links + "</nav>";
}

std::string Messages(const BookMessages& messages) {
    std::string out;
    for (const std::string& message : messages) {
        out += "<p class=\"message\">" + HtmlEscape(message) + "</p>";
    }
    return out;
}

std::string Results(BookService& service, const Params& params) {
    SearchRequest request = SearchRequestOf(params);
    request.headings = true;
    // The bound of half the size_t range leaves room for the sums made later, `first + 1` and
    // `first + kHeadingsShown`, which therefore cannot overflow.
    size_t first = NumberParam(params, "first", 0, SIZE_MAX / 2);
    std::string query = SearchQuery(params, "book", "book");
    // Two forms of the same search are needed: paging links return to "/" and keep its book as
    // `book`, while hit links lead to "/entry", where `book` is the hit's own book and the
    // search's moves to `from`.
    HeadingList list(service, first, SearchQuery(params, "book", "from"));
    BookMessages messages;
    service.Search(request, list, messages);
    char count[64];
    snprintf(count, sizeof count, "%zu", list.Total());
    // The list's start attribute makes numbering continue across pages: `first` counts from 0, so
    // the hit at index 0 is shown as number 1.
    return "<section id=\"results\">" + Messages(messages) + "<p class=\"count\">" + std::string(count) +
           U8(u8"件") + "</p><ol id=\"hits\" start=\"" + std::to_string(first + 1) + "\">" + list.Items() + "</ol>" +
           Paging(query, first, list.Total()) + "</section>";
}

Reply HomeReply(BookService& service, const Params& params) {
    // Without keywords no search is run and the page is the form alone. A refusal thrown by
    // Results leaves this function before any document is built, and PageReply answers with an
    // error page.
    std::string main = Param(params, "q").empty() ? "" : Results(service, params);
    return {200, kHtmlType, Document("qz", SearchForm(service, params), main)};
}

std::string SourceLine(const std::string& book, const std::string& title) {
    return "<p class=\"source\">" + HtmlEscape(title) + " <a href=\"/about?book=" + HtmlEscape(UrlEncode(book)) +
           "\">" + U8(u8"著作権表示") + "</a></p>";
}

// The parameters of the search that an entry's page keeps, its books `book` again.
Params SearchParams(const Params& params) {
    Params search = params;
    // An entry opened without `from` gets an empty book here, which matches no option, so the form
    // falls back to its first choice, all books.
    search["book"] = Param(params, "from");
    return search;
}

Reply EntryPageReply(BookService& service, const Params& params) {
    std::string article;
    std::string title;
    const std::string& number = Param(params, "book");
    // The prepared book is used only inside this work. What the page needs afterwards, the
    // finished HTML and the title in UTF-8, is carried out in the strings declared above.
    service.WithBook(number, [&](const PreparedBook& book) {
        Hit hit = EntryHit(book, params);
        Utf8Conversion conversion;
        BookLinks links(number, true);
        const Settings& s = book.settings;
        if (hit.hasHeading) {
            // Heading and body each have their own recorder, because span offsets count from the
            // start of the text they are rendered with.
            SpanRecorder headingText(conversion);
            RenderTitle(book.book.File(), hit.heading, s.qzgMode, book.trace, book.gaiji, headingText);
            article += "<h1 class=\"heading\">" + SpansHtml(headingText.Utf8(), headingText.Spans(), links) + "</h1>";
        }
        SpanRecorder body(conversion);
        RenderBody(book.book.File(), hit.text, BodyReading{s.qzgMode, s.endMarkCount, book.trace}, book.gaiji, body);
        article += "<div class=\"text\">" + SpansHtml(body.Utf8(), body.Spans(), links) + "</div>";
        title = MessageUtf8(book.book.Title());
    });
    // The link exists only if the entry's address carries a search. It restores the search's book:
    // `from=a` with `book=3` leads back to `book=a`. `first` is not kept, so it leads to the first
    // page of results.
    std::string back = Param(params, "q").empty()
                           ? ""
                           : "<p><a rel=\"up\" href=\"/?" + HtmlEscape(SearchQuery(params, "from", "book")) + "\">" + U8(u8"検索結果へ") +
                                 "</a></p>";
    return {200, kHtmlType,
            Document(title, SearchForm(service, SearchParams(params)),
                     back + "<article id=\"entry\">" + article + SourceLine(number, title) + "</article>")};
}

Reply AboutReply(BookService& service, const Params& params) {
    const std::string& number = Param(params, "book");
    std::string title;
    std::string copyright;
    service.WithBook(number, [&](const PreparedBook& book) {
        Utf8Conversion conversion;
        SpanRecorder text(conversion);
        // The stop is caught inside the work so that the title is still read and the page still
        // made; left to escape, it would become a refusal of the whole request. Text recorded
        // before the stop is dropped in favour of the message.
        try {
            ShowCopyright({book.book.File(), book.settings.qzgMode, book.trace, book.gaiji, text}, book.table);
            copyright = SpansHtml(text.Utf8(), text.Spans(), BookLinks(number, false));
        } catch (const Stop& stop) {
            copyright = "<p class=\"message\">" + HtmlEscape(MessageUtf8(stop.message)) + "</p>";  // a book without one
        }
        title = MessageUtf8(book.book.Title());
    });
    return {200, kHtmlType,
            Document(title, SearchForm(service, Params{}),
                     "<article id=\"about\"><h1>" + HtmlEscape(title) + "</h1><div class=\"text\">" + copyright +
                         "</div></article>")};
}

// The parameters are unnamed because the answer is fixed; they are there to fit the signature the
// route table calls.
Reply StyleReply(BookService&, const Params&) { return {200, "text/css; charset=utf-8", kPageCss}; }

Reply ScriptReply(BookService&, const Params&) { return {200, "text/javascript; charset=utf-8", kPageScript}; }

Reply ErrorPage(BookService& service, int status, const std::string& message) {
    Reply reply{status, kHtmlType, Document("qz", SearchForm(service, Params{}),
                                            "<p class=\"message\">" + HtmlEscape(message) + "</p>")};
    return reply;
}

}  // namespace

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes: E3 81 82
// gives "%E3%81%82". A space becomes "%20", not "+".
std::string UrlEncode(const std::string& text) {
    std::string out;
    // The bytes must be unsigned: a negative char would be widened with its sign, print as eight
    // digits and be cut short by the four-byte buffer.
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            char escape[4];
            snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

Reply PageReply(BookService& service, const std::string& path, const Params& params) {
    static constexpr Route kRoutes[] = {
        {"/", HomeReply},         {"/entry", EntryPageReply}, {"/about", AboutReply},
        {"/page.css", StyleReply}, {"/page.js", ScriptReply},
    };
    try {
        if (const Route* route = FindRoute(kRoutes, path)) {
            return route->answer(service, params);
        }
        // Messages of the catalogs are Shift-JIS with a line end, unlike the UTF-8 labels of this
        // page, so they pass through MessageUtf8 first.
        return ErrorPage(service, kNotFound, MessageUtf8(Tr(N_("そのページはありません．\n"))));
    } catch (const ServiceRefusal& refusal) {
        // A refusal's message is already UTF-8 and is not converted again. The reply keeps the
        // refusal's HTTP status while its body is an ordinary page with an empty search form.
        return ErrorPage(service, refusal.status, refusal.message);
    }
}
