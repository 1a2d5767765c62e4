// The pieces of the local web page: an entry's text and spans as HTML (escaped, well formed
// however the spans of a damaged book lie), a gaiji's glyph read from its font and drawn as SVG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "book.h"
#include "booktext.h"
#include "font.h"
#include "format/bookformat.h"
#include "gaiji/gaiji.h"
#include "platform/discfile.h"
#include "tempdir.h"
#include "text.h"
#include "text/jsonout.h"
#include "web/entryhtml.h"
#include "web/glyphimage.h"

namespace {

using mkbook::U8;
using Span = SpanRecorder::Span;

// --- an entry as HTML ------------------------------------------------------------------------

// Links whose URLs hold what HTML must escape, so that a missing escape shows.
class TestLinks : public EntryLinks {
public:
    // A code has at most four hex digits, so the letter, the digits and the closing zero take 6 of
    // the 8 bytes. Full-width 0xA121 gives "/gaiji/zA121.svg?book=1&x", whose "&" must come out as
    // "&amp;" in an attribute.
    std::string GaijiImage(uint16_t code, bool fullWidth) const override {
        char name[8];
        snprintf(name, sizeof name, "%c%04X", fullWidth ? 'z' : 'h', code);
        return "/gaiji/" + std::string(name) + ".svg?book=1&x";
    }
    // The text goes into the URL as it is, so a quote or "<" in a reference reaches SpansHtml raw
    // and has to be escaped there.
    std::string Reference(std::string_view utf8) const override { return "/lookup?q=" + std::string(utf8); }
};

// The range is half open and counts code points of the text, not bytes. The three last fields
// matter to gaiji only, so they stay zero and false here.
Span Mark(const char* kind, size_t start, size_t end) { return {kind, start, end, 0, false, false}; }
// With `substituted` set, the covered text already stands for the gaiji and is shown as text;
// without it an image takes the text's place.
Span GaijiSpan(size_t start, size_t end, uint16_t code, bool fullWidth, bool substituted = false) {
    return {"gaiji", start, end, code, fullWidth, substituted};
}

// The temporary TestLinks lives until SpansHtml has returned, and the result is a string of its
// own.
std::string Html(std::string_view text, const std::vector<Span>& spans) {
    return SpansHtml(text, spans, TestLinks());
}

// A text with its spans, and the HTML they make.
struct SpansCase {
    const char* name;
    std::string text;
    std::vector<Span> spans;
    std::string html;
};

// Input is plain text, so an "&amp;" in it is escaped once more. Bytes that form no character
// become one U+FFFD apiece, hence two for the cut "\xE3\x81". The literal "a\xFF" "b" is split
// because "b" would otherwise be read as a further hex digit.
TEST(HtmlEscape, EscapesWhatEndsTextOrAttributesAndReplacesBytesThatAreNotUtf8) {
    const struct {
        std::string text, html;
    } cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"say \"hi\" & 'bye'", "say &quot;hi&quot; &amp; &#39;bye&#39;"},
        {"&amp;", "&amp;amp;"},
        {U8(u8"日本語\n"), U8(u8"日本語\n")},
        {"a\xFF" "b", U8(u8"a\uFFFDb")},
        {"\xE3\x81", U8(u8"\uFFFD\uFFFD")},                  // cut short
        {"\xC0\xBC", U8(u8"\uFFFD\uFFFD")},                  // an overlong "<"
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HtmlEscape(c.text), c.html) << c.text;
    }
}

