// Gaiji end to end, in both builds: the display codes given to the book's fonts and their width,
// the bracket form, the user's table files (their names, their lines, the Unicode map form), the
// template of -mg, the registration of -lg in the store of user-defined characters, books that
// use the same codes, and damaged fonts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "book.h"
#include "fixtures.h"
#include "storedfont.h"

namespace qztest {
namespace {

using mkbook::GaijiFont;
using mkbook::Layout;
using mkbook::NthGaijiCode;
using mkbook::TextStream;

constexpr uint16_t kFirst = 0xA121;

// The JIS form of the first display code of a build.
uint16_t FirstDisplayCode(const Build& build) { return std::string_view(build.program) == "qz" ? 0x7F21 : 0x7621; }

// The Shift-JIS bytes of a display code given in JIS form.
std::string DisplayCode(uint16_t jis) {
    unsigned j1 = jis >> 8, j2 = jis & 0xFF;
    unsigned low = j2 + ((j1 & 1) ? 0x1F : 0x7D);
    low += low >= 0x7F ? 1 : 0;
    unsigned high = ((j1 - 0x21) >> 1) + 0x81;
    high += high > 0x9F ? 0x40 : 0;
    return {static_cast<char>(high), static_cast<char>(low)};
}

// A book of one entry, read がいじ, whose body line is `line`, with the given fonts, on a disc of
// `layout` (fonts as font blocks of the book file, or gaiji files).
mkbook::Disc GaijiDisc(const TextStream& line, const mkbook::BookFonts& fonts, Layout layout = Layout::kCatalog) {
    mkbook::Book book;
    mkbook::AddEntry(book, TextStream(U8(u8"がいじ")), {line}, {.kana = {U8(u8"がいじ")}});
    book.indexes = {{.type = 0x90}};
    if (layout == Layout::kCatalog) {
        book.fonts = fonts;
    }
    mkbook::Disc disc = OneBookDisc(mkbook::BuildBook(book).bytes, layout);
    if (layout == Layout::kCatalogs) {
        if (fonts.halfWidth) {
            disc.books[0].halfWidthGaiji = mkbook::FontBytes(*fonts.halfWidth);
        }
        if (fonts.fullWidth) {
            disc.books[0].fullWidthGaiji = mkbook::FontBytes(*fonts.fullWidth);
        }
    }
    return disc;
}

GaijiFont Font(uint8_t width, size_t count, uint16_t first = kFirst) {
    return {.width = width, .firstCode = first, .glyphs = mkbook::DistinctGlyphs(count, width)};
}

// The entry's body line as the viewer writes it, without the head and the final line end.
std::string BodyLine(const RunResult& result) {
    std::string head = kSource + "がいじ\n";
    if (result.out.compare(0, head.size(), head) != 0 || result.out.size() < head.size() + 2) {
        return "<" + result.out + ">";
    }
    return result.out.substr(head.size(), result.out.size() - head.size() - 2);
}

struct BuildCase {
    Build build;
    Layout layout;
};

std::string CaseName(const BuildCase& c) {
    return std::string(c.build.program) + (c.layout == Layout::kCatalog ? "Catalog" : "Catalogs");
}

void PrintTo(const BuildCase& c, std::ostream* os) { *os << CaseName(c); }

class DisplayCodeTest : public testing::TestWithParam<BuildCase> {};

// 100 half-width and 200 full-width gaiji: the half-width ones get the first display codes, the
// full-width ones those after them, until the build's codes run out (815 DOS/V, 188 PC-9801).
TEST_P(DisplayCodeTest, FontsGetTheBuildsDisplayCodesHalfWidthFirst) {
    const Build& build = GetParam().build;
    TextStream line;
    line.Escape(kHalfWidthStart).Gaiji(kFirst).Gaiji(NthGaijiCode(kFirst, 99)).Escape(kHalfWidthEnd);
    line.Gaiji(kFirst).Gaiji(NthGaijiCode(kFirst, 87)).Gaiji(NthGaijiCode(kFirst, 88)).Gaiji(NthGaijiCode(kFirst, 199));
    DiscDir disc(GaijiDisc(line, {Font(8, 100), Font(16, 200)}, GetParam().layout));
    // display codes step in rows of 94 as book codes do
    uint16_t first = FirstDisplayCode(build);
    auto display = [&](size_t n) { return DisplayCode(NthGaijiCode(first, n)); };
    std::string expected = display(0) + display(99) + display(100) + display(187);
    std::string err;
    if (first == FirstDisplayCode(kDosV)) {
        expected += display(188) + display(299);
    } else {
        // 188 codes: the 89th full-width gaiji and those after it get none
        expected += Format("[z%04lX]", NthGaijiCode(kFirst, 88)) + Format("[z%04lX]", NthGaijiCode(kFirst, 199));
        err = Format("qz98: (文献=小辞典) %04lXから112個の外字がロードできませんでした．\n", NthGaijiCode(kFirst, 88));
    }
    TempDir store;
    std::vector<std::string> environment = {"LC_ALL=C", "XDG_DATA_HOME=" + store.path().string()};
    RunResult plain = RunQz(build, {"-d", disc.path(), "がいじ"}, environment);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(BodyLine(plain), expected);
    RunResult registered = RunQz(build, {"-d", disc.path(), "-lg", "がいじ"}, environment);
    EXPECT_EQ(registered.status, 0);
    EXPECT_EQ(registered.err, err);
    EXPECT_EQ(BodyLine(registered), expected);
}

TEST_P(DisplayCodeTest, WithoutTheMapGaijiAreBracketed) {
    TextStream line;
    line.Gaiji(kFirst).Escape(kHalfWidthStart).Gaiji(kFirst).Escape(kHalfWidthEnd).Gaiji(0x0F21).Gaiji(0xA17E);
    DiscDir disc(GaijiDisc(line, {Font(8, 1), Font(16, 1)}, GetParam().layout));
    RunResult quiet = RunQz(GetParam().build, {"-d", disc.path(), "-ug", "がいじ"});
    EXPECT_EQ(BodyLine(quiet), "[zA121][hA121][zA17E]");
    // a code below 0x10 is written to the trace only; no font is read
    RunResult traced = RunQz(GetParam().build, {"-d", disc.path(), "-v", "-ug", "がいじ"});
    EXPECT_NE(traced.out.find("[z0F21][zA17E]"), std::string::npos) << traced.out;
    EXPECT_EQ(traced.out.find("■外字のロード"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Builds, DisplayCodeTest,
                         testing::Values(BuildCase{kDosV, Layout::kCatalog}, BuildCase{kDosV, Layout::kCatalogs},
                                         BuildCase{kPc98, Layout::kCatalog}, BuildCase{kPc98, Layout::kCatalogs}),
                         [](const auto& info) { return CaseName(info.param); });

// One gaiji more than a build has display codes: the last of its codes goes to the gaiji before
// the last, and the last gaiji has none, so it is bracketed; -lg names it as the one gaiji that
// could not be loaded.
TEST(DisplayCodeRangeTest, TheLastDisplayCodeIsGivenAndNoneAfterIt) {
    struct Case {
        Build build;
        size_t codes;          // display codes of the build
        std::string lastCode;  // its last display code in Shift-JIS (JIS 875F, 777E)
        uint16_t lastGiven;    // book code of the gaiji that gets it
        uint16_t firstLeft;    // book code of the gaiji after it
    };
    const Case cases[] = {
        {kDosV, 815, "\xF4\x7E", 0xA95F, 0xA960},
        {kPc98, 188, "\xEC\x9E", 0xA27E, 0xA321},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build.program);
        ASSERT_EQ(NthGaijiCode(kFirst, c.codes - 1), c.lastGiven);
        ASSERT_EQ(NthGaijiCode(kFirst, c.codes), c.firstLeft);
        TextStream line;
        line.Gaiji(kFirst).Gaiji(c.lastGiven).Gaiji(c.firstLeft);
        DiscDir disc(GaijiDisc(line, {std::nullopt, Font(16, c.codes + 1)}));
        std::string expected = DisplayCode(FirstDisplayCode(c.build)) + c.lastCode + Format("[z%04lX]", c.firstLeft);
        TempDir store;
        std::vector<std::string> environment = {"LC_ALL=C", "XDG_DATA_HOME=" + store.path().string()};
        RunResult plain = RunQz(c.build, {"-d", disc.path(), "がいじ"}, environment);
        EXPECT_EQ(plain.status, 0);
        EXPECT_EQ(plain.err, "");
        EXPECT_EQ(BodyLine(plain), expected);
        RunResult registered = RunQz(c.build, {"-d", disc.path(), "-lg", "がいじ"}, environment);
        EXPECT_EQ(registered.status, 0);
        EXPECT_EQ(registered.err, std::string(c.build.program) + ": (文献=小辞典) " +
                                      Format("%04lXから1個の外字がロードできませんでした．\n", c.firstLeft));
        EXPECT_EQ(BodyLine(registered), expected);
    }
}

TEST(GaijiTraceTest, AssignmentsStandSevenToALine) {
    DiscDir disc(GaijiDisc(TextStream(), {std::nullopt, Font(16, 9, 0xA17D)}));
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-v", "がいじ"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("\n■外字のロード\n外字種類:16(W)x16(H)  先頭コード:A17D  外字数:9\n"
                              "A17D->7F21 A17E->7F22 A221->7F23 A222->7F24 A223->7F25 A224->7F26 A225->7F27\n"
                              "A226->7F28 A227->7F29\n"),
              std::string::npos)
        << result.out;
}

// What -mg writes for one glyph on a Shift-JIS console: a line per row ("●" an inked dot, two
// blanks a blank one), then the line of its table entry, its code after `letter`.
std::string Template(const mkbook::Glyph& glyph, uint16_t code, const std::string& letter = "") {
    std::string text;
    for (const std::string& row : glyph) {
        text += "#\t";
        for (char dot : row.substr(0, row.size() / 8 * 8)) {
            text += dot == mkbook::kInkedDot ? "●" : "  ";
        }
        text += "\n";
    }
    return text + letter + Format("%04lX=\n\n", code);
}

TEST(GaijiTemplateTest, EveryGlyphIsDrawnAsATableTemplate) {
    GaijiFont half = Font(8, 2);
    GaijiFont full = Font(16, 1, 0xB021);
    DiscDir disc(GaijiDisc(TextStream(), {half, full}));
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-mg"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "# 「小辞典」用外字テーブル for QZ.EXE\n\n" + Template(half.glyphs[0], 0xA121) +
                              Template(half.glyphs[1], 0xA122) + Template(full.glyphs[0], 0xB021));
}

