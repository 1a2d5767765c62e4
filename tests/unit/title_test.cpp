// The title renderer: a heading is written up to its first line end, with the half-width runs,
// tabs and gaiji of the text stream and nothing else of it.
#include "text/title.h"

#include <gtest/gtest.h>

#include <string>

#include "booktext.h"
#include "capture.h"
#include "engine/extern.h"
#include "text/textsink.h"

namespace {

using namespace booktext;

// Places encoded text in a book file, renders the heading at a position and compares the captured
// standard output. Render places the text, applies the mode and then reads block 1 through
// Heading; Heading alone reads what was placed last, under the settings last applied, so a test
// can place a text once and read at several positions.
class TitleTest : public BookTextTest {
protected:
    // The heading at `at` of the book file, under the settings, into the plain sink that the
    // results give headings also with -to.
    std::string Heading(Position at) {
        PlainSink plain;
        return CaptureStdout([&] { RenderTitle(*file_, at, settings_.qzgMode, TraceOf(), Gaiji(), plain); });
    }

    // The output of one RenderTitle on `text` placed at block 1, offset 0.
    std::string Render(const std::string& text, const Mode& mode = {}) {
        PlaceText(text);
        Use(mode);
        return Heading({1, 0});
    }
};

TEST_F(TitleTest, HeadingIsWrittenToItsFirstLineEnd) {
    struct Case {
        const char* name;
        std::string text;
        Mode mode;
        std::string output;
    };
    const std::string lineEnd = Esc(0x0A);
    // Text after the first line end must not appear, as the first row shows. Inside a half-width
    // run カ becomes the single byte 0xB6, and after the run it is full-width again. In the row of
    // other units, 0x0A follows 0x41 without an escape before it, so it ends nothing. In QZG mode
    // the run ABCD is read as the pairs AB and CD, whose first bytes give AC.
    const Case cases[] = {
        {"plain heading", Jis("見出し") + lineEnd + Jis("本文") + lineEnd, {}, "見出し\n"},
        {"half-width run", Esc(0x04) + Jis("Ａ") + Esc(0x05) + lineEnd, {}, "A\n"},
        {"half-width katakana", Esc(0x04) + Jis("カ") + Esc(0x05) + Jis("カ") + lineEnd, {}, "\xB6カ\n"},
        {"markup escapes write nothing", Esc(0x12) + Jis("あ") + Esc(0x13) + KeyStart() + lineEnd, {}, "あ\n"},
        {"tab written as a tab character", Jis("あ") + Tab(0x00, 0x03) + Jis("い") + lineEnd, {}, "あ\tい\n"},
        {"tab parameter in JIS range read as a character", Jis("あ") + Esc(0x09) + Jis("い") + lineEnd, {},
         "あ\tい\n"},
        {"key start goes on to the line end", KeyStart() + Jis("あ") + Esc(0x61) + Jis("い") + lineEnd, {},
         "あい\n"},
        {"entry end is no end", Jis("あ") + Esc(0x03) + Jis("い") + lineEnd, {}, "あい\n"},
        {"gaiji", Bytes({0xA1, 0x21}) + Esc(0x04) + Bytes({0xAF, 0x7E}) + Esc(0x05) + lineEnd, {},
         "[zA121][hAF7E]\n"},
        {"other units only traced", Bytes({0x80, 0x21, 0x41, 0x0A, 0xB0, 0x21}) + lineEnd, {}, "\n"},
        {"QZG pairs unchanged", "AB" + lineEnd, {.qzg = true}, "AB\n"},
        {"QZG half-width run writes first bytes", Esc(0x04) + "ABCD" + Esc(0x05) + lineEnd, {.qzg = true},
         "AC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Render(c.text, c.mode), c.output);
    }
}

TEST_F(TitleTest, TraceShowsWhatIsNotWritten) {
    const std::string head = "ブロック00000001 オフセット0000 本文\n";
    struct Case {
        std::string text, output;
    };
    // The tab is still written, with its parameter bytes shown after it. Of the escapes in the
    // third row 02 and 7F are shown, while 04 and 05, which open and close a half-width run, leave
    // no trace.
    const Case cases[] = {
        {Jis("あ") + Tab(0x00, 0x03) + Esc(0x0A), "あ\t[00][03]\n"},
        {KeyStart() + Jis("あ") + Esc(0x0A), "[Ctrl:41][00][00]あ\n"},
        {Esc(0x02) + Esc(0x04) + Esc(0x05) + Esc(0x7F) + Esc(0x0A), "[Ctrl:02][Ctrl:7F]\n"},
        {Bytes({0x80, 0x21, 0x41, 0x0A}) + Esc(0x0A), "[80][21][41][0A]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(Render(c.text, {.verbose = true}), head + c.output);
    }
    // Heading applies no mode, so the verbose one of the last row still holds. Block and offset
    // are shown in hexadecimal; the first line end closes the trace line and the second is the
    // empty heading's own.
    PlaceText(Esc(0x0A), 0x12, 0x7F0);
    EXPECT_EQ(Heading({0x12, 0x7F0}), "ブロック00000012 オフセット07F0 本文\n\n");
}

TEST_F(TitleTest, HeadingEndsAtTheEndOfTheFile) {
    struct Case {
        const char* name;
        std::string text, output;
    };
    // No line end is added when the text runs out before one, and half a character or half an
    // escape writes nothing.
    const Case cases[] = {
        {"no line end", Jis("あい"), "あい"},
        {"a lone byte at the end", Jis("あ") + "\x24", "あ"},
        {"an escape cut after its first byte", Jis("あ") + "\x1F", "あ"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Render(c.text), c.output);
    }
    PlaceText(Jis("あ") + Esc(0x0A));
    // Positions outside the file give an empty heading. With blocks of 2048 bytes counted from 1,
    // block 0x200001 begins at byte 2^32, which 32-bit arithmetic would wrap to 0, giving the
    // heading of block 1 instead. The last call shows that block 1 still reads normally
    // afterwards.
    EXPECT_EQ(Heading({0, 0}), "");
    EXPECT_EQ(Heading({0x200001, 0}), "");
    EXPECT_EQ(Heading({1, 0}), "あ\n");
}

}  // namespace