// Elements must nest, so a crossing span is cut in pieces: with emphasis on 0-3 and subscript on
// 2-5, the inner sub closes at 3 together with em and opens again for "de". In the case of broken
// UTF-8, E3 81 counts as one code point though it shows as two U+FFFD, so the key at 2-3 falls on
// "b".
TEST(SpansHtml, SpansBecomeTheirElementsNestedAndSplitWhereTheyCross) {
    // Ends inside the href value; a case adds the escaped link text and the closing quote and
    // bracket.
    const std::string ref = "<a class=\"reference\" href=\"/lookup?q=";
    const SpansCase cases[] = {
        {"no spans", "a<b\n c", {}, "a&lt;b\n c"},
        {"each kind",
         "abcdefg",
         {Mark("emphasis", 0, 1), Mark("key", 1, 2), Mark("subscript", 2, 3), Mark("superscript", 3, 4),
          Mark("match", 4, 5), Mark("reference", 5, 6)},
         "<em>a</em><strong class=\"key\">b</strong><sub>c</sub><sup>d</sup><mark>e</mark>" + ref + "f\">f</a>g"},
        {"nested", "abcd", {Mark("emphasis", 0, 4), Mark("key", 1, 3)}, "<em>a<strong class=\"key\">bc</strong>d</em>"},
        {"at one start the longer outside, whatever the order",
         "abcd",
         {Mark("key", 0, 2), Mark("emphasis", 0, 4)},
         "<em><strong class=\"key\">ab</strong>cd</em>"},
        {"crossing", "abcde", {Mark("emphasis", 0, 3), Mark("subscript", 2, 5)},
         "<em>ab<sub>c</sub></em><sub>de</sub>"},
        {"a reference's pieces link to its whole text",
         "abcd",
         {Mark("emphasis", 0, 2), Mark("reference", 1, 4)},
         "<em>a" + ref + "bcd\">b</a></em>" + ref + "bcd\">cd</a>"},
        {"a reference inside another links to the outer one",
         "abcd",
         {Mark("reference", 0, 4), Mark("reference", 1, 2)},
         ref + "abcd\">abcd</a>"},
        {"a reference's link escaped", "x\"y&<z>'", {Mark("reference", 0, 8)},
         ref + "x&quot;y&amp;&lt;z&gt;&#39;\">x&quot;y&amp;&lt;z&gt;&#39;</a>"},
        {"offsets in code points", U8(u8"日本語"), {Mark("emphasis", 1, 2)}, U8(u8"日<em>本</em>語")},
        {"offsets in code points as counted in bytes that are not UTF-8",
         "a\xE3\x81" "bc",
         {Mark("emphasis", 1, 2), Mark("key", 2, 3)},
         U8(u8"a<em>\uFFFD\uFFFD</em><strong class=\"key\">b</strong>c")},
        {"continuation bytes before the first code point go with it", "\x80" "ab", {Mark("emphasis", 1, 2)},
         U8(u8"\uFFFDa<em>b</em>")},
        {"a span past the end cut at it", "abc", {Mark("emphasis", 2, 10), Mark("reference", 1, SIZE_MAX)},
         "a" + ref + "bc\">b<em>c</em></a>"},
        {"a span wholly past the end, or empty, or of a kind not known",
         "abc",
         {Mark("emphasis", 5, 9), Mark("key", 1, 1), Mark("superscript", 2, 1), Mark("noBreak", 0, 3)},
         "abc"},
        {"line ends stay", "a\nb\n", {Mark("emphasis", 0, 3)}, "<em>a\nb</em>\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Html(c.text, c.spans), c.html) << c.name;
    }
}

// An image cannot be split, so the elements around it are those open where its text starts. A
// match on 0-4 over a gaiji on 2-9 takes in the whole image, while a match from 3 over a gaiji on
// 0-7 begins only after it, at 7.
TEST(SpansHtml, GaijiAreImagesInPlaceOfTheirTextUnlessSubstituted) {
    // The alt text is the text the span covers, and the class follows the span's width flag, not
    // the code.
    const std::string imageA121 = "<img class=\"gaiji full\" src=\"/gaiji/zA121.svg?book=1&amp;x\" alt=\"[zA121]\">";
    const SpansCase cases[] = {
        {"full-width", "a[zA121]b", {GaijiSpan(1, 8, 0xA121, true)}, "a" + imageA121 + "b"},
        {"half-width, its text as alt escaped",
         "\"<&>",
         {GaijiSpan(0, 4, 0xAF7E, false)},
         "<img class=\"gaiji half\" src=\"/gaiji/hAF7E.svg?book=1&amp;x\" alt=\"&quot;&lt;&amp;&gt;\">"},
        {"substituted", U8(u8"a★<b"), {GaijiSpan(1, 2, 0xA121, true, true)}, U8(u8"a★&lt;b")},
        {"inside a reference, whose link holds its text",
         "x[zA121]",
         {Mark("reference", 0, 8), GaijiSpan(1, 8, 0xA121, true)},
         "<a class=\"reference\" href=\"/lookup?q=x[zA121]\">x" + imageA121 + "</a>"},
        {"a match ending inside its text",
         "ab[zA121]c",
         {GaijiSpan(2, 9, 0xA121, true), Mark("match", 0, 4)},
         "<mark>ab" + imageA121 + "</mark>c"},
        {"a match beginning inside its text", "[zA121]c", {GaijiSpan(0, 7, 0xA121, true), Mark("match", 3, 8)},
         imageA121 + "<mark>c</mark>"},
        {"past the end", "ab", {GaijiSpan(2, 9, 0xA121, true)}, "ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Html(c.text, c.spans), c.html) << c.name;
    }
}

// An entry rendered by the body decoder into a SpanRecorder: its spans fit its UTF-8 text.
class RecordedEntryTest : public booktext::BookTextTest {};

TEST_F(RecordedEntryTest, TheRecordedSpansOfAnEntryFitItsText) {
    using namespace booktext;
    // The gaiji stands as a raw two-byte code among the JIS text. The recorder turns it into the
    // seven characters "[zA121]", which the link's query keeps and the image shows as its alt
    // text.
    PlaceText(KeyStart() + Jis("見出し") + Esc(0x61) + Esc(0x0A) + Esc(0x12) + Jis("強") + Esc(0x13) + Esc(0x42) +
              Jis("参照") + Bytes({0xA1, 0x21}) + Esc(0x62) + Jis("。") + Esc(0x03));
    Use({});
    Utf8Conversion conversion;
    SpanRecorder recorder(conversion);
    RenderBody(*file_, {1, 0}, BodyReading{false, 1, TraceOf()}, Gaiji(), recorder);
    // Comparing the whole string checks both halves at once: had the recorder counted offsets in
    // bytes, the three-byte kana and kanji would shift the tags.
    EXPECT_EQ(SpansHtml(recorder.Utf8(), recorder.Spans(), TestLinks()),
              U8(u8"<strong class=\"key\">見出し</strong>\n<em>強</em><a class=\"reference\" "
                 u8"href=\"/lookup?q=参照[zA121]\">参照<img class=\"gaiji full\" "
                 u8"src=\"/gaiji/zA121.svg?book=1&amp;x\" alt=\"[zA121]\"></a>。\n"));
}

// What an HTML text of SpansHtml shows: its text (tags taken out, escapes read), the names of the
// elements around each byte of it, its images, and what is wrong with its tags.
struct Shown {
    std::string text;
    // Runs parallel to `text`, one set per byte. Being sets, they ignore the order of nesting and
    // an element nested in its own kind.
    std::vector<std::set<std::string>> around;
    size_t images = 0;
    // Empty for well-formed HTML.
    std::vector<std::string> faults;
};

// The character that an escape at the start of `html` stands for, and its length; 0 for none.
std::pair<char, size_t> Unescaped(std::string_view html) {
    // These five are the only escapes accepted; an "&" that begins anything else is reported by
    // Show as unescaped.
    const std::pair<std::string_view, char> escapes[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    for (const auto& [escape, character] : escapes) {
        if (html.substr(0, escape.size()) == escape) {
            return {character, escape.size()};
        }
    }
    return {0, 0};
}

// A single pass with a stack of open elements. A tag is taken to end at the first ">", so one left
// raw in an attribute value would cut the tag short and spill the rest into the text, where the
// comparison catches it.
Shown Show(std::string_view html) {
    Shown shown;
    std::vector<std::string> open;
    // No step in the loop header: a tag moves `i` past its ">", and text moves it by the length of
    // the character or escape.
    for (size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            size_t end = html.find('>', i);
            if (end == std::string_view::npos) {
                shown.faults.push_back("a tag without its end");
                break;
            }
            std::string tag(html.substr(i + 1, end - i - 1));
            // Without a space, find gives npos and the whole tag is the name, as in "em" or "/em".
            std::string name = tag.substr(0, tag.find(' '));
            i = end + 1;
            // An img has no end tag, so it must not go on the stack.
            if (name == "img") {
                ++shown.images;
            } else if (name[0] != '/') {
                // HTML does not allow one link within another, however many elements lie between,
                // so the whole stack is searched and not just its top.
                if (name == "a" && std::find(open.begin(), open.end(), "a") != open.end()) {
                    shown.faults.push_back("a link inside a link");
                }
                open.push_back(name);
            } else if (open.empty() || open.back() != name.substr(1)) {
                // The stack stays as it is, so one wrong end tag may bring further faults after
                // it.
                shown.faults.push_back("<" + name + "> closes " + (open.empty() ? "nothing" : open.back()));
            } else {
                open.pop_back();
            }
            continue;
        }
        auto [character, length] = html[i] == '&' ? Unescaped(html.substr(i)) : std::pair<char, size_t>{html[i], 1};
        // The length tells a raw ">" (1) from one read out of "&gt;" (4). A length of 0 means an
        // "&" that starts no known escape.
        if (length == 0 || (character == '>' && length == 1)) {
            shown.faults.push_back("an unescaped " + std::string(1, html[i]));
            // Without this a bare "&" would hold the loop in place for good. Its zero character
            // still joins the text, which keeps `text` and `around` equally long.
            length = 1;
        }
        shown.text += character;
        shown.around.emplace_back(open.begin(), open.end());
        i += length;
    }
    if (!open.empty()) {
        shown.faults.push_back("elements left open");
    }
    return shown;
}

// Spans of every kind laid at random over a text, some crossing, some past its end: the HTML is
// well formed, shows the text but what images hide, and puts each character inside the elements
// of the kinds of the spans that cover it.
TEST(SpansHtml, SpansLaidAnyWayGiveWellFormedHtmlAroundTheRightText) {
    // ASCII only, so that a span's offset, a byte of the text and an index into the vectors below
    // are the same number.
    const std::string text = "abcdefghijkl";
    // A null element means that the kind wraps nothing: a gaiji becomes an image or plain text,
    // and noBreak leaves no trace.
    const std::pair<const char*, const char*> kinds[] = {
        {"emphasis", "em"}, {"key", "strong"}, {"reference", "a"}, {"subscript", "sub"},
        {"superscript", "sup"}, {"match", "mark"}, {"gaiji", nullptr}, {"noBreak", nullptr}};
    // The fixed seed makes a failing trial come back when the test is run again.
    std::mt19937 random(7);
    // Gives 0 to n - 1. `n` must not be 0, since n - 1 would wrap to the largest size_t.
    auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<Span> spans;
        // What the HTML should show, worked out character by character without any nesting: the
        // elements around a character, and whether an image hides it.
        std::vector<std::set<std::string>> covering(text.size());
        std::vector<bool> hidden(text.size());
        size_t images = 0;
        for (size_t n = below(7); n > 0; --n) {
            const auto& [kind, element] = kinds[below(std::size(kinds))];
            // Both ends are drawn from 0 to 14 over 12 characters, so spans may run past the end,
            // be empty or have their end before their start.
            Span span = Mark(kind, below(text.size() + 3), below(text.size() + 3));
            span.substituted = below(2) == 1;
            spans.push_back(span);
            bool image = std::string_view(kind) == "gaiji" && !span.substituted;
            // Images are counted by span, not by character: gaiji on 2-5 and 3-6 make two images
            // though they hide some of the same text. An empty or reversed span, or one starting
            // at 12 or later, makes none.
            images += image && span.start < std::min(span.end, text.size()) ? 1 : 0;
            for (size_t i = span.start; i < std::min(span.end, text.size()); ++i) {
                hidden[i] = hidden[i] || image;
                if (element != nullptr) {
                    // Two overlapping spans of one kind leave a single name in the set, as they do
                    // in Shown::around.
                    covering[i].insert(element);
                }
            }
        }
        std::string html = Html(text, spans);
        Shown shown = Show(html);
        std::string shownText;
        std::vector<std::set<std::string>> shownAround;
        // Hidden characters are left out of both lists, so their indexes keep in step with those
        // of Shown.
        for (size_t i = 0; i < text.size(); ++i) {
            if (!hidden[i]) {
                shownText += text[i];
                shownAround.push_back(covering[i]);
            }
        }
        // ASSERT ends the test at the first bad trial, with its HTML in the message, instead of
        // reporting up to 2000 of them.
        ASSERT_EQ(shown.faults, std::vector<std::string>{}) << html;
        ASSERT_EQ(shown.text, shownText) << html;
        ASSERT_EQ(shown.around, shownAround) << html;
        ASSERT_EQ(shown.images, images) << html;
    }
}

// A damaged text may open spans without end: many emphases, many keys inside them, then the ends
// of the emphases, each of which crosses every key. The HTML stays well formed and grows with the
// text, not with its square.
TEST(SpansHtml, SpansOpenedWithoutEndCrossingEachOtherStayInBounds) {
    constexpr int kSpansOfEachKind = 2000;
    Utf8Conversion conversion;
    SpanRecorder recorder(conversion);
    // Three passes: 2000 emphases open, then 2000 keys inside them, then the emphases end while no
    // key has been closed by a code.
    for (uint8_t code : {kEmphasisStart, kKeyStart, kEmphasisEnd}) {
        for (int i = 0; i < kSpansOfEachKind; ++i) {
            recorder.Markup(code);
            // A character after each code keeps the spans from being empty or sharing their
            // offsets.
            recorder.Text("x");
        }
    }
    std::string html = SpansHtml(recorder.Utf8(), recorder.Spans(), TestLinks());
    Shown shown = Show(html);
    EXPECT_EQ(shown.faults, std::vector<std::string>{});
    EXPECT_EQ(shown.text, recorder.Utf8());
    // Closing and reopening 2000 keys at 2000 emphasis ends would write 29 bytes of tags each
    // time, about 116 million in all. The limit for 4000 spans is 4 million.
    EXPECT_LT(html.size(), 1000u * recorder.Spans().size());
}

// --- a gaiji's glyph --------------------------------------------------------------------------

// The ink of an SVG document of GlyphSvg: its path's data, empty when it has none.
std::string Ink(const std::string& svg) {
    // The space before the "d" keeps the search from stopping at an attribute whose name merely
    // ends in "d". The four characters of the pattern are skipped, and the data runs to the next
    // quote.
    size_t start = svg.find(" d=\"");
    return start == std::string::npos ? "" : svg.substr(start + 4, svg.find('"', start + 4) - start - 4);
}

TEST(GlyphSvg, IsADocumentOfTheGlyphsSizeWithARectangleForEachRunOfInk) {
    // A row of 10 dots takes two bytes, the highest bit leftmost. C0 40 inks columns 0, 1 and 9,
    // giving the runs "M0 0h2" and "M9 0h1"; 00 80 inks column 8 of the second row.
    GaijiGlyph glyph{10, 2, {0xC0, 0x40, 0x00, 0x80}};
    EXPECT_EQ(GlyphSvg(glyph),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"2\" viewBox=\"0 0 10 2\" "
              "shape-rendering=\"crispEdges\"><path fill=\"#000\" d=\"M0 0h2v1h-2zM9 0h1v1h-1zM8 1h1v1h-1z\"/>"
              "</svg>\n");
    const struct {
        const char* name;
        GaijiGlyph glyph;
        // The expected path data. In the case across bytes, 01 80 inks columns 7 and 8, which must
        // join into one run of 2; at width 10, 00 FF counts only for columns 8 and 9.
        std::string ink;
    } cases[] = {
        {"blank", {8, 2, {0x00, 0x00}}, ""},
        {"a whole row", {8, 2, {0x00, 0xFF}}, "M0 1h8v1h-8z"},
        {"a run across bytes", {16, 1, {0x01, 0x80}}, "M7 0h2v1h-2z"},
        {"bits past the width are no dots", {10, 1, {0x00, 0xFF}}, "M8 0h2v1h-2z"},
        {"rows the glyph lacks are blank", {8, 3, {0x81}}, "M0 0h1v1h-1zM7 0h1v1h-1z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ink(GlyphSvg(c.glyph)), c.ink) << c.name;
    }
}

// The rows of a glyph drawn for the book writer, as ReadGaijiGlyph gives them.
std::vector<uint8_t> RowsOf(const mkbook::GaijiFont& font, size_t n) {
    // A font is written with glyph `n` alone, so its rows follow straight after the header block
    // whatever `n` is. `n` must be below the number of glyphs.
    std::string bitmap = mkbook::FontBytes({.width = font.width, .height = font.height, .glyphs = {font.glyphs[n]}});
    return {bitmap.begin() + kBlockSize, bitmap.begin() + kBlockSize + GlyphSize(font.width, font.height)};
}

// A book whose font areas hold a half-width and a full-width font with codes in common.
class GaijiGlyphTest : public ::testing::Test {
protected:
    void SetUp() override {
        mkbook::Book book;
        mkbook::AddEntry(book, U8(u8"あ"), {}, {.kana = {U8(u8"あ")}});
        book.indexes.push_back({.type = 0x90});
        book.fonts = {.halfWidth = half_, .fullWidth = full_};
        mkbook::BookImage image = mkbook::BuildBook(book);
        qztest::WriteFileBytes(dir_ / "book", image.bytes);
        file_ = DiscFile::Open(dir_ / "book");
        // A fatal failure here keeps the test body from running with a null file.
        ASSERT_NE(file_, nullptr);
        // The places borrow the file through a plain pointer, so `file_` has to stay open as long
        // as they are used.
        fonts_ = {{file_.get(), image.halfWidthFont->startBlock}, {file_.get(), image.fullWidthFont->startBlock}};
    }

    // The fonts of a gaiji file alone whose bytes are `bytes`.
    std::vector<FontPlace> FileFont(const std::string& bytes) {
        // Replacing `gaijiFile_` destroys the file opened by the previous call, so places returned
        // earlier must no longer be used.
        qztest::WriteFileBytes(dir_ / "gaiji", bytes);
        gaijiFile_ = DiscFile::Open(dir_ / "gaiji");
        // Blocks count from 1: the font's header is at the very start of the file.
        return {{gaijiFile_.get(), 1}};
    }

    // Three glyphs from the default first code cover A121 to A123.
    const mkbook::GaijiFont half_{.width = 8, .glyphs = mkbook::DistinctGlyphs(3, 8)};
    // The second byte of a code runs from 21 to 7E, 94 to a row. Glyphs 0 and 1 are therefore A17D
    // and A17E, glyph 2 is A221, and A260 is glyph 2 + 63 = 65.
    const mkbook::GaijiFont full_{.firstCode = 0xA17D, .glyphs = mkbook::DistinctGlyphs(100)};
    // Declared before the files, so that they are destroyed first and the directory after them.
    qztest::TempDir dir_;
    std::unique_ptr<DiscFile> file_;
    std::unique_ptr<DiscFile> gaijiFile_;
    std::vector<FontPlace> fonts_;
};

TEST_F(GaijiGlyphTest, AGlyphIsReadFromTheFontOfItsWidthByItsCode) {
    const struct {
        uint16_t code;
        bool fullWidth;
        int width;
        std::vector<uint8_t> rows;  // empty: none
    } cases[] = {
        {0xA121, false, 8, RowsOf(half_, 0)},
        {0xA123, false, 8, RowsOf(half_, 2)},
        {0xA17D, true, 16, RowsOf(full_, 0)},
        {0xA221, true, 16, RowsOf(full_, 2)},   // after A17E the next row
        {0xA260, true, 16, RowsOf(full_, 65)},
        {0xA124, false, 0, {}},                 // past the count
        {0xA17C, true, 0, {}},                  // before the first code
        {0xA121, true, 0, {}},                  // only in the other width
        {0xA17F, true, 0, {}},                  // no code of a row
    };
    for (const auto& c : cases) {
        std::optional<GaijiGlyph> glyph = ReadGaijiGlyph(fonts_, c.code, c.fullWidth);
        if (c.rows.empty()) {
            // The loop goes on at once, since an absent glyph must not be dereferenced below.
            EXPECT_FALSE(glyph) << std::hex << c.code;
            continue;
        }
        ASSERT_TRUE(glyph) << std::hex << c.code;
        EXPECT_EQ(glyph->width, c.width) << std::hex << c.code;
        EXPECT_EQ(glyph->height, 16) << std::hex << c.code;
        EXPECT_EQ(glyph->rows, c.rows) << std::hex << c.code;
    }
    // With no fonts at all there is nothing to find, and no failure either.
    EXPECT_FALSE(ReadGaijiGlyph({}, 0xA121, true));
}

// A damaged font gives no glyph or one no larger than its header's bytes can claim, with blank
// dots where the file ends.
TEST_F(GaijiGlyphTest, ADamagedFontGivesNoGlyphOrABoundedOne) {
    const std::vector<mkbook::Glyph> one = mkbook::DistinctGlyphs(1);
    // The header claims 65535 glyphs where one is stored. A221 is glyph 94, which would begin 94 *
    // 32 = 3008 bytes after the header block.
    std::string claimingMore = mkbook::FontBytes({.glyphs = one, .count = 0xFFFF});
    // A width of 255 is cut to 31 whole bytes, or 248 dots, so a glyph takes 31 * 255 = 7905 bytes
    // and the third one, A123, would begin 15810 bytes after the header block.
    std::string huge = mkbook::FontBytes({.glyphs = one, .count = 0xFFFF, .headerWidth = 255, .headerHeight = 255});
    std::string whole = mkbook::FontBytes({.glyphs = one});
    const struct {
        const char* name;
        std::string bytes;
        uint16_t code;
        int width, height;
        std::vector<uint8_t> rows;  // empty: none
    } cases[] = {
        {"a count past the file's end", claimingMore, 0xA221, 0, 0, {}},
        {"a glyph past the file's end", huge, 0xA123, 0, 0, {}},
        {"the largest width and height", huge, 0xA121, 248, 255, [] {
             // The file holds far fewer bytes than this; the dots it lacks must read as blank, not
             // make the glyph fail.
             std::vector<uint8_t> rows(31 * 255);
             rows[1] = 0x01;  // DistinctGlyphs: glyph 0 shows 1
             return rows;
         }()},
        {"a glyph cut by the file's end", whole.substr(0, kBlockSize + 2), 0xA121, 16, 16, [] {
             // Only the first row's two bytes are left in the file, and the other 30 are expected
             // as zeros.
             std::vector<uint8_t> rows(32);
             rows[1] = 0x01;
             return rows;
         }()},
        {"a width of no whole byte", mkbook::FontBytes({.glyphs = one, .headerWidth = 7}), 0xA121, 0, 0, {}},
        {"a height of 0", mkbook::FontBytes({.glyphs = one, .headerHeight = 0}), 0xA121, 0, 0, {}},
        {"a header cut short, counting no glyph", whole.substr(0, kFontCountOffset + 1), 0xA121, 0, 0, {}},
    };
    for (const auto& c : cases) {
        // Asks for the width that the header itself claims, so that a case without a glyph fails
        // for its own damage and not for a mismatch of width. The size is tested first because a
        // header may be cut short, and the cast keeps 255 from turning negative where char is
        // signed.
        bool fullWidth = c.bytes.size() > kFontWidthOffset && static_cast<uint8_t>(c.bytes[kFontWidthOffset]) > 8;
        std::optional<GaijiGlyph> glyph = ReadGaijiGlyph(FileFont(c.bytes), c.code, fullWidth);
        if (c.rows.empty()) {
            EXPECT_FALSE(glyph) << c.name;
            continue;
        }
        ASSERT_TRUE(glyph) << c.name;
        EXPECT_EQ(glyph->width, c.width) << c.name;
        EXPECT_EQ(glyph->height, c.height) << c.name;
        EXPECT_EQ(glyph->rows, c.rows) << c.name;
    }
}

}  // namespace
