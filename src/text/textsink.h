// textsink: where the decoders of the book's text stream write. A decoder reads the units and
// escapes and applies the end rules; a sink turns what it meets into output: plain text and LaTeX
// on standard output here, the strings of a JSON object in jsonout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"

// What is written for one gaiji.
struct GaijiText {
    std::string bytes;      // Shift-JIS; in the console's own encoding when `asStored`
    bool asStored = false;  // a table's text or a map's characters, written exactly as stored
};

class TextSink {
public:
    virtual ~TextSink() = default;

    // Shift-JIS text as it is: characters of QZG mode, the tab and line feed of headings and
    // dumps, the line end that closes an entry.
    virtual void Text(std::string_view sjis) = 0;

    // A JIS character in Shift-JIS, `full`; inside a half-width run `half` is its half-width form,
    // else empty.
    virtual void Character(std::string_view full, std::string_view half) { Text(half.empty() ? full : half); }

    // A tab to `indent` full-width columns, and a line end, of a body text.
    virtual void Tab(int16_t indent) = 0;
    virtual void LineEnd() = 0;

    // An escape of a body text that marks its text up (the codes of bookformat.h: subscript,
    // superscript, no-break, emphasis, key and reference starts and ends). A key start that ends
    // the text is not met here.
    virtual void Markup(uint8_t code) = 0;

    // The gaiji `code` (first byte high), in full-width context when `fullWidth`, written as `text`.
    virtual void Gaiji(uint16_t code, bool fullWidth, const GaijiText& text) = 0;
};

// Standard output: the Shift-JIS text and the gaiji, which plain text and LaTeX write alike.
class ConsoleSink : public TextSink {
public:
    void Text(std::string_view sjis) override { ConsoleWrite(kStdout, sjis); }
    void Gaiji(uint16_t code, bool fullWidth, const GaijiText& text) override;

    // Room for `size` bytes of text written in place, then added by TextWritten (ConsoleRoom).
    char* TextRoom(size_t size) { return ConsoleRoom(kStdout, size); }
    void TextWritten(size_t size) { ConsoleWritten(kStdout, size); }
    // The same for text in UTF-8, where the console takes it now (ConsoleUtf8Room), else null.
    char* Utf8Room(size_t size) { return ConsoleUtf8Room(kStdout, size); }
    void Utf8Written(size_t size) { ConsoleUtf8Written(kStdout, size); }
};

// Plain text on standard output. Final, so that a decoder made for it calls it directly.
class PlainSink final : public ConsoleSink {
public:
    // A tab or line end of a heading, most of what it writes but its characters, as an ASCII byte.
    void Text(std::string_view sjis) override {
        if (sjis.size() == 1 && static_cast<unsigned char>(sjis[0]) < 0x80) {
            ConsolePutAscii(kStdout, sjis[0]);
        } else {
            ConsoleSink::Text(sjis);
        }
    }
    void Character(std::string_view full, std::string_view half) override;
    void Tab(int16_t indent) override;
    void LineEnd() override { ConsolePutAscii(kStdout, '\n'); }
    void Markup(uint8_t) override {}
};

// LaTeX for the jarticle class on standard output. Half-width forms are taken only when they are
// ASCII; every line of an entry is a paragraph with its left skip.
class LatexSink final : public ConsoleSink {
public:
    void Character(std::string_view full, std::string_view half) override;
    void Tab(int16_t indent) override;
    void LineEnd() override;
    void Markup(uint8_t code) override;
};
