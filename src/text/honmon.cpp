// honmon: the body text of an entry, from its text position to its end.
//
// JIS characters go to the sink in Shift-JIS, gaiji codes through the gaiji output, escapes as
// their table says: the tab, the line end and the markup escapes to the sink, the others to the
// trace and the end rules.
// In QZG mode a byte 0x20-0x7E is a character of its own: it is written, and the byte after it
// starts the next unit. Escapes and gaiji codes stay two-byte units there.
//
// The tab's two bytes are four binary-coded decimal digits holding the new indent plus one.
// The text ends when the number of entry ends met reaches the end mark count (-e); an end is an
// entry-end escape 0x1F03, a tab back to the margin in a text without entry-start and key marks,
// or a key start after a line end and some text with no indent since that line end. It also ends
// where the book file ends or cannot be read: a unit is rendered only when all of its bytes were
// read.
#include "text/honmon.h"

#include <array>
#include <cstring>
#include <string_view>

#include "engine/print.h"
#include "format/bookformat.h"
#include "format/xlatstr.h"
#include "gaiji/gaiji.h"
#include "text/textsink.h"

namespace {

// What one call of RenderBody has met so far in the text, and where it writes.
template <class Sink>
struct BodyState {
    const BodyReading& reading;
    const GaijiOutput& gaiji;
    Sink& sink;
    CharacterRun<Sink>& run;     // the characters, where they wait to be handed to the sink
    bool halfWidth = false;      // inside a half-width run
    int16_t indent = 0;          // current tab indent, in full-width columns
    int16_t endsMet = 0;         // entry ends counted by the three end rules
    bool textSeen = false;       // a JIS character has been written
    bool lineEndSeen = false;    // a line end has been read
    bool entryStartSeen = false; // an entry-start escape has been read
    bool keySeen = false;        // a key start has been read
};

// The escapes that mark the text up, each with the word it traces.
struct MarkupEscape {
    uint8_t code;
    const char* traceWord;
};

constexpr MarkupEscape kMarkupEscapes[] = {
    {kSubscriptStart, "【添下開始】"}, {kSubscriptEnd, "【添下終了】"},   {kSuperscriptStart, "【添上開始】"},
    {kSuperscriptEnd, "【添上終了】"}, {kNoBreakStart, "【割禁開始】"},   {kNoBreakEnd, "【割禁終了】"},
    {kEmphasisStart, "【強調文字開始】"}, {kEmphasisEnd, "【強調文字終了】"}, {kKeyEnd, "【キー終了】"},
    {kReferenceStart, "【参照開始】"}, {kReferenceEnd, "【参照終了】"},
};

// The trace word of each markup escape by its code, null for a code that is none.
constexpr std::array<const char*, 256> MakeMarkupTraceWords() {
    std::array<const char*, 256> words{};
    for (const MarkupEscape& e : kMarkupEscapes) {
        words[e.code] = e.traceWord;
    }
    return words;
}

constexpr auto kMarkupTraceWords = MakeMarkupTraceWords();

bool IsQzgCharacter(int byte) { return byte >= 0x20 && byte <= 0x7E; }

// The tab's four BCD digits, less one.
int16_t TabIndent(uint8_t p1, uint8_t p2) {
    return static_cast<int16_t>((p1 >> 4) * 1000 + (p1 & 0x0F) * 100 + (p2 >> 4) * 10 + (p2 & 0x0F) - 1);
}

template <class Sink>
void Tab(int16_t indent, BodyState<Sink>& state) {
    state.indent = indent;
    TracePrintf(state.reading.trace, "【タブ:%d】", indent);
    if (indent == 0 && state.reading.endMarkCount == 1 && !state.keySeen && !state.entryStartSeen &&
        state.lineEndSeen && state.textSeen) {
        ++state.endsMet;
    }
    state.sink.Tab(indent);
}

template <class Sink>
void KeyStart(BodyState<Sink>& state) {
    TracePrintf(state.reading.trace, "【キー開始】");
    state.keySeen = true;
    bool endedHere = false;
    if (state.textSeen && state.lineEndSeen && state.indent == 0) {
        ++state.endsMet;
        endedHere = state.endsMet >= state.reading.endMarkCount;
    }
    if (!endedHere) {
        state.sink.Markup(kKeyStart);
    }
}

template <class Sink>
void LineEnd(BodyState<Sink>& state) {
    state.indent = 0;
    state.lineEndSeen = true;
    state.sink.LineEnd();
}

template <class Sink>
void MarkupOrUnknown(uint8_t code, BodyState<Sink>& state) {
    if (const char* traceWord = kMarkupTraceWords[code]; traceWord != nullptr) {
        TracePrintf(state.reading.trace, "%s", traceWord);
        state.sink.Markup(code);
        return;
    }
    TracePrintf(state.reading.trace, "【未知%02X】", code);
}

// Acts on the escape 0x1F `code`, reading its parameter bytes first. False when they are not
// there: the escape is then not acted on and the text ends.
template <class Sink>
bool EscapeUnit(uint8_t code, TextCursor& cursor, BodyState<Sink>& state) {
    const Trace& trace = state.reading.trace;
    uint8_t p1, p2;
    switch (code) {
    case kEntryStart:
        TracePrintf(trace, "【項目開始】");
        state.entryStartSeen = true;
        return true;
    case kEntryEnd:
        TracePrintf(trace, "【項目終了】");
        ++state.endsMet;
        return true;
    case kHalfWidthStart:
        TracePrintf(trace, "【半角開始】");
        state.halfWidth = true;
        return true;
    case kHalfWidthEnd:
        TracePrintf(trace, "【半角終了】");
        state.halfWidth = false;
        return true;
    case kTab:
        if (!ReadTextPair(cursor, p1, p2)) {
            return false;
        }
        Tab(TabIndent(p1, p2), state);
        return true;
    case kLineEnd:
        LineEnd(state);
        return true;
    case kKeyStart:
        if (!ReadTextPair(cursor, p1, p2)) {
            return false;
        }
        KeyStart(state);
        return true;
    default:
        MarkupOrUnknown(code, state);
        return true;
    }
}

// Reads and renders one unit; false when the text ends without it.
template <class Sink>
bool RenderUnit(TextCursor& cursor, BodyState<Sink>& state) {
    // A QZG character is one byte: the byte after it begins the next unit.
    uint8_t first;
    bool qzgMode = state.reading.qzgMode;
    if (qzgMode && PeekTextByte(cursor, first) && IsQzgCharacter(first)) {
        state.run.Flush();
        char character = static_cast<char>(first);
        state.sink.Text(std::string_view(&character, 1));
        SkipTextByte(cursor);
        return true;
    }
    uint8_t b1, b2;
    if (!ReadTextPair(cursor, b1, b2)) {
        return false;
    }
    if (!qzgMode && IsJisUnitByte(b1) && IsJisUnitByte(b2)) {
        state.textSeen = true;
        WriteJisCharacter(b1, b2, state.halfWidth, qzgMode, state.run, state.sink);
        // The characters after it are units the loop would read next, unless the text ends here
        // already (an end mark count below one reads one unit).
        if (!state.halfWidth && state.endsMet < state.reading.endMarkCount) {
            KeepFollowingCharacters(cursor, qzgMode, state.run);
        }
        return true;
    }
    state.run.Flush();
    if (b1 == kEscapeByte) {
        return EscapeUnit(b2, cursor, state);
    } else {
        state.gaiji.Write(b1, b2, !state.halfWidth, state.sink);
    }
    return true;
}

template <class Sink>
void RenderBodyInto(DiscFile& file, Position at, const BodyReading& reading, const GaijiOutput& gaiji, Sink& sink) {
    TracePrintf(reading.trace, "■本文データ (ブロック%08lX オフセット%04X)\n", static_cast<unsigned long>(at.block),
                at.offset);
    TextCursor cursor = TextAt(file, at);
    // The run stands apart from the state, so that making the state for each text clears no more
    // than its few fields.
    CharacterRun<Sink> run(sink);
    BodyState<Sink> state{reading, gaiji, sink, run};
    // At least one unit is read, whatever the end mark count.
    do {
        if (!RenderUnit(cursor, state)) {
            break;
        }
    } while (state.endsMet < reading.endMarkCount);
    state.run.Flush();
    sink.Text("\n");
}

}  // namespace