// A code that both fonts have gets a line for each width, each marked with the width's letter,
// so that the text filled in applies to that width only; the other codes' lines stay unmarked.
TEST(GaijiTemplateTest, LinesOfCodesInBothFontsCarryTheWidthsLetter) {
    GaijiFont half = Font(8, 2);
    GaijiFont full = Font(16, 2, 0xA122);
    DiscDir disc(GaijiDisc(TextStream(), {half, full}));
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-mg"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "# 「小辞典」用外字テーブル for QZ.EXE\n\n" + Template(half.glyphs[0], 0xA121) +
                              Template(half.glyphs[1], 0xA122, "h") + Template(full.glyphs[0], 0xA122, "z") +
                              Template(full.glyphs[1], 0xA123));
}

// A row of a drawing as a UTF-8 terminal shows it, its columns counted as wcwidth counts them:
// a dot for each two columns, inked unless a blank begins them. A character that wcwidth does
// not know, or columns that end half-way through a dot, end the row with "?".
std::string ShownDots(const std::string& row) {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    locale_t saved = uselocale(utf8);
    std::string dots;
    int column = 0;
    mbstate_t state{};
    for (size_t at = 0; at < row.size();) {
        wchar_t character;
        size_t length = mbrtowc(&character, row.data() + at, row.size() - at, &state);
        int width = length == 0 || length > row.size() - at ? -1 : wcwidth(character);
        if (width < 0) {
            column = -1;
            break;
        }
        if (column % 2 == 0) {
            dots += character == L' ' ? mkbook::kBlankDot : mkbook::kInkedDot;
        }
        column += width;
        at += length;
    }
    uselocale(saved);
    freelocale(utf8);
    return column == 2 * static_cast<int>(dots.size()) ? dots : dots + "?";
}

