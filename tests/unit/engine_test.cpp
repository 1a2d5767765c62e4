// The engine in one process: discs of both catalog layouts read one after the other, each with
// its own books, numbers and gaiji; a stop in the middle of a lookup that leaves nothing behind
// for the next lookup; the hit sets that narrow a lookup keyword by keyword; and the words of a
// query line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "book.h"
#include "capture.h"
#include "cli/cmdline.h"
#include "cli/querystream.h"
#include "disc.h"
#include "engine/extern.h"
#include "engine/lookup.h"
#include "engine/print.h"
#include "font.h"
#include "format/bookformat.h"
#include "search/hitlist.h"
#include "tempdir.h"
#include "text.h"
#include "warnings.h"

namespace {

using mkbook::TextStream;
using mkbook::U8;

// --- discs and lookups ------------------------------------------------------------------------

// A disc written below a temporary directory of its own.
class WrittenDisc {
public:
    explicit WrittenDisc(const mkbook::Disc& disc) { mkbook::WriteDisc(disc, dir_.path()); }
    std::string Path() const { return dir_.path().string(); }

private:
    qztest::TempDir dir_;
};

// An entry: its head (also its key), its body line, and a gaiji of the full-width font after the
// line when `gaiji` is not 0.
struct BookEntry {
    const char8_t* head;
    const char8_t* line;
    uint16_t gaiji = 0;
};

// A book of `entries` with a forward and a backward kana index and no condition index.
mkbook::Book BookOf(const std::vector<BookEntry>& entries) {
    mkbook::Book book;
    for (const BookEntry& wanted : entries) {
        TextStream line(U8(wanted.line));
        if (wanted.gaiji != 0) {
            line.Gaiji(wanted.gaiji);
        }
        mkbook::AddEntry(book, TextStream(U8(wanted.head)), {line}, {.kana = {U8(wanted.head)}});
    }
    book.indexes = {{.type = 0x90}, {.type = 0x70}};
    return book;
}

mkbook::GaijiFont FontOf(uint8_t width, size_t count) {
    return {.width = width, .glyphs = mkbook::DistinctGlyphs(count, width)};
}

// The book `book` as entry `number` of a catalog, in the directory `directory`; its fonts are
// font blocks of the book file in the first layout and gaiji files in the second.
mkbook::DiscBook OnDisc(mkbook::Book book, mkbook::Layout layout, int number, const char8_t* title,
                        const std::string& directory, const mkbook::BookFonts& fonts) {
    mkbook::DiscBook entry;
    entry.number = number;
    entry.title = U8(title);
    entry.directory = directory;
    if (layout == mkbook::Layout::kCatalog) {
        book.fonts = fonts;
    } else {
        if (fonts.halfWidth) {
            entry.halfWidthGaiji = mkbook::FontBytes(*fonts.halfWidth);
        }
        if (fonts.fullWidth) {
            entry.fullWidthGaiji = mkbook::FontBytes(*fonts.fullWidth);
        }
    }
    entry.bookFile = mkbook::BuildBook(book).bytes;
    return entry;
}

// A disc of the first layout, whose entries are numbered 5 and 7 by their number bytes. The
// fruit book has a full-width font of two gaiji: A121 and A122 get the first two display codes.
mkbook::Disc FirstLayoutDisc() {
    const auto layout = mkbook::Layout::kCatalog;
    mkbook::Disc disc;
    disc.layout = layout;
    disc.books = {
        OnDisc(BookOf({{u8"にんじん", u8"赤い根"}}), layout, 5, u8"野菜辞典", "YASAI", {}),
        OnDisc(BookOf({{u8"りんご", u8"赤い果物", 0xA122},
                       {u8"みかん", u8"黄色い果物"},
                       {u8"りんごあめ", u8"祭りの菓子"}}),
               layout, 7, u8"果物辞典", "KUDAMONO", {.fullWidth = FontOf(16, 2)}),
    };
    return disc;
}

// A disc of the second layout, whose entries are numbered by their places, 1 and 2, whatever
// their number bytes. The tree book has a half-width font of one gaiji, which gets the first
// display code, and a full-width font of two: A122 gets the third.
mkbook::Disc SecondLayoutDisc() {
    const auto layout = mkbook::Layout::kCatalogs;
    mkbook::Disc disc;
    disc.layout = layout;
    disc.books = {
        OnDisc(BookOf({{u8"りんご", u8"海にはない"}}), layout, 5, u8"海の辞典", "UMI", {}),
        OnDisc(BookOf({{u8"りんご", u8"木になる実", 0xA122}, {u8"りんどう", u8"秋の花"}}), layout, 7,
               u8"木の辞典", "KI", {.halfWidth = FontOf(8, 1), .fullWidth = FontOf(16, 2)}),
    };
    return disc;
}

// The second and third DOS/V display codes, 7F22 and 7F23, in Shift-JIS.
const std::string kDisplayCode2 = "\xF0\x41";
const std::string kDisplayCode3 = "\xF0\x42";

// What one lookup gave, as one text: standard output, the hits counted, how it stopped (if it
// did), whatever reached standard error (nothing should), the warnings, and the title of the book
// the session chose last when it is not the one of a book written or stopped in.
std::string Lookup(Session& session, warnings::RecordingReporter& reporter,
                   const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {"qz", "-d", session.TheDisc().Path()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    Settings settings;
    KeyList keyList;
    ParseCmdLine(words, words.size(), settings, keyList);
    size_t hits = 0;
    std::optional<Stop> stop;
    std::string out;
    reporter.warnings.clear();
    std::string err = CaptureConsole(kStderr, [&] {
        out = CaptureStdout([&] {
            try {
                RunLookup(session, settings, keyList, nullptr, hits);
            } catch (const Stop& thrown) {
                stop = thrown;
            }
        });
    });
    std::string result = out + "[hits " + std::to_string(hits) + "]";
    if (stop) {
        result += "[stop " + std::to_string(static_cast<int>(stop->kind)) + " status " +
                  std::to_string(stop->status) + " (" + (stop->titled ? stop->bookTitle : "untitled") + ") " +
                  stop->message + "]";
    }
    result += err.empty() ? "" : "[stderr " + err + "]";
    for (const warnings::Warning& warning : reporter.warnings) {
        result += "[warning (" + warning.bookTitle + ") " + warning.message + "]";
    }
    bool named = stop ? stop->bookTitle == session.LastTitle()
                      : out.find("『出典：" + session.LastTitle() + "』") != std::string::npos;
    if (!named) {
        result += "[last title " + session.LastTitle() + "]";
    }
    return result;
}

// What a lookup gives in a process of its own: on a session just opened.
std::string FreshLookup(const std::string& drivePath, const std::vector<std::string>& arguments) {
    warnings::RecordingReporter reporter;
    Session session(drivePath, false, reporter);
    return Lookup(session, reporter, arguments);
}

// A lookup that ran to its end with `hits` hits written as `out`.
std::string Found(const std::string& out, size_t hits) { return out + "[hits " + std::to_string(hits) + "]"; }

// A lookup that stopped with `message` and status 2 in the book `title`, having written nothing.
std::string Stopped(const std::string& title, const std::string& message) {
    return "[hits 0][stop " + std::to_string(static_cast<int>(Stop::Kind::kMessage)) + " status 2 (" + title + ") " +
           message + "]";
}

const std::string kApple = "りんご\n赤い果物" + kDisplayCode2 + "\n\n";
const std::string kCandyApple = "りんごあめ\n祭りの菓子\n\n";
const std::string kFruitSource = "『出典：果物辞典』\n\n";
const std::string kTreeSource = "『出典：木の辞典』\n\n";
const std::string kTreeApple = "りんご\n木になる実" + kDisplayCode3 + "\n\n";

// The stop of a request (upper-cased) that names no book of a disc of several: taken as a
// directory name, it has no book file.
std::string NoBook(const std::string& request) {
    return Stopped("",
                   request + "というディレクトリ名も文献No.も見つからないので，STARTファイルがオープンできません．\n");
}

// Each disc's layout decides how its catalog is read, what its book numbers are, where its book
// files and its gaiji fonts are; a disc read after another is read as it is, and the first one
// reads as before after the second.
TEST(EngineDiscs, DiscsOfBothLayoutsAreReadOneAfterTheOtherInOneProcess) {
    WrittenDisc first(FirstLayoutDisc());
    WrittenDisc second(SecondLayoutDisc());
    struct Case {
        std::vector<std::string> arguments;
        std::string onFirst;   // what the first disc gives
        std::string onSecond;  // what the second disc gives
    };
    // Book 7 is a number of the first disc only, book 2 a number of the second only.
    const Case cases[] = {
        {{"-b", "7", "りんご*"}, Found(kFruitSource + kApple + kCandyApple, 2), NoBook("7")},
        {{"-b", "2", "りんご"}, NoBook("2"), Found(kTreeSource + kTreeApple, 1)},
        {{"-b", "KUDA", "*ご"}, Found(kFruitSource + kApple, 1), NoBook("KUDA")},
        {{"-b", "1", "-t", "りん*"}, NoBook("1"), Found("『出典：海の辞典』\n\nりんご\n", 1)},
        {{"-b", "ki", "-t", "りん*"}, NoBook("KI"), Found(kTreeSource + "りんご\nりんどう\n", 2)},
        {{"-b", "5", "にんじん"}, Found("『出典：野菜辞典』\n\nにんじん\n赤い根\n\n", 1), NoBook("5")},
    };
    warnings::RecordingReporter firstReports;
    warnings::RecordingReporter secondReports;
    Session onFirst(first.Path(), false, firstReports);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(Lookup(onFirst, firstReports, c.arguments), c.onFirst);
    }
    EXPECT_EQ(onFirst.TheDisc().Layout(), 1);
    Session onSecond(second.Path(), false, secondReports);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(Lookup(onSecond, secondReports, c.arguments), c.onSecond);
    }
    EXPECT_EQ(onSecond.TheDisc().Layout(), 2);
    // The first disc again, on its session and on one opened anew.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(Lookup(onFirst, firstReports, c.arguments), c.onFirst);
        EXPECT_EQ(FreshLookup(first.Path(), c.arguments), c.onFirst);
    }
    EXPECT_EQ(onFirst.TheDisc().Layout(), 1);
    EXPECT_EQ(Session(first.Path(), false, firstReports).TheDisc().Layout(), 1);
    EXPECT_EQ(Session(second.Path(), false, secondReports).TheDisc().Layout(), 2);
}

