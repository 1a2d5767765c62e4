// page: the web page itself, as HTML that works without its script: the search form, the
// headings that a search found (a page of them at a time), an entry with its markup, gaiji images
// and references that look their text up, and a book's title and copyright text. Everything
// taken from a book is escaped where it is written.
#pragma once

#include <string>

#include "web/bookservice.h"
#include "web/reply.h"

// So many headings are shown at a time.
inline constexpr size_t kHeadingsShown = 50;

// The answer of `path` ("/", "/entry", "/about", the page's style and script) to the request with
// `params`; a 404 page for a path that is none.
Reply PageReply(BookService& service, const std::string& path, const Params& params);

// `text` as a URL's query component: every byte but the unreserved ones percent-encoded.
std::string UrlEncode(const std::string& text);
