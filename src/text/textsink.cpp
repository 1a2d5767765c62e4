// textsink: the plain and LaTeX sinks. Characters that LaTeX treats specially are written as they
// come, and unbalanced groups stay as the book has them.
#include "text/textsink.h"

#include "format/bookformat.h"
#include "platform/console.h"

namespace {

// The LaTeX text of each markup escape; the no-break escapes write nothing.
struct LatexMarkup {
    uint8_t code;
    const char* latex;
};

constexpr LatexMarkup kLatexMarkup[] = {
    {kSubscriptStart, "\\raisebox{-0.5ex}{\\scriptsize "},
    {kSubscriptEnd, "}"},
    {kSuperscriptStart, "\\raisebox{0.5ex}{\\scriptsize "},
    {kSuperscriptEnd, "}"},
    {kEmphasisStart, "{\\sf\\gt "},
    {kEmphasisEnd, "}"},
    {kKeyStart, "{\\large\\sf\\gt "},
    {kKeyEnd, "}"},
    {kReferenceStart, "\\fbox{\\sf "},
    {kReferenceEnd, "}"},
};

void WriteLeftSkip(int16_t indent) { ConsolePrintf(kStdout, "\\setlength{\\leftskip}{%dzw}\n", indent); }

}  // namespace

// Nearly every character of a text is a full-width one: its two bytes go in without a call.
void PlainSink::Character(std::string_view full, std::string_view half) {
    if (half.empty() && full.size() == 2) {
        ConsolePutc(kStdout, full[0]);
        ConsolePutc(kStdout, full[1]);
        return;
    }
    ConsoleWrite(kStdout, half.empty() ? full : half);
}

void PlainSink::Tab(int16_t indent) {
    for (int i = 0; i < indent; ++i) {
        ConsoleWrite(kStdout, "  ");
    }
}

void ConsoleSink::Gaiji(uint16_t, bool, const GaijiText& text) {
    if (text.asStored) {
        ConsoleWriteAsStored(kStdout, text.bytes);
    } else {
        ConsoleWrite(kStdout, text.bytes);
    }
}

void LatexSink::Character(std::string_view full, std::string_view half) {
    Text(!half.empty() && static_cast<uint8_t>(half[0]) < 0x7F ? half : full);
}

void LatexSink::Tab(int16_t indent) { WriteLeftSkip(indent); }

void LatexSink::LineEnd() {
    ConsoleWrite(kStdout, "\n\n");
    WriteLeftSkip(0);
}

void LatexSink::Markup(uint8_t code) {
    for (const LatexMarkup& markup : kLatexMarkup) {
        if (markup.code == code) {
            ConsoleWrite(kStdout, markup.latex);
            return;
        }
    }
}