// The catalog entries of each layout, as the disc reads them: the number byte or the place, the
// directory and the title.
TEST(EngineDiscs, EachLayoutNumbersItsBooksItsOwnWay) {
    WrittenDisc first(FirstLayoutDisc());
    WrittenDisc second(SecondLayoutDisc());
    Disc firstDisc(first.Path(), false);
    Disc secondDisc(second.Path(), false);
    auto entries = [](Disc& disc) {
        std::string listed;
        for (const CatalogEntry& entry : disc.Entries()) {
            listed += std::to_string(entry.number) + " " + entry.directory + " " + entry.title + "\n";
        }
        return listed;
    };
    EXPECT_EQ(entries(firstDisc), "5 YASAI 野菜辞典\n7 KUDAMONO 果物辞典\n");
    EXPECT_EQ(entries(secondDisc), "1 UMI 海の辞典\n2 KI 木の辞典\n");
    EXPECT_EQ(entries(firstDisc), "5 YASAI 野菜辞典\n7 KUDAMONO 果物辞典\n");
    EXPECT_EQ(firstDisc.BookCount(), 2);
    EXPECT_EQ(secondDisc.BookCount(), 2);
}

// A lookup that stops in the middle of a book, or before it opens one, leaves the session as a
// fresh one would be: every next lookup gives exactly what it gives in a process of its own.
TEST(EngineStops, AStoppedLookupLeavesNothingForTheNext) {
    WrittenDisc disc(FirstLayoutDisc());
    const std::string noIndex = "指定されたインデックスが見つかりません．\n";
    struct Stopping {
        const char* name;
        std::vector<std::string> arguments;
        std::string result;
    };
    const Stopping stoppings[] = {
        // the first keyword finds its hits (a backward match, searched with its key turned
        // around), the second has no index to search
        {"an index the book lacks after hits", {"-b", "7", "*ご", "-ck", "りんご"}, Stopped("果物辞典", noIndex)},
        {"... with headings only", {"-b", "7", "-t", "りんご*", "-ck", "りんご"}, Stopped("果物辞典", noIndex)},
        {"a book that does not open", {"-b", "2", "りんご"}, NoBook("2")},
    };
    const std::vector<std::string> nexts[] = {
        {"-b", "7", "りんご*"},
        {"-b", "7", "*ご"},
        {"-b", "7", "-t", "りんご*"},
        {"-b", "7", "-ak", "りんご", "りんご*"},
        {"-b", "7", "-ck", "りんご"},
        {"-b", "5", "にんじん"},
    };
    for (const Stopping& stopping : stoppings) {
        for (const std::vector<std::string>& next : nexts) {
            SCOPED_TRACE(std::string(stopping.name) + ", then " + testing::PrintToString(next));
            warnings::RecordingReporter reporter;
            Session session(disc.Path(), false, reporter);
            ASSERT_EQ(Lookup(session, reporter, stopping.arguments), stopping.result);
            std::string fresh = FreshLookup(disc.Path(), next);
            EXPECT_EQ(Lookup(session, reporter, next), fresh);
            // and once more, after a lookup that ran to its end
            EXPECT_EQ(Lookup(session, reporter, stopping.arguments), stopping.result);
            EXPECT_EQ(Lookup(session, reporter, next), fresh);
        }
    }
    // What the fresh lookups give, so that the comparisons above compare what they should.
    EXPECT_EQ(FreshLookup(disc.Path(), nexts[0]), Found(kFruitSource + kApple + kCandyApple, 2));
    EXPECT_EQ(FreshLookup(disc.Path(), nexts[1]), Found(kFruitSource + kApple, 1));
    EXPECT_EQ(FreshLookup(disc.Path(), nexts[2]), Found(kFruitSource + "りんご\nりんごあめ\n", 2));
    EXPECT_EQ(FreshLookup(disc.Path(), nexts[3]), Found(kFruitSource + kApple, 1));
    EXPECT_EQ(FreshLookup(disc.Path(), nexts[4]), Stopped("果物辞典", noIndex));
    EXPECT_EQ(FreshLookup(disc.Path(), nexts[5]), Found("『出典：野菜辞典』\n\nにんじん\n赤い根\n\n", 1));
}

