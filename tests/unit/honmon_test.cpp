// The body text renderer: what an entry's text stream becomes in plain and LaTeX output, and
// where the text ends.
#include "text/honmon.h"

#include <gtest/gtest.h>

#include <string>

#include "booktext.h"
#include "capture.h"
#include "engine/extern.h"

namespace {

using namespace booktext;

const std::string kLeftSkip0 = "\\setlength{\\leftskip}{0zw}\n";
const std::string kLatexLineEnd = "\n\n" + kLeftSkip0;

class RenderBodyTest : public BookTextTest {
protected:
    // The output of one RenderBody on `text` placed at block 1, offset 0.
    std::string Render(const std::string& text, const Mode& mode = {}) {
        PlaceText(text);
        Use(mode);
        return CaptureStdout([&] { Body({1, 0}); });
    }
};

// Each escape between two characters of an entry: what plain and LaTeX output write for it, and
// what the trace (plain output) shows in its place.
TEST_F(RenderBodyTest, EscapesWriteTheirMarkupAndTraceWords) {
    struct Case {
        std::string escape, plain, latex, trace;
    };
    const Case cases[] = {
        {Esc(0x02), "", "", "【項目開始】"},
        {Esc(0x04) + Esc(0x05), "", "", "【半角開始】【半角終了】"},
        {Esc(0x06), "", "\\raisebox{-0.5ex}{\\scriptsize ", "【添下開始】"},
        {Esc(0x07), "", "}", "【添下終了】"},
        {Tab(0x00, 0x03), "    ", "\\setlength{\\leftskip}{2zw}\n", "【タブ:2】    "},
        {Tab(0x00, 0x00), "", "\\setlength{\\leftskip}{-1zw}\n", "【タブ:-1】"},
        {Esc(0x0A), "\n", kLatexLineEnd, "\n"},
        {Esc(0x0E), "", "\\raisebox{0.5ex}{\\scriptsize ", "【添上開始】"},
        {Esc(0x0F), "", "}", "【添上終了】"},
        {Esc(0x10), "", "", "【割禁開始】"},
        {Esc(0x11), "", "", "【割禁終了】"},
        {Esc(0x12), "", "{\\sf\\gt ", "【強調文字開始】"},
        {Esc(0x13), "", "}", "【強調文字終了】"},
        {KeyStart(), "", "{\\large\\sf\\gt ", "【キー開始】"},
        {Esc(0x61), "", "}", "【キー終了】"},
        {Esc(0x42), "", "\\fbox{\\sf ", "【参照開始】"},
        {Esc(0x62), "", "}", "【参照終了】"},
        {Esc(0x20), "", "", "【未知20】"},  // unknown
        {Esc(0x2A), "", "", "【未知2A】"},  // unknown
        {Esc(0x7F), "", "", "【未知7F】"},  // unknown
    };
    const std::string head = "■本文データ (ブロック00000001 オフセット0000)\n";
    for (const Case& c : cases) {
        std::string text = Esc(0x02) + Jis("あ") + c.escape + Jis("い") + Esc(0x03);
        SCOPED_TRACE(testing::PrintToString(c.escape));
        EXPECT_EQ(Render(text), "あ" + c.plain + "い\n");
        EXPECT_EQ(Render(text, {.latex = true}), "あ" + c.latex + "い\n");
        EXPECT_EQ(Render(text, {.verbose = true}), head + "【項目開始】あ" + c.trace + "い【項目終了】\n");
    }
}

// Nothing of the text is escaped for LaTeX: special characters come out as they are.
TEST_F(RenderBodyTest, LatexSpecialCharactersAreWrittenAsTheyCome) {
    std::string text = Esc(0x04) + Jis("＄％＃＆＿＾｛｝～￥") + Esc(0x05) + Esc(0x03);
    EXPECT_EQ(Render(text, {.latex = true}), "$%#&_^{}~\x5C\n");
}

TEST_F(RenderBodyTest, TraceHeadNamesTheTextPosition) {
    PlaceText(Jis("あ") + Esc(0x03), 0x12, 0x7F0);
    Use({.verbose = true});
    EXPECT_EQ(CaptureStdout([&] { Body({0x12, 0x7F0}); }),
              "■本文データ (ブロック00000012 オフセット07F0)\nあ【項目終了】\n");
}

// The tab's parameter is "indent + 1" in four BCD digits; an entry start keeps the tab from
// ending the text.
TEST_F(RenderBodyTest, TabIndentsByItsParameter) {
    struct Case {
        int p1, p2;
        std::string plain, latex;
    };
    const Case cases[] = {
        {0x00, 0x01, "", "\\setlength{\\leftskip}{0zw}\n"},
        {0x00, 0x03, "    ", "\\setlength{\\leftskip}{2zw}\n"},
        {0x00, 0x12, std::string(22, ' '), "\\setlength{\\leftskip}{11zw}\n"},
        {0x00, 0x00, "", "\\setlength{\\leftskip}{-1zw}\n"},
        {0x01, 0x01, std::string(200, ' '), "\\setlength{\\leftskip}{100zw}\n"},
        {0x12, 0x34, std::string(2466, ' '), "\\setlength{\\leftskip}{1233zw}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.p1 << " " << c.p2);
        std::string text = Esc(0x02) + Jis("あ") + Esc(0x0A) + Tab(c.p1, c.p2) + Jis("い") + Esc(0x03);
        EXPECT_EQ(Render(text), "あ\n" + c.plain + "い\n");
        EXPECT_EQ(Render(text, {.latex = true}), "あ" + kLatexLineEnd + c.latex + "い\n");
    }
}

TEST_F(RenderBodyTest, TextEndsByTheEndRules) {
    struct Case {
        const char* name;
        std::string text;
        Mode mode;
        std::string output;
    };
    const std::string a = Jis("あ"), i = Jis("い"), u = Jis("う");
    const std::string lineEnd = Esc(0x0A), entryEnd = Esc(0x03), margin = Tab(0x00, 0x01);
    const Case cases[] = {
        {"entry end", a + entryEnd + i + entryEnd, {}, "あ\n"},
        {"entry start to entry end", Esc(0x02) + a + lineEnd + i + entryEnd + u, {}, "あ\nい\n"},

        {"tab to the margin after line end and text", a + lineEnd + margin + i + entryEnd, {}, "あ\n\n"},
        {"... not after an entry start", Esc(0x02) + a + lineEnd + margin + i + entryEnd, {}, "あ\nい\n"},
        {"... not after a key", KeyStart() + a + lineEnd + margin + i + entryEnd, {}, "あ\nい\n"},
        {"... not before a line end", a + margin + i + entryEnd, {}, "あい\n"},
        {"... not before text", lineEnd + margin + i + entryEnd, {}, "\nい\n"},
        {"... not with -e 2", a + lineEnd + margin + i + entryEnd + u + entryEnd, {.endMarks = 2}, "あ\nいう\n"},
        {"tab to indent 2 is no end", a + lineEnd + Tab(0x00, 0x03) + i + entryEnd, {}, "あ\n    い\n"},
        {"tab to indent -1 is no end", a + lineEnd + Tab(0x00, 0x00) + i + entryEnd, {}, "あ\nい\n"},

        {"key start after line end and text", a + lineEnd + KeyStart() + i + entryEnd, {}, "あ\n\n"},
        {"... also after an entry start", Esc(0x02) + a + lineEnd + KeyStart() + i + entryEnd, {}, "あ\n\n"},
        {"... after a tab to the margin", Esc(0x02) + a + lineEnd + margin + KeyStart() + i + entryEnd, {},
         "あ\n\n"},
        {"... not after a tab to indent 2", Esc(0x02) + a + lineEnd + Tab(0x00, 0x03) + KeyStart() + i + entryEnd,
         {}, "あ\n    い\n"},
        {"the entry's own key", Esc(0x02) + KeyStart() + a + Esc(0x61) + lineEnd + i + entryEnd, {}, "あ\nい\n"},
        {"key start after text before any line end", a + KeyStart() + i + entryEnd, {}, "あい\n"},
        {"key start counts one end of -e 2", a + lineEnd + KeyStart() + i + entryEnd + u, {.endMarks = 2},
         "あ\nい\n"},
        {"key start ends LaTeX text without its opener", a + lineEnd + KeyStart() + i, {.latex = true},
         "あ" + kLatexLineEnd + "\n"},
        {"key start below -e 2 writes its opener", a + lineEnd + KeyStart() + i + entryEnd, {.latex = true, .endMarks = 2},
         "あ" + kLatexLineEnd + "{\\large\\sf\\gt い\n"},

        {"-e 0 reads one unit", a + i + entryEnd, {.endMarks = 0}, "あ\n"},
        {"-e -1 reads one unit", a + i + entryEnd, {.endMarks = -1}, "あ\n"},
        {"-e 0 on an entry end", entryEnd + a, {.endMarks = 0}, "\n"},
        {"-e 3 goes over three entry ends", a + entryEnd + i + entryEnd + u + entryEnd + a + entryEnd,
         {.endMarks = 3}, "あいう\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Render(c.text, c.mode), c.output);
    }
}

TEST_F(RenderBodyTest, HalfWidthRunsWriteHalfWidthForms) {
    struct Case {
        std::string character, plain, latex;
    };
    const Case cases[] = {
        {"Ａ", "A", "A"},
        {"ｚ", "z", "z"},
        {"７", "7", "7"},
        {"カ", "\xB6", "カ"},
        {"が", "\xB6\xDE", "が"},  // two bytes of half width in plain text
        {"。", "\xA1", "。"},
        {"漢", "漢", "漢"},
        {"／", "／", "／"},  // no half-width form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        std::string text = Esc(0x04) + Jis(c.character) + Esc(0x05) + Jis(c.character) + Esc(0x03);
        EXPECT_EQ(Render(text), c.plain + c.character + "\n");
        EXPECT_EQ(Render(text, {.latex = true}), c.latex + c.character + "\n");
    }
}

// Units that are neither JIS characters nor escapes go to the gaiji output as they were read,
// full-width outside a half-width run and half-width inside one.
TEST_F(RenderBodyTest, OtherUnitsAreGaiji) {
    struct Case {
        std::string text;
        Mode mode;
        std::string output;
    };
    const Case cases[] = {
        {Bytes({0xA1, 0x21}), {}, "[zA121]"},
        {Esc(0x04) + Bytes({0xA1, 0x21}) + Esc(0x05), {}, "[hA121]"},
        {Bytes({0x41, 0x0A}), {}, "[z410A]"},
        {Bytes({0x10, 0x41}), {}, "[z1041]"},
        {Bytes({0x80, 0x20}), {}, "[z8020]"},
        {Bytes({0xA1, 0x21}), {.latex = true}, "[zA121]"},
        {Bytes({0x0F, 0x21}), {}, ""},  // below 0x10: only traced
        {Bytes({0x00, 0x00}), {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(Render(Jis("あ") + c.text + Esc(0x03), c.mode), "あ" + c.output + "\n");
    }
    EXPECT_EQ(Render(Bytes({0x0F, 0x21}) + Esc(0x03), {.verbose = true}),
              "■本文データ (ブロック00000001 オフセット0000)\n[z0F21]【項目終了】\n");
}

TEST_F(RenderBodyTest, QzgModeReadsSingleByteCharacters) {
    struct Case {
        const char* name;
        std::string text, output;
    };
    const Case cases[] = {
        {"two letters and an entry end", "AB" + Esc(0x03), "AB\n"},
        {"an escape at an odd offset", "ABC" + Esc(0x03) + "D", "ABC\n"},
        {"JIS pairs stay as they are", "\x24\x22" + Esc(0x03), "$\"\n"},
        {"0x7F and bytes above are gaiji units", "A\x7F" "B" + Bytes({0xA1, 0x21}) + Esc(0x03), "A[z7F42][zA121]\n"},
        {"line end and escapes", "A" + Esc(0x0A) + Esc(0x12) + "B" + Esc(0x03), "A\nB\n"},
        {"a key start after a line end does not end the text", "A" + Esc(0x0A) + KeyStart() + "B" + Esc(0x03),
         "A\nB\n"},
        {"nor does a tab to the margin", "A" + Esc(0x0A) + Tab(0x00, 0x01) + "B" + Esc(0x03), "A\nB\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Render(c.text, {.qzg = true}), c.output);
    }
}

// A text that the book file does not finish ends where the file ends; a unit cut by the end is
// not written.
TEST_F(RenderBodyTest, TextEndsAtTheEndOfTheFile) {
    struct Case {
        const char* name;
        std::string text;
        Mode mode;
        std::string output;
    };
    const Case cases[] = {
        {"no entry end", Jis("あい"), {}, "あい\n"},
        {"-e 3 with one entry end left", Jis("あ") + Esc(0x03) + Jis("い"), {.endMarks = 3}, "あい\n"},
        {"a lone byte at the end", Jis("あ") + "\x24", {}, "あ\n"},
        {"an escape cut after its first byte", Jis("あ") + "\x1F", {}, "あ\n"},
        {"a tab cut in its parameter", Jis("あ") + Bytes({0x1F, 0x09, 0x00}), {.latex = true}, "あ\n"},
        {"a key start without its parameter", Jis("あ") + Bytes({0x1F, 0x41}), {.latex = true}, "あ\n"},
        {"QZG text", "ABC", {.qzg = true}, "ABC\n"},
        {"QZG text cut inside an escape", "AB\x1F", {.qzg = true}, "AB\n"},
        {"empty", "", {}, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Render(c.text, c.mode), c.output);
    }
}

TEST_F(RenderBodyTest, PositionsWithoutTextGiveOnlyTheLineEnd) {
    PlaceText(Jis("あ") + Esc(0x03));
    struct Case {
        uint32_t block;
        uint16_t offset;
    };
    // (0x200001 - 1) * 2048 is 2^32: a position reckoned in 32 bits would read byte 0.
    const Case cases[] = {{0, 0}, {0, 2048}, {2, 0}, {0x200001, 0}, {0xFFFFFFFF, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.block << ":" << c.offset);
        EXPECT_EQ(CaptureStdout([&] { Body({c.block, c.offset}); }), "\n");
    }
    // The file is usable again afterwards.
    EXPECT_EQ(CaptureStdout([&] { Body({1, 0}); }), "あ\n");
}

TEST_F(RenderBodyTest, UnreadableFileGivesOnlyTheLineEnd) {
    file_ = DiscFile::Open("/proc/self/mem");  // opens, but its first page is not mapped
    if (file_ == nullptr) {
        GTEST_SKIP() << "this system does not let a process open its own memory";
    }
    EXPECT_EQ(CaptureStdout([&] { Body({1, 0}); }), "\n");
}

// A run of characters longer than what is read ahead at once and than the run's own buffer is
// written whole, in plain text (converted straight into the console's buffer) and in LaTeX (kept
// in the run's buffer).
TEST_F(RenderBodyTest, LongRunIsWrittenWhole) {
    std::string characters;
    for (int i = 0; i < 200; ++i) {
        characters += i % 2 == 0 ? "亜" : "あ";
    }
    for (bool latex : {false, true}) {
        SCOPED_TRACE(latex ? "LaTeX" : "plain");
        EXPECT_EQ(Render(Jis(characters) + Esc(0x03), {.latex = latex}), characters + "\n");
    }
}

// Where a run of JIS characters ends, eight bytes tested at once: at the first byte outside
// 0x20-0x7F, an odd byte before it left for the decoder; whatever the bytes after that.
TEST(JisCharactersLength, EndsAtTheFirstByteThatIsNoCharacterByte) {
    struct Case {
        const char* name;
        std::string bytes;
        size_t length;
    };
    const std::string eight = "\x24\x22\x24\x24\x30\x21\x7F\x20";  // 0x20 and 0x7F are unit bytes
    const Case cases[] = {
        {"none", "", 0},
        {"two groups of eight", eight + eight, 16},
        {"an odd byte at the end", eight + "\x24\x22\x24", 10},
        {"an escape in the first group", "\x24\x22\x1F\x0A" + eight, 2},
        {"an escape at an odd place", "\x24\x22\x24\x1F" + eight, 2},
        {"an escape in the second group", eight + "\x24\x22\x24\x24\x1F\x03\x24\x22", 12},
        {"an escape after the groups", eight + "\x24\x22\x1F\x03", 10},
        {"a gaiji code", "\x24\x22\xA1\x21" + eight, 2},
        // 0xFF plus 0x60 carries into the byte after it
        {"a high byte before a low one", "\x24\x22\xFF\x1F" + eight, 2},
        {"0x80", "\x24\x22\x24\x24\x80\x21\x24\x22", 4},
        {"0x1F last in its group", "\x24\x22\x24\x24\x24\x26\x24\x1F", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JisCharactersLength(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.length);
    }
}

TEST_F(RenderBodyTest, TextRunsOnAcrossBlocks) {
    PlaceText(Jis("あい") + Esc(0x03), 3, 2046);
    EXPECT_EQ(CaptureStdout([&] { Body({3, 2046}); }), "あい\n");
    EXPECT_EQ(CaptureStdout([&] { Body({4, 0}); }), "い\n");
}

}  // namespace
