// dump: the page dumps and the copyright display.
//
// The string dump and the copyright display read the text stream with a few of the body text's
// rules: JIS characters in Shift-JIS, gaiji through the gaiji output, the line end and the tab escapes
// as a line feed and a tab, the half-width escapes as the width context of the gaiji after them
// (half-width to begin with), any other escape code to the trace. An area of pages (of the
// copyright area's blocks) bounds them, counted in bytes, in QZG mode in units (a gaiji or an
// escape is one); so does the end of the file, and a unit that the file cuts short is not read.
//
// They differ in what else they meet. The string dump shows the raw stream: other units as
// "[%02X][%02X]", and no escape takes parameter bytes, so those of a tab follow as a unit of
// their own. The copyright text ends at a unit whose first byte is 0 or whose second byte is not
// 0 (other units are shown bracketed), and its tab and key start escapes take their two
// parameter bytes, with which real books begin the text. In QZG mode the string dump passes over
// other bytes and traces the byte after an unknown escape code; the copyright text ends at a 0
// byte, shows the others bracketed, and traces the code.
#include "text/dump.h"

#include <algorithm>
#include <string_view>

#include "disc/pageent.h"
#include "engine/print.h"
#include "format/bookformat.h"
#include "format/sjis.h"
#include "gaiji/gaiji.h"
#include "text/honmon.h"
#include "text/pagedump.h"
#include "text/textsink.h"

namespace {

constexpr uint64_t kPageLimit = 1ull << 32;  // page numbers are 32-bit

enum class StreamKind { kStringDump, kCopyright };

// The text stream that a string dump or the copyright display reads.
struct StreamDump {
    const StreamReading& reading;
    StreamKind kind;
    TextCursor cursor;
    uint64_t length;       // of the area, in bytes
    uint64_t counted = 0;  // bytes read so far; units in QZG mode
    int fullWidth = 0;     // the width context of a gaiji: 0 half-width, 1 full-width
};

void RefuseStartPageZero(uint32_t startPage) {
    if (startPage == 0) {
        FailUsage(Tr("ダンプ開始ページは1以上を指定してください．\n"));
    }
}

bool ReadTextByte(TextCursor& cursor, uint8_t& byte) {
    if (!PeekTextByte(cursor, byte)) {
        return false;
    }
    SkipTextByte(cursor);
    return true;
}

bool IsPrintableAscii(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

void WriteByte(StreamDump& dump, uint8_t byte) {
    char character = static_cast<char>(byte);
    dump.reading.sink.Text(std::string_view(&character, 1));
}

void WriteGaiji(StreamDump& dump, uint8_t b1, uint8_t b2) { dump.reading.gaiji.Write(b1, b2, dump.fullWidth != 0, dump.reading.sink); }

// The escapes that both readers know; false for any other code.
bool ApplyKnownEscape(StreamDump& dump, uint8_t code) {
    switch (code) {
    case kLineEnd:
    case kTab: WriteByte(dump, code); return true;
    case kHalfWidthStart: dump.fullWidth = 0; return true;
    case kHalfWidthEnd: dump.fullWidth = 1; return true;
    default: return false;
    }
}

// The escape with `code` in two-byte mode; false when the file ends in its parameter bytes.
bool DumpEscape(StreamDump& dump, uint8_t code) {
    if (!ApplyKnownEscape(dump, code)) {
        TracePrintf(dump.reading.trace, "[Ctrl:%02X]", code);
    }
    if (dump.kind == StreamKind::kCopyright && (code == kTab || code == kKeyStart)) {
        uint8_t parameter[kEscapeParameterSize];
        if (!ReadTextPair(dump.cursor, parameter[0], parameter[1])) {
            return false;
        }
        dump.counted += kEscapeParameterSize;
    }
    return true;
}

void DumpTwoByteStream(StreamDump& dump) {
    uint8_t b1, b2;
    while (dump.counted < dump.length && ReadTextPair(dump.cursor, b1, b2)) {
        dump.counted += 2;
        if (IsJisUnitByte(b1) && IsJisUnitByte(b2)) {
            JisToSjisPair(b1, b2);
            WriteByte(dump, b1);
            WriteByte(dump, b2);
        } else if (IsGaijiFirstByte(b1)) {
            WriteGaiji(dump, b1, b2);
        } else if (b1 == kEscapeByte) {
            if (!DumpEscape(dump, b2)) {
                return;
            }
        } else if (dump.kind == StreamKind::kCopyright && (b1 == 0 || b2 != 0)) {
            return;
        } else {
            dump.reading.sink.Text(Formatted("[%02X][%02X]", b1, b2));
        }
    }
}

// The escape that follows an escape byte in QZG mode; false when the file ends in it.
bool DumpSingleByteEscape(StreamDump& dump) {
    uint8_t code;
    if (!ReadTextByte(dump.cursor, code)) {
        return false;
    }
    if (ApplyKnownEscape(dump, code)) {
        return true;
    }
    if (dump.kind == StreamKind::kStringDump && !ReadTextByte(dump.cursor, code)) {
        return false;
    }
    TracePrintf(dump.reading.trace, "[Ctrl:%02X]", code);
    return true;
}

void DumpSingleByteStream(StreamDump& dump) {
    uint8_t b1, b2;
    while (dump.counted < dump.length && ReadTextByte(dump.cursor, b1)) {
        ++dump.counted;
        if (IsPrintableAscii(b1)) {
            WriteByte(dump, b1);
        } else if (IsGaijiFirstByte(b1)) {
            if (!ReadTextByte(dump.cursor, b2)) {
                return;
            }
            WriteGaiji(dump, b1, b2);
        } else if (b1 == kEscapeByte) {
            if (!DumpSingleByteEscape(dump)) {
                return;
            }
        } else if (dump.kind == StreamKind::kCopyright) {
            if (b1 == 0) {
                return;
            }
            dump.reading.sink.Text(Formatted("[%02X]", b1));
        }
    }
}

void DumpStream(StreamDump dump) {
    if (dump.reading.qzgMode) {
        DumpSingleByteStream(dump);
    } else {
        DumpTwoByteStream(dump);
    }
}

}  // namespace

void HexDump(DiscFile& file, uint32_t startPage, uint32_t length, bool qzgMode) {
    RefuseStartPageZero(startPage);
    PageText rule = qzgMode ? PageText::kSingleBytes : PageText::kJisPairs;
    uint64_t end = std::min<uint64_t>(uint64_t{startPage} + length, kPageLimit);
    for (uint64_t page = startPage; page < end; ++page) {
        if (!DumpPage(file, static_cast<uint32_t>(page), rule)) {
            break;
        }
    }
}

void StrDump(const StreamReading& reading, uint32_t startPage, uint32_t length) {
    RefuseStartPageZero(startPage);
    DumpStream({reading, StreamKind::kStringDump, TextAt(reading.file, {startPage, 0}), uint64_t{length} * kBlockSize});
}

void ShowCopyright(const StreamReading& reading, const BlockTable& table) {
    const BlockEntry* area = FindEntry(table.entries, kCopyrightType, 0);
    if (area == nullptr) {
        Fail(Tr("このＱＺ盤には著作権データが存在しません．\n"));
    }
    DumpStream({reading, StreamKind::kCopyright, TextAt(reading.file, {area->startBlock, 0}),
                uint64_t{area->blockCount} * kBlockSize});
}