// With -t and -to the results are framed as a LaTeX document, but the headings in it are the
// plain ones: half-width forms of katakana too, and no markup. The bodies are LaTeX.
TEST(EngineOutput, HeadingsOfLatexOutputAreWrittenPlain) {
    mkbook::Book book;
    TextStream heading;
    heading.Escape(kHalfWidthStart).Text(U8(u8"カ")).Escape(kHalfWidthEnd).Text(U8(u8"カ"));
    heading.Escape(kEmphasisStart).Text(U8(u8"強")).Escape(kEmphasisEnd);
    mkbook::AddEntry(book, heading, {TextStream(U8(u8"説明"))}, {.kana = {U8(u8"かか")}}, 0, heading);
    book.indexes = {{.type = 0x90}};
    mkbook::Disc disc;
    disc.books = {OnDisc(book, mkbook::Layout::kCatalog, 1, u8"小辞典", "JITEN", {})};
    WrittenDisc written(disc);
    const std::string source = "『出典：小辞典』\n\n";
    const std::string frameStart = "\\documentstyle[a4j]{jarticle}\n\\begin{document}\n\n";
    const std::string frameEnd = "\\end{document}\n\n";
    EXPECT_EQ(FreshLookup(written.Path(), {"-t", "-to", "かか"}),
              Found(frameStart + source + "\xB6カ強\n" + frameEnd, 1));
    EXPECT_EQ(FreshLookup(written.Path(), {"-t", "かか"}), Found(source + "\xB6カ強\n", 1));
    const std::string leftSkip = "\\setlength{\\leftskip}{0zw}\n";
    const std::string body = "{\\large\\sf\\gt カカ{\\sf\\gt 強}}\n\n" + leftSkip + "説明\n\n" + leftSkip + "\n";
    EXPECT_EQ(FreshLookup(written.Path(), {"-to", "かか"}), Found(frameStart + source + body + frameEnd, 1));
}

