// entryhtml: an entry's text and the spans of its markup, gaiji and matches (SpanRecorder) as
// HTML for the local web page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/jsonout.h"

// Where an entry's links lead: the image of a gaiji, the lookup of a reference's text.
class EntryLinks {
public:
    virtual ~EntryLinks() = default;
    virtual std::string GaijiImage(uint16_t code, bool fullWidth) const = 0;  // a URL, not yet escaped
    // A URL, not yet escaped; empty where a reference is to be marked without a link.
    virtual std::string Reference(std::string_view utf8) const = 0;
};

// `utf8` with &, <, >, " and ' escaped for HTML text and attribute values; bytes that are not
// UTF-8 become U+FFFD.
std::string HtmlEscape(std::string_view utf8);

// The text `utf8` with its `spans` (code-point offsets) as HTML: emphasis <em>, key
// <strong class="key">, reference <a class="reference" href="..."> (the lookup of the span's
// whole text), subscript <sub>, superscript <sup>, match <mark>; a gaiji that is not substituted
// an <img class="gaiji full|half" src="..." alt="TEXT"> in place of its text (TEXT: what the span
// covers); a substituted one its text. Line ends stay "\n". However the spans overlap, or lie
// past the text, the HTML is well formed: a span whose text other spans cross becomes several
// elements; the part of a span past the text, and a span that covers nothing, add nothing. A piece
// of text inside more spans than a book nests its markup in stands inside the outermost of them.
std::string SpansHtml(std::string_view utf8, const std::vector<SpanRecorder::Span>& spans, const EntryLinks& links);
