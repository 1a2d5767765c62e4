// entryhtml: an entry as HTML.
//
// The text is cut at every place where a span begins or ends, and each piece stands inside the
// elements of the spans that cover it, the outer ones first (begun earlier, or at the same place
// ending later). An element stays open from piece to piece while its span and the spans outside
// it go on; where spans cross, the inner ones are closed and opened again. Links do not nest in
// HTML, so a piece inside two references links to the outer one. A gaiji shown as an image hides
// its text, and its image stands where its text begins.
//
// Offsets count code points as SpanRecorder counts them: one begins at every byte that is not a
// continuation byte, so that a span keeps its place in a text with bytes that are not UTF-8.
#include "web/entryhtml.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "format/utf8.h"

namespace {

// Only the outermost spans of a piece are elements around it: the markup of a damaged text may
// open spans without end, and where they cross every piece would open them all again.
constexpr size_t kDeepestNesting = 16;

using Span = SpanRecorder::Span;

struct ElementTags {
    std::string_view kind;
    const char* open;
    const char* close;
};

// A reference's start tag ends with its link.
constexpr std::string_view kReference = "reference";
constexpr ElementTags kElementTags[] = {
    {"emphasis", "<em>", "</em>"},
    {"key", "<strong class=\"key\">", "</strong>"},
    {kReference, "<a class=\"reference\" href=\"", "</a>"},
    {"subscript", "<sub>", "</sub>"},
    {"superscript", "<sup>", "</sup>"},
    {"match", "<mark>", "</mark>"},
};

const ElementTags* TagsOf(std::string_view kind) {
    for (const ElementTags& tags : kElementTags) {
        if (tags.kind == kind) {
            return &tags;
        }
    }
    return nullptr;
}

bool IsContinuationByte(char byte) { return (static_cast<uint8_t>(byte) & 0xC0) == 0x80; }

// The byte where each code point of `utf8` begins, then the text's end. Continuation bytes
// before the first code point go with it, or make one of their own in a text of nothing else.
std::vector<size_t> CodePointPlaces(std::string_view utf8) {
    std::vector<size_t> places;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (i == 0 || !IsContinuationByte(utf8[i])) {
            places.push_back(i);
        }
    }
    if (places.size() > 1 && IsContinuationByte(utf8[0])) {
        places.erase(places.begin() + 1);
    }
    places.push_back(utf8.size());
    return places;
}

// An element of a span: its tags, and the code points it covers.
struct Element {
    std::string open;
    const char* close;
    bool reference;
    size_t start;
    size_t end;
};

// A gaiji shown as an image.
struct Image {
    std::string tag;
    size_t start;
    size_t end;
};

class EntryHtml {
public:
    EntryHtml(std::string_view utf8, const std::vector<Span>& spans, const EntryLinks& links);
    std::string Html();

private:
    std::string_view Text(size_t start, size_t end) const;
    void AddSpan(const Span& span, const EntryLinks& links);
    std::vector<size_t> Boundaries() const;
    std::vector<size_t> ElementsByEnd() const;
    std::vector<size_t> Wanted(const std::set<size_t>& covering) const;
    void Reopen(const std::vector<size_t>& wanted);

    std::string_view utf8_;
    std::vector<size_t> codePoints_;  // the byte where each begins, then the text's end
    std::vector<Element> elements_;   // outer first
    std::vector<Image> images_;       // in the order of their starts
    std::vector<size_t> open_;        // the elements open, outermost first
    std::string html_;
};

