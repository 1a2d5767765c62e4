// title: an entry's heading, from its position to its first line end.
//
// Headings are in the body text's stream of two-byte units, read here with a smaller rule set:
//   b1 and b2 both 0x20-0x7F  a JIS X 0208 character, in Shift-JIS; inside a half-width run
//                             (0x1F04 to 0x1F05) its half-width form, in LaTeX output too;
//   b1 0xA0-0xAF              a gaiji code, written through the gaiji output;
//   0x1F nn                   an escape: 04 and 05 open and close a half-width run, the tab 09
//                             and the line end 0A are written as the bytes 0x09 and 0x0A, every
//                             other escape is only traced; parameter bytes are not skipped, so
//                             they are read as the next unit;
//   anything else             only traced.
// The heading ends with its first line end, which is written, or where the book file ends or
// cannot be read; no markup and no newline of its own are added, so the sink is a plain one. QZG mode has no rule here: the
// conversions leave the codes as they are.
#include "text/title.h"

#include <string_view>

#include "engine/print.h"
#include "format/bookformat.h"
#include "gaiji/gaiji.h"
#include "text/honmon.h"
#include "text/textsink.h"

namespace {

template <class Sink>
void EscapeUnit(uint8_t code, bool& halfWidth, const Trace& trace, Sink& sink) {
    switch (code) {
    case kHalfWidthStart: halfWidth = true; break;
    case kHalfWidthEnd: halfWidth = false; break;
    case kTab:
    case kLineEnd: {
        char character = static_cast<char>(code);
        sink.Text(std::string_view(&character, 1));
        break;
    }
    default: TracePrintf(trace, "[Ctrl:%02X]", code); break;
    }
}

template <class Sink>
void RenderTitleInto(DiscFile& file, Position at, bool qzgMode, const Trace& trace, const GaijiOutput& gaiji,
                     Sink& sink) {
    TracePrintf(trace, "ブロック%08lX オフセット%04X 本文\n", static_cast<unsigned long>(at.block), at.offset);
    TextCursor cursor = TextAt(file, at);
    CharacterRun<Sink> run(sink);
    bool halfWidth = false;
    uint8_t lastEscape = 0;
    uint8_t b1, b2;
    while (lastEscape != kLineEnd && ReadTextPair(cursor, b1, b2)) {
        if (IsJisUnitByte(b1) && IsJisUnitByte(b2)) {
            if (halfWidth) {
                WriteJisCharacter(b1, b2, halfWidth, qzgMode, run, sink);
            } else {
                UnreadTextPair(cursor);
                KeepFollowingCharacters(cursor, qzgMode, run);
            }
            continue;
        }
        run.Flush();
        if (IsGaijiFirstByte(b1)) {
            gaiji.Write(b1, b2, !halfWidth, sink);
        } else if (b1 == kEscapeByte) {
            lastEscape = b2;
            EscapeUnit(b2, halfWidth, trace, sink);
        } else {
            TracePrintf(trace, "[%02X][%02X]", b1, b2);
        }
    }
    run.Flush();
}

}  // namespace

void RenderTitle(DiscFile& file, Position at, bool qzgMode, const Trace& trace, const GaijiOutput& gaiji,
                 TextSink& sink) {
    RenderTitleInto(file, at, qzgMode, trace, gaiji, sink);
}

void RenderTitle(DiscFile& file, Position at, bool qzgMode, const Trace& trace, const GaijiOutput& gaiji,
                 PlainSink& sink) {
    RenderTitleInto(file, at, qzgMode, trace, gaiji, sink);
}