// On a UTF-8 console an inked dot takes as many columns as a blank one, so every drawing keeps
// its shape: each dot in its place, each row as wide as the glyph.
TEST(GaijiTemplateTest, DrawingsKeepTheirShapeOnAUtf8Console) {
    GaijiFont half = Font(8, 1);
    GaijiFont full = Font(16, 1, 0xB021);
    DiscDir disc(GaijiDisc(TextStream(), {half, full}));
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-mg"}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(result.status, 0);
    std::vector<std::string> shown;
    for (const std::string& line : Lines(result.out)) {
        if (line.rfind("#\t", 0) == 0) {
            shown.push_back(ShownDots(line.substr(2)));
        }
    }
    std::vector<std::string> expected = half.glyphs[0];
    expected.insert(expected.end(), full.glyphs[0].begin(), full.glyphs[0].end());
    EXPECT_EQ(shown, expected);
}

// The table files of a book whose line holds the gaiji A121 (full width, then half width), A122
// and A123, run in a working directory of the test's own.
class TableFileTest : public testing::Test {
protected:
    TableFileTest() : disc_(GaijiDisc(Line(), {std::nullopt, Font(16, 2)})) {}
    static TextStream Line() {
        TextStream line;
        line.Gaiji(kFirst).Escape(kHalfWidthStart).Gaiji(kFirst).Escape(kHalfWidthEnd).Gaiji(0xA122).Gaiji(0xA123);
        return line;
    }
    static void Write(const TempDir& work, const std::string& name, const std::string& text) {
        std::filesystem::path path = work.path() / name;
        std::filesystem::create_directories(path.parent_path());
        WriteFileBytes(path, text);
    }
    RunResult Run(const TempDir& work, std::vector<std::string> options, std::vector<std::string> environment = {}) {
        RunOptions run;
        run.directory = work.path();
        run.environment.insert(run.environment.end(), environment.begin(), environment.end());
        std::vector<std::string> arguments = {"-d", disc_.path()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("がいじ");
        return RunProgram(kDosV.path, arguments, run);
    }
    DiscDir disc_;
};

TEST_F(TableFileTest, LinesGiveTheirTexts) {
    TempDir work;
    Write(work, "JITEN.EGn",
          "# the table of 小辞典\n"
          "A121=甲\n"
          "a121=乙 \r\n"            // lower case, the same code; a blank stays part of the text
          "A122=丙#a comment\n"
          "A123=\n"                 // nothing after "=": passed over
          "A123 no equals sign\n"
          " A123=丁\n"              // a blank before the code: code 0
          "x=戊\n");
    RunResult result = Run(work, {"-tg", "-"});
    EXPECT_EQ(result.status, 0);
    // the later line for A121 wins, in either width; A123 has no text
    EXPECT_EQ(BodyLine(result), "乙 乙 丙[zA123]");
    // the table is traced; with -tg no font is read
    RunResult traced = Run(work, {"-v", "-tg", "-"});
    EXPECT_NE(traced.out.find("\n■外字テーブルのロード\n外字テーブルファイル名:JITEN.EGn\nCODE  対応文字列\n"
                              "A121  '甲'\nA121  '乙 '\nA122  '丙'\n0000  '丁'\n0000  '戊'\n"),
              std::string::npos)
        << traced.out;
    EXPECT_EQ(traced.out.find("■外字のロード"), std::string::npos);
}

// A line whose code follows the map form's letter gives its text to the gaiji of that width only;
// an unmarked line still gives it to both. Of the lines that apply to a width, the last wins.
TEST_F(TableFileTest, MarkedLinesGiveTheirTextsToOneWidth) {
    struct Case {
        const char* name;
        std::string table;
        std::string line;  // A121 full width, A121 half width, A122, A123
    };
    const Case cases[] = {
        {"one line for each width", "hA121=half\nzA121=full\n", "fullhalf[zA122][zA123]"},
        {"a code in lower case", "za121=full\nha121=half\n", "fullhalf[zA122][zA123]"},
        {"a marked line after an unmarked one", "A121=both\nhA121=half\n", "bothhalf[zA122][zA123]"},
        {"an unmarked line after marked ones", "hA121=half\nzA121=full\nA121=both\n", "bothboth[zA122][zA123]"},
        {"the other width's letter", "hA122=half\nzA123=full\n", "[zA121][hA121][zA122]full"},
        {"codes that begin with a hexadecimal letter", "a122=a\nzA123=c\n", "[zA121][hA121]ac"},
    };
    for (const Case& c : cases) {
        TempDir work;
        Write(work, "JITEN.EGn", c.table);
        RunResult result = Run(work, {"-tg", "-"});
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(BodyLine(result), c.line) << c.name;
    }
    // the trace shows a marked line's letter
    TempDir work;
    Write(work, "JITEN.EGn", "hA121=half\nA122=both\n");
    RunResult traced = Run(work, {"-v", "-tg", "-"});
    EXPECT_NE(traced.out.find("CODE  対応文字列\nhA121  'half'\nA122  'both'\n"), std::string::npos) << traced.out;
}

TEST_F(TableFileTest, LongLinesAreReadInPieces) {
    TempDir work;
    Write(work, "JITEN.EGn", "A121=" + std::string(1019, 'x') + "A122=" + "y\n");
    // the first piece ends after 1024 bytes; the rest is a line of its own
    EXPECT_EQ(BodyLine(Run(work, {"-tg", "-"})), std::string(1019, 'x') + std::string(1019, 'x') + "y[zA123]");
}

TEST_F(TableFileTest, NamesAreFoundAsTheRulesSay) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string file;  // below the working directory, written with the line "A121=" and `found`
        std::vector<std::string> environment;
        std::string found;  // the text found, or (longer than one byte) the file name of the error
    };
    const Case cases[] = {
        {"the book's directory name in the working directory", {"-tg", "-"}, "JITEN.EGn", {}, "1"},
        {"LaTeX output takes .EGt", {"-to", "-tg", "-"}, "JITEN.EGt", {}, "2"},
        {"a bare name along VAROVU", {"-tg", "BOOK"}, "two/BOOK.EGn", {"VAROVU=one;two"}, "3"},
        {"a bare name along a VAROVU of colons", {"-tg", "BOOK"}, "two/BOOK.EGn", {"VAROVU=one:two"}, "3"},
        {"a name with an extension along VAROVU", {"-tg", "BOOK.TBL"}, "one/BOOK.TBL", {"VAROVU=one;two"}, "4"},
        {"a directory given with a backslash", {"-tg", "SUB\\BOOK"}, "SUB/BOOK.EGn", {}, "5"},
        {"a dot in the directory is no extension", {"-tg", "SUB.X/BOOK"}, "SUB.X/BOOK.EGn", {}, "6"},
        {"a drive", {"-tg", "A:BOOK"}, "A:BOOK.EGn", {}, "7"},
        {"a name with a directory is not looked for", {"-tg", "SUB\\BOOK"}, "two/SUB/BOOK.EGn", {"VAROVU=two"},
         "SUB\\BOOK.EGn"},
        {"nowhere", {"-tg", "BOOK"}, "three/BOOK.EGn", {"VAROVU=one;two"}, "BOOK.EGn"},
    };
    for (const Case& c : cases) {
        TempDir work;
        Write(work, c.file, "A121=" + c.found + "\n");
        RunResult result = Run(work, c.options, c.environment);
        if (c.found.size() == 1) {
            EXPECT_EQ(result.status, 0) << c.name;
            EXPECT_NE(result.out.find(c.found + c.found + "[zA122]"), std::string::npos) << c.name << "\n" << result.out;
        } else {
            EXPECT_EQ(result.status, 2) << c.name;
            EXPECT_EQ(result.err, UsageText(kDosV, c.found + "という外字テーブルファイルは見つかりません．\n")) << c.name;
        }
    }
}