// --- hit sets ---------------------------------------------------------------------------------

Position At(uint32_t block, uint16_t offset) { return {block, offset}; }

// A hit of an index without heading positions, and one with.
Hit TextHit(Position text) { return {text, {}, false}; }
Hit HeadedHit(Position text, Position heading) { return {text, heading, true}; }

std::string Describe(const Hit& hit) {
    std::string text = std::to_string(hit.text.block) + ":" + std::to_string(hit.text.offset);
    if (hit.hasHeading) {
        text += "/" + std::to_string(hit.heading.block) + ":" + std::to_string(hit.heading.offset);
    }
    return text;
}

std::vector<std::string> Described(const HitVector& hits) {
    std::vector<std::string> described;
    for (const Hit& hit : hits) {
        described.push_back(Describe(hit));
    }
    return described;
}

// The hits of `hits` at the places `kept`.
std::vector<std::string> Picked(const std::vector<Hit>& hits, const std::vector<size_t>& kept) {
    std::vector<std::string> picked;
    for (size_t i : kept) {
        picked.push_back(Describe(hits[i]));
    }
    return picked;
}

// `count` hits at distinct text positions, in an order that jumps back and forth, each twice.
std::vector<Hit> ScrambledTwice(uint32_t count) {
    std::vector<Hit> hits;
    for (int round = 0; round < 2; ++round) {
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t n = i * 37 % count;  // 37 is prime to the counts used
            hits.push_back(TextHit(At(1 + n / 3, static_cast<uint16_t>(n % 3 * 100))));
        }
    }
    return hits;
}

