// terminalsink: bold is the terminal's select graphic rendition 1, ended by 0 (ASCII either way,
// so it passes the console's conversion unchanged).
#include "text/terminalsink.h"

#include <string>

#include "format/bookformat.h"
#include "platform/console.h"

namespace {

constexpr char kBold[] = "\x1b[1m";
constexpr char kNormal[] = "\x1b[0m";

}  // namespace

void TerminalSink::Text(std::string_view sjis) {
    // The start mark appended an empty string before it set inReference_, so back() is the note of
    // the open reference.
    if (inReference_) {
        notes_.references.back() += sjis;
    }
    ConsoleSink::Text(sjis);
}

void TerminalSink::Character(std::string_view full, std::string_view half) {
    if (inReference_) {
        // Takes the same form as PlainSink writes, the half-width one when there is one, so the
        // noted text matches what the terminal shows.
        notes_.references.back() += half.empty() ? full : half;
    }
    plain_.Character(full, half);
}

void TerminalSink::Markup(uint8_t code) {
    switch (code) {
    case kKeyStart:
    case kEmphasisStart:
        if (notes_.styled) {
            ConsoleWrite(kStdout, kBold);
        }
        break;
    case kKeyEnd:
    case kEmphasisEnd:
        if (notes_.styled) {
            ConsoleWrite(kStdout, kNormal);
        }
        break;
    case kReferenceStart:
        notes_.references.emplace_back();
        inReference_ = true;
        // The size after the append is the number shown: the first reference prints "[1]" and is
        // kept at index 0. Numbers run on over entries that share notes_.
        ConsolePrintf(kStdout, "[%zu]", notes_.references.size());
        break;
    case kReferenceEnd: inReference_ = false; break;
    default: break;
    }
}
