// title: decodes an entry's heading, up to and including its first line end, into a sink.
#pragma once

#include "engine/print.h"
#include "search/hitlist.h"

class DiscFile;
class GaijiOutput;
class PlainSink;
class TextSink;

// Decodes the heading stream of `file` from `at` into `sink`, its gaiji as `gaiji` says, up to
// its first line-end escape, or up to the end of the book file. In QZG mode the conversions leave
// the codes as they are.
void RenderTitle(DiscFile& file, Position at, bool qzgMode, const Trace& trace, const GaijiOutput& gaiji,
                 TextSink& sink);
// The same into plain text, the sink's calls made directly.
void RenderTitle(DiscFile& file, Position at, bool qzgMode, const Trace& trace, const GaijiOutput& gaiji,
                 PlainSink& sink);