std::vector<size_t> FirstOf(size_t count) {
    std::vector<size_t> places;
    for (size_t i = 0; i < count; ++i) {
        places.push_back(i);
    }
    return places;
}

// Hits added one after another: a settled set keeps each position once, the first hit that had
// it, in the order found. A set that shows headings identifies a hit by its heading position where the
// hit has one; a set that does not, by its text position.
TEST(HitSet, KeepsEachPositionOnceInTheOrderFound) {
    struct Case {
        const char* name;
        std::vector<Hit> added;
        std::vector<size_t> keptByText;     // the places in `added` of the hits kept
        std::vector<size_t> keptByHeading;  // ... by a set that shows headings
    };
    const Position a = At(1, 0), b = At(1, 10), c = At(2, 0), d = At(3, 0), e = At(9, 0x7FF);
    const std::vector<Hit> scrambled = ScrambledTwice(200);
    const Case cases[] = {
        {"in order", {TextHit(a), TextHit(b), TextHit(c)}, {0, 1, 2}, {0, 1, 2}},
        {"out of order", {TextHit(c), TextHit(a), TextHit(d), TextHit(b)}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"a higher block with a lower offset is later", {TextHit(At(1, 0xFFFF)), TextHit(At(2, 0))}, {0, 1},
         {0, 1}},
        {"a duplicate right after its position", {TextHit(a), TextHit(a), TextHit(b)}, {0, 2}, {0, 2}},
        {"a duplicate far back", {TextHit(a), TextHit(b), TextHit(c), TextHit(d), TextHit(a)}, {0, 1, 2, 3},
         {0, 1, 2, 3}},
        {"a duplicate far back, out of order", {TextHit(d), TextHit(a), TextHit(c), TextHit(b), TextHit(d)},
         {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"a duplicate right after, out of order", {TextHit(c), TextHit(a), TextHit(a), TextHit(c)}, {0, 1}, {0, 1}},
        {"the lowest and the highest positions",
         {TextHit(At(0xFFFFFFFF, 0xFFFF)), TextHit(At(0, 0)), TextHit(At(0xFFFFFFFF, 0xFFFF)), TextHit(At(0, 0))},
         {0, 1}, {0, 1}},
        {"two hundred hits scrambled, each twice", scrambled, FirstOf(200), FirstOf(200)},
        // megabytes of hits and of their table, in blocks mapped on their own as they grow
        {"a hundred thousand hits scrambled, each twice", ScrambledTwice(100000), FirstOf(100000), FirstOf(100000)},
        {"one heading for two texts", {HeadedHit(a, e), HeadedHit(b, e), HeadedHit(c, d)}, {0, 1, 2}, {0, 2}},
        {"one text under two headings", {HeadedHit(a, d), HeadedHit(a, e), HeadedHit(b, e)}, {0, 2}, {0, 1}},
        {"one heading for two texts, out of order", {HeadedHit(c, e), HeadedHit(a, d), HeadedHit(b, e)}, {0, 1, 2},
         {0, 1}},
        {"a text position that is another hit's heading position", {HeadedHit(a, e), TextHit(e), TextHit(a)},
         {0, 1}, {0, 2}},
        {"a heading position that is an earlier hit's text position", {TextHit(d), HeadedHit(a, d)}, {0, 1}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool byHeading : {false, true}) {
            HitSet set(byHeading);
            for (const Hit& hit : c.added) {
                set.Add(hit);
            }
            set.Settle();
            EXPECT_EQ(set.ShowsHeadings(), byHeading);
            EXPECT_EQ(Described(set.Hits()), Picked(c.added, byHeading ? c.keptByHeading : c.keptByText))
                << (byHeading ? "by heading" : "by text");
            EXPECT_FALSE(set.Empty());
        }
    }
    EXPECT_TRUE(HitSet().Empty());
    EXPECT_TRUE(HitSet(true).Empty());
}

// A keyword after the first keeps only the hits whose position the hits of the keywords before
// it hold, each once, in its own order; the first keyword (nothing before it) keeps every hit.
TEST(HitSet, HitAddAndNarrowsToThePositionsFoundBefore) {
    struct Case {
        const char* name;
        bool byHeading;
        std::vector<Hit> previous;  // added to the set of the keywords before, in this order
        std::vector<Hit> found;     // what the keyword finds, in this order
        std::vector<size_t> kept;   // the places in `found` of the hits kept
    };
    const Position a = At(1, 0), b = At(1, 10), c = At(2, 0), d = At(3, 0), e = At(9, 0x7FF), f = At(9, 0x800);
    const Case cases[] = {
        {"the first keyword", false, {}, {TextHit(c), TextHit(a), TextHit(c)}, {0, 1}},
        {"the first keyword, headings shown", true, {}, {HeadedHit(a, e), HeadedHit(b, e)}, {0}},
        {"only positions found before", false, {TextHit(a), TextHit(c)},
         {TextHit(c), TextHit(d), TextHit(a), TextHit(b), TextHit(c)}, {0, 2}},
        {"before, found out of order", false, {TextHit(d), TextHit(a), TextHit(c)},
         {TextHit(a), TextHit(b), TextHit(c), TextHit(d)}, {0, 2, 3}},
        {"nothing in common", false, {TextHit(a), TextHit(b)}, {TextHit(c), TextHit(d)}, {}},
        {"text positions of headed hits", false, {HeadedHit(a, e), HeadedHit(c, f)},
         {HeadedHit(a, f), HeadedHit(b, e), HeadedHit(c, e)}, {0, 2}},
        {"heading positions when headings are shown", true, {HeadedHit(a, e), HeadedHit(c, f)},
         {HeadedHit(b, e), HeadedHit(a, d), HeadedHit(d, f), HeadedHit(c, e)}, {0, 2}},
        {"a hit without heading by its text position", true, {HeadedHit(a, e), TextHit(c)},
         {TextHit(e), TextHit(a), HeadedHit(d, c), TextHit(c)}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HitSet previous(c.byHeading);
        for (const Hit& hit : c.previous) {
            previous.Add(hit);
        }
        const std::vector<std::string> before = Described(previous.Hits());
        HitSet current(c.byHeading);
        for (const Hit& hit : c.found) {
            HitAddAnd(current, previous, hit);
        }
        current.Settle();
        EXPECT_EQ(Described(current.Hits()), Picked(c.found, c.kept));
        EXPECT_EQ(Described(previous.Hits()), before);  // looking in a set changes nothing of it
    }
}

// The positions a set holds, for the next keyword to look in, by the position that identifies
// its hits.
TEST(HitSet, HoldsTheIdentifyingPositions) {
    const Position a = At(1, 0), b = At(1, 10), e = At(9, 0x7FF);
    HitSet byText;
    HitSet byHeading(true);
    for (HitSet* set : {&byText, &byHeading}) {
        set->Add(HeadedHit(a, e));
        set->Add(TextHit(b));
    }
    EXPECT_TRUE(byText.Holds(a));
    EXPECT_FALSE(byText.Holds(e));
    EXPECT_TRUE(byText.Holds(b));
    EXPECT_FALSE(byHeading.Holds(a));
    EXPECT_TRUE(byHeading.Holds(e));
    EXPECT_TRUE(byHeading.Holds(b));
    // a set looked in takes hits on as before, and knows them when looked in again
    byText.Add(TextHit(a));
    byText.Add(TextHit(At(0, 0)));
    byText.Add(TextHit(At(5, 0)));
    EXPECT_TRUE(byText.Holds(At(5, 0)));
    byText.Add(TextHit(At(5, 0)));
    byText.Add(TextHit(b));
    byText.Settle();
    EXPECT_EQ(Described(byText.Hits()), (std::vector<std::string>{"1:0/9:2047", "1:10", "0:0", "5:0"}));
}

// --- query lines ------------------------------------------------------------------------------

// The same splits on a line of either console: these lines hold no two-byte character with a
// trail byte that is a backslash.
TEST(SplitQueryLine, SplitsAsAShellSplitsPlainAndQuotedWords) {
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"plain words", "-t りんご みかん", {"-t", "りんご", "みかん"}},
        {"several blanks and tabs", "  \tりんご \t  -ck\tみかん\t ", {"りんご", "-ck", "みかん"}},
        {"carriage return, vertical tab and form feed are blanks", "a\rb\vc\fd", {"a", "b", "c", "d"}},
        {"nothing", "", {}},
        {"blanks only", " \t ", {}},
        {"single quotes keep blanks", "'りんご あめ' x", {"りんご あめ", "x"}},
        {"single quotes keep backslashes and double quotes", R"('a\"b\\c' d)", {R"(a\"b\\c)", "d"}},
        {"double quotes keep blanks and single quotes", R"("it's a" b)", {"it's a", "b"}},
        {"double quotes take \\\" and \\\\", R"("a\"b\\c")", {R"(a"b\c)"}},
        {"double quotes keep other backslashes", R"("a\nb\ c")", {R"(a\nb\ c)"}},
        {"quotes glue onto the word", R"(ab'c d'"e f"g)", {"abc de fg"}},
        {"a backslash outside quotes keeps the next character", R"(a\ b \'c \\ \")", {"a b", "'c", "\\", "\""}},
        {"a backslash at the end of the line stays", "a\\", {"a\\"}},
        {"an empty single-quoted word", "a '' b", {"a", "", "b"}},
        {"an empty double-quoted word", "\"\"", {""}},
        {"an empty word at the end", "a ''", {"a", ""}},
        {"UTF-8 text", U8(u8"'表 ソ' 十"), {U8(u8"表 ソ"), U8(u8"十")}},
    };
    for (const Case& c : cases) {
        for (bool shiftJis : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (shiftJis ? " (Shift-JIS)" : " (UTF-8)"));
            std::vector<std::string> words = {"qz", "-d", "disc"};
            EXPECT_TRUE(SplitQueryLine(c.line, shiftJis, words));
            std::vector<std::string> expected = {"qz", "-d", "disc"};  // the words before stay
            expected.insert(expected.end(), c.words.begin(), c.words.end());
            EXPECT_EQ(words, expected);
        }
    }
}