void WriteHalfWidthCharacter(const char full[2], bool qzgMode, TextSink& sink) {
    char half[4];
    int length = ZenToHanChar(static_cast<uint8_t>(full[0]), static_cast<uint8_t>(full[1]), half, qzgMode);
    sink.Character(std::string_view(full, 2), std::string_view(half, length));
}

TextCursor TextAt(DiscFile& file, Position at) {
    TextCursor cursor;
    cursor.file = &file;
    cursor.start = FileOffset(at);
    return cursor;
}

void ReadAhead(TextCursor& cursor, size_t count) {
    size_t kept = cursor.end - cursor.next;
    if (kept >= count) {
        return;
    }
    // Fewer than `count` bytes are kept, at most one: moved without a call.
    for (size_t i = 0; i < kept; ++i) {
        cursor.ahead[i] = cursor.ahead[cursor.next + i];
    }
    cursor.start += cursor.next;
    cursor.next = 0;
    cursor.end = kept + cursor.file->ReadAt(cursor.start + kept, cursor.ahead + kept, sizeof cursor.ahead - kept);
}

void RenderBody(DiscFile& file, Position at, const BodyReading& reading, const GaijiOutput& gaiji, TextSink& sink) {
    RenderBodyInto(file, at, reading, gaiji, sink);
}

void RenderBody(DiscFile& file, Position at, const BodyReading& reading, const GaijiOutput& gaiji, PlainSink& sink) {
    RenderBodyInto(file, at, reading, gaiji, sink);
}