// The map form: "h" or "z", the code, a tab, the Unicode characters, and a text for consoles that
// cannot show them, both in UTF-8. CODE=text lines keep their meaning in the same file.
TEST_F(TableFileTest, UnicodeMapsGiveRealCharacters) {
    TempDir work;
    Write(work, "MAP.TXT",
          "# a map of the book\n"
          "zA121\tu6F22\n"      // 漢, which Shift-JIS has
          "hA121\tu00E9\te\n"  // é, which it lacks: the text on a Shift-JIS console
          "zA122\tu0061,u0301\t" + U8(u8"〓") + "\n"  // the second character lacks it: the text, in Shift-JIS
          "zA123\t-\t" + U8(u8"é") + "\n"  // no characters, and a text that Shift-JIS lacks: bracketed
          "A124=code line\n");
    struct Case {
        const char* environment;
        std::string line;
    };
    const Case cases[] = {
        {"LC_ALL=C", "漢e〓[zA123]"},
        {"LC_ALL=C.UTF-8", U8(u8"漢é\u0061\u0301é")},
    };
    for (const Case& c : cases) {
        RunOptions run;
        run.directory = work.path();
        run.environment = {c.environment};
        RunResult result = RunProgram(kDosV.path, {"-d", disc_.path(), "-tg", "MAP.TXT", "がいじ"}, run);
        EXPECT_EQ(result.status, 0) << c.environment;
        std::string head = std::string(c.environment) == "LC_ALL=C" ? kSource + "がいじ\n" : U8(u8"『出典：小辞典』\n\nがいじ\n");
        EXPECT_EQ(result.out, head + c.line + "\n\n") << c.environment;
    }
}

