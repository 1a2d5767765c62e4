// pagedump: the page layout of the page dumps.
#include "text/pagedump.h"

#include <string>

#include "format/bookformat.h"
#include "format/sjis.h"
#include "platform/console.h"

namespace {

// Prints one block of a file as lines of an offset, hex bytes and a text column. DumpPage reads
// the block line by line and WriteLine lays each out, with AppendTextColumn reading the characters
// by the caller's PageText rule. Each line is read on its own, so a double-byte character that
// straddles two lines is not joined.
constexpr size_t kLineBytes = 16;
constexpr size_t kPageLines = kBlockSize / kLineBytes;
constexpr size_t kLinesPerHeader = 16;
constexpr char kColumnHeader[] = "Offs -0--1--2--3--4--5--6--7--8--9--A--B--C--D--E--F 0123456789ABCDEF\n";
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsPrintableAscii(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

// The double-byte character that `first` and `second` form under `rule`, in Shift-JIS; false
// when they form none.
bool ReadsAsPair(PageText rule, uint8_t& first, uint8_t& second) {
    // The bytes are changed only when they form a JIS pair; on false the caller goes on with them
    // as they were.
    switch (rule) {
    case PageText::kJisPairs:
        if (IsJisUnitByte(first) && IsJisUnitByte(second)) {
            JisToSjisPair(first, second);
            return true;
        }
        return false;
    case PageText::kShiftJisPairs: return IsSjisLeadByte(first) && IsSjisTrailByte(second);
    case PageText::kSingleBytes: return false;
    }
    return false;
}

// Each branch adds as many characters as it takes bytes, which keeps the column in line with the
// digits of the header.
void AppendTextColumn(std::string& out, const uint8_t* bytes, size_t count, PageText rule) {
    for (size_t i = 0; i < count;) {
        uint8_t first = bytes[i];
        uint8_t second = i + 1 < count ? bytes[i + 1] : 0;
        if (i + 1 < count && ReadsAsPair(rule, first, second)) {
            out += static_cast<char>(first);
            out += static_cast<char>(second);
            i += 2;
        } else if (i + 1 < count && IsGaijiFirstByte(first)) {
            // Tried after the pair rule and under every rule: a gaiji code has no character to
            // show, so two colons hold its place.
            out += "::";
            i += 2;
        } else {
            out += IsPrintableAscii(first) ? static_cast<char>(first) : '.';
            ++i;
        }
    }
}

// The line at `offset` of the page, of `count` (1 to 16) bytes.
void WriteLine(size_t offset, const uint8_t* bytes, size_t count, PageText rule) {
    std::string out;
    // Four hex digits, highest first: offset 0x01F0 gives 01F0.
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHexDigits[offset >> shift & 0xF];
    }
    out += ' ';
    // Runs over all 16 places even in a short line, so that the text column starts where it does
    // in a full one.
    for (size_t i = 0; i < kLineBytes; ++i) {
        if (i < count) {
            out += kHexDigits[bytes[i] >> 4];
            out += kHexDigits[bytes[i] & 0xF];
            out += ' ';
        } else {
            out += "   ";
        }
    }
    AppendTextColumn(out, bytes, count, rule);
    out += '\n';
    ConsoleWrite(kStdout, out);
}

}  // namespace

bool DumpPage(DiscFile& file, uint32_t page, PageText rule) {
    uint64_t start = BlockOffset(page);
    uint8_t bytes[kLineBytes];
    // One byte is tried first, so that a page beyond the end of the file prints nothing, not even
    // its heading.
    if (file.ReadAt(start, bytes, 1) == 0) {
        return false;
    }
    ConsolePrintf(kStdout, "\nPage = %08lX\n", static_cast<unsigned long>(page));
    for (size_t line = 0; line < kPageLines; ++line) {
        size_t count = file.ReadAt(start + line * kLineBytes, bytes, kLineBytes);
        if (count == 0) {
            break;
        }
        // The column header comes back every 16 lines, which is every 256 bytes.
        if (line % kLinesPerHeader == 0) {
            ConsoleWrite(kStdout, kColumnHeader);
        }
        WriteLine(line * kLineBytes, bytes, count, rule);
        if (count < kLineBytes) {
            break;  // the file ends in this line
        }
    }
    return true;
}
