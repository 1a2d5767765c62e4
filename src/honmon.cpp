// honmon: the body text of an entry, from its text position to its end.
//
// JIS characters are written in Shift-JIS, gaiji codes by GaijiOut, escapes as their table says.
// In QZG mode a byte 0x20-0x7E is a character of its own: it is written, and the byte after it
// starts the next unit. Escapes and gaiji codes stay two-byte units there.
//
// The tab's two bytes are four binary-coded decimal digits holding the new indent plus one.
// The text ends when the number of entry ends met reaches the end mark count (-e); an end is an
// entry-end escape 0x1F03, a tab back to the margin in a text without entry-start and key marks,
// or a key start after a line end and some text with no indent since that line end. It also ends
// where the book file ends or cannot be read: a unit is rendered only when all of its bytes were
// read.
#include "honmon.h"

#include <cstring>

#include "bookformat.h"
#include "catalog.h"
#include "extern.h"
#include "gaiji.h"
#include "platform/console.h"
#include "print.h"
#include "xlatstr.h"

namespace {

// What one call of RenderBody has met so far in the text.
struct BodyState {
    bool halfWidth = false;      // inside a half-width run
    int16_t indent = 0;          // current tab indent, in full-width columns
    int16_t endsMet = 0;         // entry ends counted by the three end rules
    bool textSeen = false;       // a JIS character has been written
    bool lineEndSeen = false;    // a line end has been read
    bool entryStartSeen = false; // an entry-start escape has been read
    bool keySeen = false;        // a key start has been read
};

// Escapes that only trace, and write a fixed LaTeX text (or nothing) in LaTeX output.
struct MarkupEscape {
    uint8_t code;
    const char* traceWord;
    const char* latex;
};

constexpr MarkupEscape kMarkupEscapes[] = {
    {kSubscriptStart, "【添下開始】", "\\raisebox{-0.5ex}{\\scriptsize "},
    {kSubscriptEnd, "【添下終了】", "}"},
    {kSuperscriptStart, "【添上開始】", "\\raisebox{0.5ex}{\\scriptsize "},
    {kSuperscriptEnd, "【添上終了】", "}"},
    {kNoBreakStart, "【割禁開始】", ""},
    {kNoBreakEnd, "【割禁終了】", ""},
    {kEmphasisStart, "【強調文字開始】", "{\\sf\\gt "},
    {kEmphasisEnd, "【強調文字終了】", "}"},
    {kKeyEnd, "【キー終了】", "}"},
    {kReferenceStart, "【参照開始】", "\\fbox{\\sf "},
    {kReferenceEnd, "【参照終了】", "}"},
};

bool IsQzgCharacter(int byte) { return byte >= 0x20 && byte <= 0x7E; }

// The tab's four BCD digits, less one.
int16_t TabIndent(uint8_t p1, uint8_t p2) {
    return static_cast<int16_t>((p1 >> 4) * 1000 + (p1 & 0x0F) * 100 + (p2 >> 4) * 10 + (p2 & 0x0F) - 1);
}

void WriteLeftSkip(int16_t indent) { ConsolePrintf(kStdout, "\\setlength{\\leftskip}{%dzw}\n", indent); }

// A JIS character: full width, or inside a half-width run its half-width form. LaTeX output
// takes half-width forms only when they are ASCII.
void WriteCharacter(uint8_t b1, uint8_t b2, BodyState& state) {
    JisToSjisChar(b1, b2, gSettings.qzgMode);
    state.textSeen = true;
    if (state.halfWidth) {
        char half[4];
        int length = ZenToHanChar(b1, b2, half, gSettings.qzgMode);
        if (!gSettings.latexSwitch || static_cast<uint8_t>(half[0]) < 0x7F) {
            ConsoleWrite(kStdout, std::string_view(half, length));
            return;
        }
    }
    ConsolePutc(kStdout, static_cast<char>(b1));
    ConsolePutc(kStdout, static_cast<char>(b2));
}

void Tab(int16_t indent, BodyState& state) {
    state.indent = indent;
    TracePrintf("【タブ:%d】", indent);
    if (indent == 0 && gSettings.endMarkCount == 1 && !state.keySeen && !state.entryStartSeen &&
        state.lineEndSeen && state.textSeen) {
        ++state.endsMet;
    }
    if (gSettings.latexSwitch) {
        WriteLeftSkip(indent);
        return;
    }
    for (int i = 0; i < indent; ++i) {
        ConsoleWrite(kStdout, "  ");
    }
}

void KeyStart(BodyState& state) {
    TracePrintf("【キー開始】");
    state.keySeen = true;
    bool endedHere = false;
    if (state.textSeen && state.lineEndSeen && state.indent == 0) {
        ++state.endsMet;
        endedHere = state.endsMet >= gSettings.endMarkCount;
    }
    if (gSettings.latexSwitch && !endedHere) {
        ConsoleWrite(kStdout, "{\\large\\sf\\gt ");
    }
}

void LineEnd(BodyState& state) {
    state.indent = 0;
    state.lineEndSeen = true;
    if (gSettings.latexSwitch) {
        ConsoleWrite(kStdout, "\n\n");
        WriteLeftSkip(0);
    } else {
        ConsolePutc(kStdout, '\n');
    }
}

void MarkupOrUnknown(uint8_t code) {
    for (const MarkupEscape& e : kMarkupEscapes) {
        if (e.code == code) {
            TracePrintf("%s", e.traceWord);
            if (gSettings.latexSwitch) {
                ConsoleWrite(kStdout, e.latex);
            }
            return;
        }
    }
    TracePrintf("【未知%02X】", code);
}

// Acts on the escape 0x1F `code`, reading its parameter bytes first. False when they are not
// there: the escape is then not acted on and the text ends.
bool EscapeUnit(uint8_t code, TextCursor& cursor, BodyState& state) {
    uint8_t p1, p2;
    switch (code) {
    case kEntryStart:
        TracePrintf("【項目開始】");
        state.entryStartSeen = true;
        return true;
    case kEntryEnd:
        TracePrintf("【項目終了】");
        ++state.endsMet;
        return true;
    case kHalfWidthStart:
        TracePrintf("【半角開始】");
        state.halfWidth = true;
        return true;
    case kHalfWidthEnd:
        TracePrintf("【半角終了】");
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
        MarkupOrUnknown(code);
        return true;
    }
}

// Reads and renders one unit; false when the text ends without it.
bool RenderUnit(TextCursor& cursor, BodyState& state) {
    // A QZG character is one byte: the byte after it begins the next unit.
    uint8_t first;
    if (gSettings.qzgMode && PeekTextByte(cursor, first) && IsQzgCharacter(first)) {
        ConsolePutc(kStdout, static_cast<char>(first));
        SkipTextByte(cursor);
        return true;
    }
    uint8_t b1, b2;
    if (!ReadTextPair(cursor, b1, b2)) {
        return false;
    }
    if (!gSettings.qzgMode && IsJisUnitByte(b1) && IsJisUnitByte(b2)) {
        WriteCharacter(b1, b2, state);
    } else if (b1 == kEscapeByte) {
        return EscapeUnit(b2, cursor, state);
    } else {
        GaijiOut(b1, b2, state.halfWidth ? 0 : 1);
    }
    return true;
}

}  // namespace

TextCursor TextAt(uint32_t block, uint16_t offset) {
    TextCursor cursor;
    cursor.position = BlockOffset(block) + offset;
    return cursor;
}

void ReadAhead(TextCursor& cursor, size_t count) {
    size_t kept = cursor.end - cursor.next;
    if (kept >= count) {
        return;
    }
    memmove(cursor.ahead, cursor.ahead + cursor.next, kept);
    cursor.next = 0;
    cursor.end = kept + ReadBook(cursor.position + kept, cursor.ahead + kept, sizeof cursor.ahead - kept);
}

int RenderBody(uint32_t block, uint16_t offset) {
    TracePrintf("■本文データ (ブロック%08lX オフセット%04X)\n", static_cast<unsigned long>(block), offset);
    TextCursor cursor = TextAt(block, offset);
    BodyState state;
    // At least one unit is read, whatever the end mark count.
    do {
        if (!RenderUnit(cursor, state)) {
            break;
        }
    } while (state.endsMet < gSettings.endMarkCount);
    ConsolePutc(kStdout, '\n');
    return 1;
}