// The template of the sample book, whose fonts of both widths begin at A121, filled in the order
// of its drawings (the half-width font's è and à, then the full-width font's warning sign and
// 𩸽, as samples/kitchen.map gives them), is a table that gives each gaiji its own text.
TEST(GaijiSampleTest, TheSampleTemplateFilledInOrderGivesEachGaijiItsText) {
    DiscDir sample(SampleDisc());
    std::vector<std::string> utf8 = {"LC_ALL=C.UTF-8"};
    RunResult made = RunQz(kDosV, {"-d", sample.path(), "-mg"}, utf8);
    ASSERT_EQ(made.status, 0);
    const std::vector<std::string> meanings = {U8(u8"è"), U8(u8"à"), U8(u8"⚠"), U8(u8"𩸽")};
    std::vector<std::string> entries;
    std::string table;
    for (const std::string& line : Lines(made.out)) {
        bool entry = !line.empty() && line[0] != '#' && line.back() == '=';
        if (entry) {
            entries.push_back(line);
        }
        table += line + (entry && entries.size() <= meanings.size() ? meanings[entries.size() - 1] : "") + "\n";
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"hA121=", "hA122=", "zA121=", "zA122="}));
    TempDir work;
    WriteFileBytes(work.path() / "KITCHEN.EGn", table);
    RunOptions run;
    run.directory = work.path();
    run.environment = utf8;
    // (the texts in variables: a check's words are compiled into Shift-JIS, which lacks them)
    struct Lookup {
        std::string keyword;
        std::string text;
    };
    const Lookup lookups[] = {{U8(u8"むにえる"), U8(u8"フランス語のà la meunière（粉屋風）から。")},
                              {U8(u8"ほっけ"), U8(u8"ほっけ【𩸽】")}};
    for (const Lookup& lookup : lookups) {
        RunResult found = RunProgram(kDosV.path, {"-d", sample.path(), "-tg", "-", lookup.keyword}, run);
        EXPECT_EQ(found.status, 0);
        EXPECT_NE(found.out.find(lookup.text), std::string::npos) << found.out;
    }
}

// With no -tg, a book on a UTF-8 console uses the map it finds by itself: qz/maps/DIRECTORY.map,
// in any case, in the user's data directory or a system one, or the image's name with .map beside
// a disc image; a Shift-JIS console, -ug and -tg write what they wrote without it.
TEST(GaijiMapTest, BooksFindTheirMapsByThemselves) {
    TempDir place;
    mkbook::WriteDisc(SampleDisc(), place / "disc");
    ASSERT_NO_FATAL_FAILURE(MakeImage(place / "disc", place / "kitchen.iso"));
    std::string map = ReadFileBytes(std::filesystem::path(QZ_SOURCE_DIR) / "samples/kitchen.map");
    WriteFileBytes(place / "FISH.EGn", "zA122=FISH\n");
    const std::string found = U8(u8"ほっけ【𩸽】");
    struct Case {
        const char* name;
        std::string mapFile;  // below `place`
        std::string drive;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        {"the user's maps", "home/qz/maps/kitchen.map", "disc", {"XDG_DATA_HOME=" + place / "home"}},
        {"a system's maps", "shared/qz/maps/KITCHEN.MAP", "disc", {"XDG_DATA_DIRS=/nowhere:" + place / "shared"}},
        {"beside an image", "kitchen.map", "kitchen.iso", {}},
    };
    for (const Case& c : cases) {
        TempDir data;
        auto Run = [&](const std::vector<std::string>& options, const char* locale) {
            std::vector<std::string> arguments = {"-d", place / c.drive};
            arguments.insert(arguments.end(), options.begin(), options.end());
            arguments.push_back("-t");
            arguments.push_back("ほっけ");
            std::vector<std::string> environment = {locale, "HOME=" + data.path().string()};
            environment.insert(environment.end(), c.environment.begin(), c.environment.end());
            return RunQz(kDosV, arguments, environment);
        };
        const std::vector<std::vector<std::string>> kept = {{}, {"-ug"}, {"-tg", place / "FISH.EGn"}};
        std::vector<RunResult> without;
        for (const auto& options : kept) {
            without.push_back(Run(options, "LC_ALL=C.UTF-8"));
        }
        RunResult shiftJis = Run({}, "LC_ALL=C");
        std::filesystem::path mapFile = place / c.mapFile;
        std::filesystem::create_directories(mapFile.parent_path());
        WriteFileBytes(mapFile, map);
        EXPECT_EQ(without[0].out.find(found), std::string::npos) << c.name;  // a display code
        EXPECT_NE(Run({}, "LC_ALL=C.UTF-8").out.find(found), std::string::npos) << c.name;
        EXPECT_EQ(Run({}, "LC_ALL=C").out, shiftJis.out) << c.name;
        for (size_t i = 1; i < kept.size(); ++i) {
            RunResult with = Run(kept[i], "LC_ALL=C.UTF-8");
            EXPECT_EQ(with.out, without[i].out) << c.name << " " << kept[i][0];
            EXPECT_EQ(with.err, without[i].err) << c.name << " " << kept[i][0];
        }
        std::filesystem::remove(mapFile);
    }
}

// On a UTF-8 console a display code is its Private Use Area character.
TEST(GaijiConsoleTest, DisplayCodesArePrivateUseCharactersOnAUtf8Console) {
    TextStream line;
    line.Gaiji(kFirst).Gaiji(0xA122);
    DiscDir disc(GaijiDisc(line, {std::nullopt, Font(16, 2)}));
    EXPECT_EQ(RunQz(kDosV, {"-d", disc.path(), "がいじ"}, {"LC_ALL=C.UTF-8"}).out,
              U8(u8"『出典：小辞典』\n\nがいじ\n\uE000\uE001\n\n"));
    EXPECT_EQ(RunQz(kPc98, {"-d", disc.path(), "がいじ"}, {"LC_ALL=C.UTF-8"}).out,
              U8(u8"『出典：小辞典』\n\nがいじ\n\uE800\uE801\n\n"));
}