EntryHtml::EntryHtml(std::string_view utf8, const std::vector<Span>& spans, const EntryLinks& links)
    : utf8_(utf8), codePoints_(CodePointPlaces(utf8)) {
    for (const Span& span : spans) {
        AddSpan(span, links);
    }
    std::stable_sort(elements_.begin(), elements_.end(), [](const Element& a, const Element& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    std::stable_sort(images_.begin(), images_.end(),
                     [](const Image& a, const Image& b) { return a.start < b.start; });
}

// The bytes of the code points from `start` to `end`.
std::string_view EntryHtml::Text(size_t start, size_t end) const {
    return utf8_.substr(codePoints_[start], codePoints_[end] - codePoints_[start]);
}

void EntryHtml::AddSpan(const Span& span, const EntryLinks& links) {
    size_t last = codePoints_.size() - 1;
    size_t start = std::min(span.start, last);
    size_t end = std::min(span.end, last);
    if (start >= end) {
        return;
    }
    std::string_view kind = span.kind;
    if (kind == "gaiji") {
        if (!span.substituted) {
            images_.push_back({"<img class=\"gaiji " + std::string(span.fullWidth ? "full" : "half") + "\" src=\"" +
                                   HtmlEscape(links.GaijiImage(span.code, span.fullWidth)) + "\" alt=\"" +
                                   HtmlEscape(Text(start, end)) + "\">",
                               start, end});
        }
        return;
    }
    if (const ElementTags* tags = TagsOf(kind)) {
        bool reference = kind == kReference;
        std::string open = tags->open;
        const char* close = tags->close;
        if (reference) {
            std::string link = links.Reference(Text(start, end));
            // Without a link (a heading that is itself a link), a reference is marked only.
            open = link.empty() ? "<span class=\"reference\">" : open + HtmlEscape(link) + "\">";
            close = link.empty() ? "</span>" : close;
            reference = !link.empty();
        }
        elements_.push_back({std::move(open), close, reference, start, end});
    }
}

// Where the pieces begin and end: the text's ends and those of the spans, in order.
std::vector<size_t> EntryHtml::Boundaries() const {
    std::vector<size_t> boundaries = {0, codePoints_.size() - 1};
    for (const Element& element : elements_) {
        boundaries.push_back(element.start);
        boundaries.push_back(element.end);
    }
    for (const Image& image : images_) {
        boundaries.push_back(image.start);
        boundaries.push_back(image.end);
    }
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
    return boundaries;
}

// The elements a piece stands inside, of the elements `covering` it: the outermost of them, and of
// their references the outer one only.
std::vector<size_t> EntryHtml::Wanted(const std::set<size_t>& covering) const {
    std::vector<size_t> wanted;
    bool linked = false;
    size_t considered = 0;
    for (auto it = covering.begin(); it != covering.end() && considered < kDeepestNesting; ++it, ++considered) {
        if (elements_[*it].reference) {
            if (linked) {
                continue;
            }
            linked = true;
        }
        wanted.push_back(*it);
    }
    return wanted;
}

// Closes the open elements that are not `wanted` at their place, and those inside them, then
// opens the rest of `wanted`.
void EntryHtml::Reopen(const std::vector<size_t>& wanted) {
    size_t kept = 0;
    while (kept < open_.size() && kept < wanted.size() && open_[kept] == wanted[kept]) {
        ++kept;
    }
    for (; open_.size() > kept; open_.pop_back()) {
        html_ += elements_[open_.back()].close;
    }
    for (size_t i = kept; i < wanted.size(); ++i) {
        html_ += elements_[wanted[i]].open;
        open_.push_back(wanted[i]);
    }
}

// The elements in the order of their ends.
std::vector<size_t> EntryHtml::ElementsByEnd() const {
    std::vector<size_t> byEnd(elements_.size());
    for (size_t i = 0; i < byEnd.size(); ++i) {
        byEnd[i] = i;
    }
    std::sort(byEnd.begin(), byEnd.end(), [&](size_t a, size_t b) { return elements_[a].end < elements_[b].end; });
    return byEnd;
}

// Walks the pieces in order, keeping the elements that cover each (by their places among the
// elements, so outer first) and the images begun.
std::string EntryHtml::Html() {
    std::vector<size_t> boundaries = Boundaries();
    std::vector<size_t> byEnd = ElementsByEnd();
    std::set<size_t> covering;
    size_t nextStart = 0;
    size_t nextEnd = 0;
    size_t nextImage = 0;
    size_t hiddenUntil = 0;  // the end of the images begun so far
    for (size_t b = 0; b + 1 < boundaries.size(); ++b) {
        size_t at = boundaries[b];
        for (; nextEnd < byEnd.size() && elements_[byEnd[nextEnd]].end <= at; ++nextEnd) {
            covering.erase(byEnd[nextEnd]);
        }
        for (; nextStart < elements_.size() && elements_[nextStart].start <= at; ++nextStart) {
            covering.insert(nextStart);
        }
        size_t firstImage = nextImage;
        for (; nextImage < images_.size() && images_[nextImage].start <= at; ++nextImage) {
            hiddenUntil = std::max(hiddenUntil, images_[nextImage].end);
        }
        bool hidden = hiddenUntil > at;
        if (hidden && firstImage == nextImage) {
            continue;
        }
        Reopen(Wanted(covering));
        for (size_t i = firstImage; i < nextImage; ++i) {
            html_ += images_[i].tag;
        }
        if (!hidden) {
            html_ += HtmlEscape(Text(at, boundaries[b + 1]));
        }
    }
    Reopen({});
    return std::move(html_);
}

}  // namespace

std::string HtmlEscape(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    ForEachUtf8Character(utf8, [&out](char32_t c, std::string_view bytes) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += bytes;
        }
    });
    return out;
}

std::string SpansHtml(std::string_view utf8, const std::vector<SpanRecorder::Span>& spans, const EntryLinks& links) {
    return EntryHtml(utf8, spans, links).Html();
}