// 表, ソ and 十 end in the byte of a backslash: on a Shift-JIS console it is no backslash.
TEST(SplitQueryLine, AShiftJisLineKeepsEachTwoByteCharacterWhole) {
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"plain words", "表 ソ 十", {"表", "ソ", "十"}},
        {"a character before a blank", "ソ\tx", {"ソ", "x"}},
        {"in single quotes", "'表' x", {"表", "x"}},
        {"before a closing double quote", "\"ソ\" x", {"ソ", "x"}},
        {"before an escaped quote", R"("ソ\"" x)", {"ソ\"", "x"}},
        {"before a backslash outside quotes", "表\\ x", {"表 x"}},
        {"a lead byte at the end of the line", "a\x95", {"a\x95"}},
        {"a lead byte before a blank", "\x95 a", {"\x95", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words;
        EXPECT_TRUE(SplitQueryLine(c.line, true, words));
        EXPECT_EQ(words, c.words);
    }
}

TEST(SplitQueryLine, AnUnclosedQuoteIsRefused) {
    for (std::string line : {"'a", "a 'b c", "\"a", "\"a\\\"", "a\"b 'c' d", "'", "\""}) {
        for (bool shiftJis : {false, true}) {
            SCOPED_TRACE(line + (shiftJis ? " (Shift-JIS)" : " (UTF-8)"));
            std::vector<std::string> words;
            EXPECT_FALSE(SplitQueryLine(line, shiftJis, words));
        }
    }
    std::vector<std::string> words;
    EXPECT_FALSE(SplitQueryLine("'表", true, words));
}

}  // namespace