// A run over several books: each book's gaiji print its own display codes and its own table
// texts, though both books use the same codes; the display codes go on counting.
TEST(GaijiBooksTest, EachBookPrintsItsOwnGaiji) {
    TextStream line;
    line.Gaiji(kFirst);
    mkbook::Disc disc = GaijiDisc(line, {std::nullopt, Font(16, 1)});
    mkbook::DiscBook second = disc.books[0];
    second.number = 2;
    second.directory = "JITEN2";
    disc.books.push_back(second);
    DiscDir dir(disc);
    TempDir work;
    WriteFileBytes(work.path() / "JITEN.EGn", "A121=one\n");
    WriteFileBytes(work.path() / "JITEN2.EGn", "A121=two\n");
    RunResult codes = RunQz(kDosV, {"-d", dir.path(), "-b", "a", "がいじ"});
    EXPECT_EQ(codes.out, kSource + "がいじ\n" + DisplayCode(0x7F21) + "\n\n" + kSource + "がいじ\n" + DisplayCode(0x7F22) +
                             "\n\n");
    RunOptions run;
    run.directory = work.path();
    RunResult texts = RunProgram(kDosV.path, {"-d", dir.path(), "-b", "a", "-tg", "-", "がいじ"}, run);
    EXPECT_EQ(texts.out, kSource + "がいじ\none\n\n" + kSource + "がいじ\ntwo\n\n");
}

// Checks that each font's metrics agree with its glyphs: each glyph advances by the width of its
// box, has as many BITMAP lines as its box has rows, each of two hexadecimal digits for every 8
// dots, and FONTBOUNDINGBOX is the smallest box that holds the boxes of all glyphs.
void ExpectMetricsAgree(const std::filesystem::path& font) {
    SCOPED_TRACE(font.string());
    BdfFont read = ReadBdfFont(font);
    ASSERT_FALSE(read.glyphs.empty());
    int left = INT_MAX, bottom = INT_MAX, right = INT_MIN, top = INT_MIN;
    for (const auto& [encoding, glyph] : read.glyphs) {
        SCOPED_TRACE(encoding);
        EXPECT_EQ(glyph.advance, glyph.box.width);
        EXPECT_EQ(glyph.bitmap.size(), static_cast<size_t>(glyph.box.height));
        for (const std::string& row : glyph.bitmap) {
            EXPECT_EQ(row.size(), static_cast<size_t>((glyph.box.width + 7) / 8 * 2)) << row;
        }
        left = std::min(left, glyph.box.x);
        bottom = std::min(bottom, glyph.box.y);
        right = std::max(right, glyph.box.x + glyph.box.width);
        top = std::max(top, glyph.box.y + glyph.box.height);
    }
    EXPECT_EQ(read.box, (BdfBox{right - left, top - bottom, left, bottom}));
}

// Checks that each font's metrics agree and that the font tools of xfonts-utils take it without
// a word on standard error: bdftopcf, as an X server needs it, and fonttosfnt, which reads it
// with FreeType's BDF reader. The tools' part is skipped where they are not installed, so this
// comes last in a test.
void ExpectFontToolsTake(std::initializer_list<std::filesystem::path> fonts) {
    for (const std::filesystem::path& font : fonts) {
        ExpectMetricsAgree(font);
    }
    if (std::system("command -v bdftopcf > /dev/null && command -v fonttosfnt > /dev/null") != 0) {
        GTEST_SKIP() << "bdftopcf or fonttosfnt is not installed (.ci/run installs xfonts-utils)";
    }
    TempDir work;
    std::filesystem::path said = work.path() / "stderr";
    for (const std::filesystem::path& font : fonts) {
        for (const char* tool : {"bdftopcf", "fonttosfnt"}) {
            std::string command = std::string(tool) + " -o '" + (work.path() / "converted").string() + "' '" +
                                  font.string() + "' 2> '" + said.string() + "'";
            EXPECT_EQ(std::system(command.c_str()), 0) << tool << " " << font;
            std::ifstream in(said);
            std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(message, "") << tool << " " << font;
        }
    }
}

// The rows of a drawn glyph as the store keeps them: 16 dots, the left byte first.
std::vector<unsigned> Rows(const mkbook::Glyph& glyph) {
    std::vector<unsigned> rows;
    for (const std::string& row : glyph) {
        unsigned bits = 0;
        for (size_t dot = 0; dot < 16; ++dot) {
            bits = bits << 1 | (dot < row.size() && row[dot] == mkbook::kInkedDot ? 1 : 0);
        }
        rows.push_back(bits);
    }
    return rows;
}

