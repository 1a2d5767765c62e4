// gaiji: what is written for one of the book's external characters (gaiji).
//
// The text refers to a gaiji by a two-byte book code, first byte 0xA0-0xAF as a rule; the body
// renderer also brings here every other unit that is neither a JIS character nor an escape. A
// gaiji is written in bracket form: "[", "z" in full-width context or "h" in half-width context,
// the two bytes as four upper-case hexadecimal digits, "]" (so A121 in a half-width run is
// "[hA121]"). A code whose first byte is below 0x10 is no character of the book: its bracket form
// goes to the trace only, and without -v nothing is written for it.
#include "gaiji.h"

#include "platform/console.h"
#include "print.h"

namespace {

constexpr uint8_t kFirstWrittenByte = 0x10;

}  // namespace

int GaijiOut(uint8_t first, uint8_t second, int fullWidth) {
    char letter = fullWidth ? 'z' : 'h';
    if (first >= kFirstWrittenByte) {
        ConsolePrintf(kStdout, "[%c%02X%02X]", letter, first, second);
    } else {
        TracePrintf("[%c%02X%02X]", letter, first, second);
    }
    return 0;
}
