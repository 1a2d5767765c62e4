// api: the JSON answers under /api/: the books, a search (the objects that --json writes for its
// hits, a page of them at a time), one entry by its position, a gaiji's glyph as an image, and the
// headwords that begin with a prefix. A request the engine refuses is answered with its status
// and {"error": MESSAGE}.
#pragma once

#include <string>

#include "search/hitlist.h"
#include "web/bookservice.h"
#include "web/reply.h"

// At most so many hits are answered at a time, and so many headwords by `complete`.
inline constexpr size_t kMaxHitsAnswered = 100;
inline constexpr size_t kCompletions = 10;

// The search that the parameters ask for: q (the keywords, or the text of a full-text search),
// book, kind ("word" as typed, "forward", "backward", "condition"), fulltext=1, headings=1.
// Throws a ServiceRefusal for parameters out of their range.
SearchRequest SearchRequestOf(const Params& params);

// The number parameter `name`, at most `most`; `fallback` when it is not given. Throws a
// ServiceRefusal when it is no such number.
size_t NumberParam(const Params& params, const char* name, size_t fallback, size_t most);

// The hit of the entry at the `text` parameter ("BLOCK:OFFSET") of `book`'s file, with the
// heading at `heading` when that is given. Throws a ServiceRefusal (404) for a position that is
// none or lies outside the file.
Hit EntryHit(const PreparedBook& book, const Params& params);

// The answer of `path` (under /api/) to the request with `params`; a 404 for a path that is none.
Reply ApiReply(BookService& service, const std::string& path, const Params& params);

// {"error": message} with its status.
Reply ErrorReply(int status, const std::string& message);