TEST(GaijiStoreTest, RegisteredGlyphsLieInABdfFontAtTheirCodePoints) {
    GaijiFont half = Font(8, 2);
    GaijiFont full = Font(16, 3);
    DiscDir disc(GaijiDisc(TextStream(), {half, full}));
    TempDir store;
    std::vector<std::string> environment = {"LC_ALL=C", "XDG_DATA_HOME=" + store.path().string()};
    for (const Build& build : kBuilds) {
        RunResult result = RunQz(build, {"-d", disc.path(), "-lg"}, environment);
        EXPECT_EQ(result.status, 0) << build.program;
        EXPECT_EQ(result.out + result.err, "") << build.program;
    }
    // a second registration of the same codes replaces their glyphs
    GaijiFont other = Font(16, 4);
    other.glyphs.erase(other.glyphs.begin());
    DiscDir again(GaijiDisc(TextStream(), {half, other}));
    RunResult second = RunQz(kDosV, {"-d", again.path(), "-lg"}, environment);
    EXPECT_EQ(second.status, 0);

    std::filesystem::path dosv = store.path() / "qz" / "gaiji-dosv.bdf";
    std::filesystem::path pc98 = store.path() / "qz" / "gaiji-pc98.bdf";
    auto dosvGlyphs = StoredGlyphs(dosv);
    auto pc98Glyphs = StoredGlyphs(pc98);
    ASSERT_EQ(dosvGlyphs.size(), 5u);
    EXPECT_EQ(dosvGlyphs[0xE000], Rows(half.glyphs[0]));
    EXPECT_EQ(dosvGlyphs[0xE001], Rows(half.glyphs[1]));
    EXPECT_EQ(dosvGlyphs[0xE002], Rows(other.glyphs[0]));
    EXPECT_EQ(dosvGlyphs[0xE004], Rows(other.glyphs[2]));
    ASSERT_EQ(pc98Glyphs.size(), 5u);
    EXPECT_EQ(pc98Glyphs[0xE800], Rows(half.glyphs[0]));
    EXPECT_EQ(pc98Glyphs[0xE804], Rows(full.glyphs[2]));
    ExpectFontToolsTake({dosv, pc98});
}

// Each glyph keeps the width of its font in the store, 8 dots for a half-width glyph and 16 for a
// full-width one, when it is registered and when a later registration reads the store and writes
// it back; the font's bounding box is as wide and as high as its glyphs make it.
TEST(GaijiStoreTest, GlyphsKeepTheirWidths) {
    struct Case {
        const char* name;
        std::vector<mkbook::BookFonts> registrations;  // one run of -lg each, in turn
        std::map<unsigned long, int> advances;         // of the store's glyphs by code point
        BdfBox box;
    };
    GaijiFont tall = {.width = 16, .height = 24, .glyphs = mkbook::DistinctGlyphs(1, 16, 24)};
    const Case cases[] = {
        {"half-width glyphs alone", {{Font(8, 2), std::nullopt}}, {{0xE000, 8}, {0xE001, 8}}, {8, 16, 0, -2}},
        {"both widths", {{Font(8, 2), Font(16, 1)}}, {{0xE000, 8}, {0xE001, 8}, {0xE002, 16}}, {16, 16, 0, -2}},
        {"full-width glyphs of 24 rows", {{Font(8, 1), tall}}, {{0xE000, 8}, {0xE001, 16}}, {16, 24, 0, -2}},
        {"a half-width glyph read back",
         {{Font(8, 2), std::nullopt}, {std::nullopt, Font(16, 1)}},
         {{0xE000, 16}, {0xE001, 8}},
         {16, 16, 0, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir store;
        std::vector<std::string> environment = {"LC_ALL=C", "XDG_DATA_HOME=" + store.path().string()};
        for (const mkbook::BookFonts& fonts : c.registrations) {
            DiscDir disc(GaijiDisc(TextStream(), fonts));
            EXPECT_EQ(RunQz(kDosV, {"-d", disc.path(), "-lg"}, environment).status, 0);
        }
        std::filesystem::path font = store.path() / "qz" / "gaiji-dosv.bdf";
        BdfFont read = ReadBdfFont(font);
        std::map<unsigned long, int> advances;
        for (const auto& [codePoint, glyph] : read.glyphs) {
            advances[codePoint] = glyph.advance;
        }
        EXPECT_EQ(advances, c.advances);
        EXPECT_EQ(read.box, c.box);
        ExpectFontToolsTake({font});
    }
}

// A glyph at a code point that none of the build's display codes takes is dropped when the
// store is read: a store that holds one, however it came there, is written back without it, and
// so as a font that bdftopcf takes.
TEST(GaijiStoreTest, GlyphsOutsideTheBuildsCodePointsAreDropped) {
    struct Case {
        Build build;
        const char* font;
        unsigned long first;  // the code points of the build's first and last display codes
        unsigned long last;
    };
    const Case cases[] = {{kDosV, "gaiji-dosv.bdf", 0xE000, 0xE32E}, {kPc98, "gaiji-pc98.bdf", 0xE800, 0xE8BB}};
    GaijiFont registered = Font(16, 1);
    DiscDir disc(GaijiDisc(TextStream(), {std::nullopt, registered}));
    TempDir store;
    std::filesystem::create_directories(store.path() / "qz");
    std::vector<std::string> environment = {"LC_ALL=C", "XDG_DATA_HOME=" + store.path().string()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build.program);
        // one row each, the entry's number; only the second and the third are the build's
        const std::string encodings[] = {
            std::to_string(c.first - 1),
            std::to_string(c.first + 1),
            std::to_string(c.last),
            std::to_string(c.last + 1),
            "1114112",                                  // U+110000, past Unicode
            "99999999999",                              // past 32 bits
            std::to_string((1ul << 32) + c.first + 1),  // the second's code point, wrapped in 32 bits
            "-1",
            "none",
        };
        std::string text = "STARTFONT 2.1\n";
        for (size_t n = 0; n < std::size(encodings); ++n) {
            text += "STARTCHAR x\nENCODING " + encodings[n] + "\nBBX 16 1 0 -2\nBITMAP\n" + Format("%04lX", n) +
                    "\nENDCHAR\n";
        }
        WriteFileBytes(store.path() / "qz" / c.font, text + "ENDFONT\n");
        EXPECT_EQ(RunQz(c.build, {"-d", disc.path(), "-lg"}, environment).status, 0);
        std::map<unsigned long, std::vector<unsigned>> expected = {
            {c.first, Rows(registered.glyphs[0])}, {c.first + 1, {1}}, {c.last, {2}}};
        EXPECT_EQ(StoredGlyphs(store.path() / "qz" / c.font), expected);
    }
    ExpectFontToolsTake({store.path() / "qz" / "gaiji-dosv.bdf", store.path() / "qz" / "gaiji-pc98.bdf"});
}

// A store that is there keeps its permissions when a registration writes it again; a new one
// gets those that the user's umask leaves of rw-rw-rw-.
TEST(GaijiStoreTest, TheStoreKeepsItsPermissions) {
    struct Case {
        const char* name;
        std::optional<mode_t> existing;  // the mode of the store before the run; none: no store yet
        mode_t umask;
        mode_t expected;
    };
    const Case cases[] = {
        {"a store made private", 0600, 022, 0600},
        {"a store shared with the group", 0640, 077, 0640},
        {"a read-only store", 0444, 022, 0444},
        {"a new store under umask 077", std::nullopt, 077, 0600},
        {"a new store under umask 022", std::nullopt, 022, 0644},
        {"a new store under umask 002", std::nullopt, 002, 0664},
    };
    DiscDir disc(GaijiDisc(TextStream(), {std::nullopt, Font(16, 1)}));
    for (const Case& c : cases) {
        TempDir store;
        std::filesystem::path font = store.path() / "qz" / "gaiji-dosv.bdf";
        if (c.existing) {
            std::filesystem::create_directories(font.parent_path());
            WriteFileBytes(font, "");
            ASSERT_EQ(chmod(font.c_str(), *c.existing), 0);
        }
        mode_t saved = umask(c.umask);  // the run takes the test's umask
        RunResult result =
            RunQz(kDosV, {"-d", disc.path(), "-lg"}, {"LC_ALL=C", "XDG_DATA_HOME=" + store.path().string()});
        umask(saved);
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(StoredGlyphs(font).size(), 1u) << c.name;
        struct stat status {};
        ASSERT_EQ(stat(font.c_str(), &status), 0) << c.name;
        EXPECT_EQ(status.st_mode & 0777, c.expected) << c.name;
    }
}

TEST(GaijiStoreTest, AStoreThatCannotBeWrittenLeavesTheRunAsItWas) {
    TextStream line;
    line.Gaiji(kFirst);
    DiscDir disc(GaijiDisc(line, {std::nullopt, Font(16, 1)}));
    TempDir store;
    WriteFileBytes(store.path() / "qz", "a file where the store's directory would be");
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-lg", "がいじ"}, {"LC_ALL=C", "XDG_DATA_HOME=" + store.path().string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(BodyLine(result), DisplayCode(0x7F21));
}

// Fonts whose headers claim more than the file holds, or glyphs of no size or of any size, are
// read as far as they go: codes are still given by the count, missing bytes are blank dots.
TEST(GaijiDamageTest, DamagedFontsEndCleanly) {
    struct Case {
        const char* name;
        GaijiFont font;
    };
    GaijiFont countPastTheFile = Font(16, 2);
    countPastTheFile.count = 900;
    GaijiFont width0 = Font(16, 2);
    width0.headerWidth = 0;
    GaijiFont width255 = Font(16, 2);
    width255.headerWidth = 255;
    GaijiFont height0 = Font(16, 2);
    height0.headerHeight = 0;
    GaijiFont height200 = Font(16, 2);
    height200.headerHeight = 200;
    const Case cases[] = {{"a count past the file", countPastTheFile},
                          {"width 0", width0},
                          {"width 255", width255},
                          {"height 0", height0},
                          {"height 200", height200}};
    TextStream line;
    line.Gaiji(kFirst).Gaiji(0xA122);
    for (const Case& c : cases) {
        DiscDir disc(GaijiDisc(line, {std::nullopt, c.font}));
        TempDir store;
        for (const Build& build : kBuilds) {
            RunResult result = RunQz(build, {"-d", disc.path(), "-lg", "-mg", "がいじ"},
                                     {"LC_ALL=C", "XDG_DATA_HOME=" + store.path().string()});
            EXPECT_EQ(result.status, 0) << c.name << " " << build.program;
            // a font of 8 dots or fewer is a half-width one: a full-width gaiji finds no code in it
            std::string shown = c.font.headerWidth.value_or(16) > 8
                                    ? DisplayCode(FirstDisplayCode(build))
                                    : std::string("[zA121]");
            EXPECT_NE(result.out.find("がいじ\n" + shown), std::string::npos) << c.name << " " << build.program;
        }
    }
}

// A template draws the glyphs that the font file holds, its padding to a whole block included,
// and lists the codes past its end by their table lines alone.
TEST(GaijiDamageTest, ATemplateDrawsOnlyTheGlyphsTheFileHolds) {
    GaijiFont font = Font(16, 2);
    font.count = 900;
    DiscDir disc(GaijiDisc(TextStream(), {std::nullopt, font}, Layout::kCatalogs));
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-mg"});
    EXPECT_EQ(result.status, 0);
    // one bitmap block holds 64 glyphs of 32 bytes: A121 to A160
    mkbook::Glyph blank(16, std::string(16, '.'));
    EXPECT_NE(result.out.find("A15F=\n\n" + Template(blank, 0xA160) + "A161=\n\nA162=\n\n"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("#", result.out.find("A161=")), std::string::npos);
}

}  // namespace
}  // namespace qztest
