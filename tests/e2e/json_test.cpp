// JSON output end to end (--json): JSON Lines in UTF-8 whatever the console, one object per hit
// with its book, where the index points (text and heading), its heading and text exactly as the
// plain output writes them, and the spans of its markup and gaiji in code points; objects for the
// listings of books, search kinds and compound items; the options it cannot go with; and errors,
// which stay messages on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "book.h"
#include "fixtures.h"
#include "jis.h"
#include "jsonlines.h"
#include "source.h"

namespace qztest {
namespace {

using mkbook::Layout;

// A C locale, whose console is Shift-JIS; and a UTF-8 console, for the plain runs to compare.
const std::vector<std::string> kShiftJis = {"LC_ALL=C"};
// Typed compares its environment with this list by value. A UTF-8 console described by another
// list, even by the same variables in another order, would get its words left in Shift-JIS, so
// tests that want UTF-8 pass this very list.
const std::vector<std::string> kUtf8 = {"LC_ALL=C", "QZCONSOLE=utf-8"};

// The words of a command line as a console of `environment` takes them: the test's narrow
// literals are Shift-JIS.
std::vector<std::string> Typed(std::vector<std::string> words, const std::vector<std::string>& environment) {
    // The words are a copy, so converting them in place leaves the caller's list as it was. That
    // matters because one test case hands the same arguments to a JSON run and then to the plain
    // runs.
    if (environment == kUtf8) {
        for (std::string& word : words) {
            word = mkbook::Utf8FromSjis(word);
        }
    }
    return words;
}

// One run with --json: the raw result, and what its standard output parses to. RunJson asserts
// nothing itself, so a test that cares about the status, standard error or malformed lines has to
// check these members; ExpectSpan, for one, only makes sure that there is an object at all.
struct JsonRun {
    RunResult run;
    std::vector<Json> objects;
    std::vector<std::string> faults;  // lines that are no JSON
};

// Puts `-d <disc> --json` in front of the arguments, so {"-t", "はし"} runs as `-d <disc> --json -t
// はし`. Only the arguments go through Typed; the disc's path is passed as it is. Tests that need
// --json in another place, such as JsonRefusedTest, call RunQz themselves.
JsonRun RunJson(const std::string& disc, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = kShiftJis) {
    std::vector<std::string> words = {"-d", disc, "--json"};
    std::vector<std::string> typed = Typed(arguments, environment);
    words.insert(words.end(), typed.begin(), typed.end());
    // The struct is built with empty lists first, because the parse then fills two of its members:
    // the objects through the return value and the faults through the second argument.
    JsonRun result{RunQz(kDosV, words, environment), {}, {}};
    result.objects = ParseJsonLines(result.run.out, result.faults);
    return result;
}

// The plain output of a run on a UTF-8 console, after its source line.
std::string PlainAfterSource(const std::string& disc, const std::vector<std::string>& arguments,
                             const std::string& title) {
    // This run is on a UTF-8 console even when the JSON run it is compared with was on Shift-JIS.
    // Its bytes can then be held directly against the strings of the JSON.
    std::vector<std::string> words = {"-d", disc};
    std::vector<std::string> typed = Typed(arguments, kUtf8);
    words.insert(words.end(), typed.begin(), typed.end());
    RunResult plain = RunQz(kDosV, words, kUtf8);
    // The title is expected in UTF-8 already, as the fixture's title_ is. For the sample the
    // prefix is 『出典：台所のことば』 with a line end and an empty line, and what follows it is the entries
    // or headings alone.
    std::string source = U8(u8"『出典：") + title + U8(u8"』\n\n");
    // EXPECT rather than ASSERT, since the ASSERT macros return without a value and cannot stand
    // in a function that returns a string.
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(plain.out.starts_with(source)) << plain.out;
    // The prefix is tested again because a failed EXPECT goes on. Without the test, substr would
    // throw on an output shorter than the prefix, or cut a wrong one at a meaningless place.
    return plain.out.starts_with(source) ? plain.out.substr(source.size()) : "";
}

// The values of `key` of the objects, joined.
std::string Joined(const std::vector<Json>& objects, const char* key) {
    // Nothing is put between the values: each string of the JSON brings its own line ends, so the
    // joined strings must equal the plain output byte for byte. Objects without the key, or with a
    // value that is no string, add nothing, and the missing part then shows as a difference in the
    // caller's comparison.
    std::string joined;
    for (const Json& object : objects) {
        if (object.contains(key) && object[key].is_string()) {
            joined += object[key].get<std::string>();
        }
    }
    return joined;
}

// Only membership counts here, not the order. A span without a kind reads as the empty string,
// which is not in the list, and so is reported as unknown.
const std::vector<std::string> kSpanKinds = {"emphasis", "key", "reference", "subscript", "superscript", "gaiji"};

// Faults of the spans of a hit over its string `field`: a span of a kind not known, not within
// the string or empty, or with keys out of order; a gaiji span without its code and width. With
// `bracketForm` (-ug) each gaiji span covers its bracket form, and every bracket form is covered.
std::vector<std::string> SpanFaults(const Json& hit, const std::string& field, bool bracketForm) {
    // The faults are collected as text rather than asserted, so that a caller comparing them with
    // an empty list sees every bad span of the hit at once.
    std::vector<std::string> faults;
    // The shape is checked first because the lookups below use operator[] on a const object, which
    // needs the key to be there.
    if (!hit.contains("spans") || !hit["spans"].is_array() || !hit.contains(field)) {
        return {"no spans or no " + field + ": " + hit.dump()};
    }
    const std::string text = hit[field].get<std::string>();
    size_t gaiji = 0;
    for (const Json& span : hit["spans"]) {
        std::string kind = span.value("kind", "");
        bool isGaiji = kind == "gaiji";
        // The keys are compared as a list, so their order counts as well as their presence. A
        // gaiji span must have exactly five keys, any other span exactly three; a `code` on a
        // reference span, for example, is a fault.
        std::vector<std::string> keys = {"kind", "start", "end"};
        if (isGaiji) {
            keys.insert(keys.end(), {"code", "width"});
        }
        if (Keys(span) != keys || std::find(kSpanKinds.begin(), kSpanKinds.end(), kind) == kSpanKinds.end()) {
            faults.push_back("span of unknown kind or keys: " + span.dump());
            // The rest of the loop reads start, end, code and width by name, so a span with other
            // keys must not get further. A gaiji span dropped here is not counted either, and with
            // bracket forms it may add a count fault at the end.
            continue;
        }
        // Refuses strings, fractions and negative numbers before the conversion to size_t, which
        // would turn a negative offset into a huge one.
        if (!span["start"].is_number_unsigned() || !span["end"].is_number_unsigned()) {
            faults.push_back("span offsets are no counts: " + span.dump());
            continue;
        }
        size_t start = span["start"], end = span["end"];
        // Offsets are half-open and count code points, not bytes. Over ほっけ, which has 3 characters
        // in 9 bytes, 0 to 3 is within the string, while 3 to 4 runs past its end and 1 to 1 is
        // empty.
        if (start >= end || end > CodePointCount(text)) {
            faults.push_back("span not within its " + field + " of " + std::to_string(CodePointCount(text)) +
                             " characters: " + span.dump());
            continue;
        }
        if (!isGaiji) {
            continue;
        }
        // Counted before code and width are looked at, so a span with a bad code is reported once
        // for that and does not upset the comparison with the number of bracket forms.
        ++gaiji;
        // A value that is no string becomes an empty one, which the checks below report as a
        // fault; get would throw on it and end the test.
        std::string code = span["code"].is_string() ? span["code"].get<std::string>() : "";
        std::string width = span["width"].is_string() ? span["width"].get<std::string>() : "";
        // regex_match has to match the whole code: A121 passes, while a121, A12 and A1210 do not.
        if (!std::regex_match(code, std::regex("[0-9A-F]{4}")) || (width != "full" && width != "half")) {
            faults.push_back("gaiji span without code or width: " + span.dump());
        } else if (bracketForm) {
            // Full width gives z and half width h: code A121 with width full makes [zA121], which
            // is 7 code points, so a span that starts at 10 has to end at 17.
            std::string form = std::string("[") + (width == "full" ? "z" : "h") + code + "]";
            if (CodePointSlice(text, start, end) != form) {
                faults.push_back("gaiji span does not cover " + form + ": " + span.dump() + " in " + text);
            }
        }
    }
    // The loop above goes from spans to forms; this part goes the other way and counts the forms
    // in the text. A bracket form that no span covers would otherwise pass unnoticed.
    if (bracketForm) {
        std::smatch found;
        size_t forms = 0;
        // Each search starts where the last match ended. A match is never empty, so the loop moves
        // on every time and ends when no form is left. The pattern is ASCII, so it cannot match
        // inside a multibyte UTF-8 character.
        for (auto at = text.cbegin(); std::regex_search(at, text.cend(), found, std::regex("\\[[zh][0-9A-F]{4}\\]"));
             at = found[0].second) {
            ++forms;
        }
        if (forms != gaiji) {
            faults.push_back(std::to_string(forms) + " bracket forms, " + std::to_string(gaiji) + " gaiji spans: " + text);
        }
    }
    return faults;
}

// The `book` member of a hit, and of the listings of search kinds and compound items. A line of
// the book listing has the same three values among its own keys and is written out in the tests
// instead.
Json BookObject(int number, const std::string& directory, const std::string& title) {
    return Json{{"number", number}, {"directory", directory}, {"title", title}};
}

// The sample disc and a working directory with two gaiji tables. googletest builds a new fixture
// for each test, so every test has its own disc and tables, and they last until that test is over.
class JsonSampleTest : public testing::Test {
protected:
    JsonSampleTest() : disc_(SampleDisc()) {
        // A table that gives a text to A121 alone. A122 is left out on purpose of the cases below:
        // with this table the heading of ほっけ still shows [zA122], and its span covers that bracket
        // form.
        WriteFileBytes(work_.path() / "WARN.EGn", "A121=(!)\n");
        // Read in binary and written out whole, so that the copy holds the same bytes as the
        // sample's map.
        std::ifstream map(std::string(QZ_SOURCE_DIR) + "/samples/kitchen.map", std::ios::binary);
        std::ostringstream bytes;
        bytes << map.rdbuf();
        WriteFileBytes(work_.path() / "kitchen.map", bytes.str());
    }
    std::string Table() const { return work_ / "WARN.EGn"; }
    std::string Map() const { return work_ / "kitchen.map"; }

    TempDir work_;
    DiscDir disc_;
    const std::string title_ = U8(u8"台所のことば");
    const Json book_ = BookObject(1, "KITCHEN", U8(u8"台所のことば"));
};

TEST_F(JsonSampleTest, HitsAreThePlainOutputInOrder) {
    // Rows that leave out the environment run the JSON on the Shift-JIS console while the plain
    // run is on UTF-8. Equal strings then also show that the JSON does not follow the console's
    // encoding. The two rows with the map name kUtf8 instead.
    struct Case {
        std::vector<std::string> arguments;
        bool headings;  // the index gives heading positions: agreement keywords, compound forward and backward
        std::vector<std::string> environment = kShiftJis;  // of the JSON run
    };
    // headings is false for the condition keywords, for two bare words and for item 2 of the
    // compound search. Their hits have neither a `heading` of their own nor one in `position`.
    // Item 1 with *汁 is a compound search too, but does have them.
    const Case cases[] = {
        {{"はし"}, true},
        {{"か*"}, true},
        {{"*ぎり"}, true},
        {{"chopsticks"}, true},
        {{"-ak", "は*", "-ak", "箸"}, true},
        {{"-e", "3", "はじ"}, true},
        {{"-ck", "はし"}, false},
        {{"はし", "はじ"}, false},
        {{"-pk1", "2", "こめ"}, false},
        {{"-pk1", "1", "*汁"}, true},
        {{"ゆ"}, true},
        {{"かじ"}, true},
        {{"-ug", "か*"}, true},
        {{"-ug", "-ak", "ほっけ"}, true},
        {{"-ug", "むにえる"}, true},
        {{"-tg", Table(), "ま*"}, true},
        {{"-tg", Map(), "ほっけ"}, true, kUtf8},
        {{"-tg", Map(), "むにえる"}, true, kUtf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // Looks for -ug as an argument of its own. With a table (-tg) it stays false, since a
        // gaiji span may then cover the table's text, such as (!), and the bracket check would
        // refuse it.
        bool bracketForm = std::find(c.arguments.begin(), c.arguments.end(), "-ug") != c.arguments.end();
        // The same search with -t in front, so {"-ug", "か*"} becomes {"-t", "-ug", "か*"}. The list
        // serves both the plain and the JSON run of headings.
        std::vector<std::string> titled = {"-t"};
        titled.insert(titled.end(), c.arguments.begin(), c.arguments.end());

        JsonRun entries = RunJson(disc_.path(), c.arguments, c.environment);
        EXPECT_EQ(entries.run.status, 0);
        EXPECT_EQ(entries.run.err, "");
        EXPECT_EQ(entries.faults, std::vector<std::string>{});
        // With no objects the loop over the hits would check nothing. Being an ASSERT in the
        // test's own body, it also ends the whole test, so the rows after a failing one are not
        // run.
        ASSERT_FALSE(entries.objects.empty());
        EXPECT_EQ(Joined(entries.objects, "text"), PlainAfterSource(disc_.path(), c.arguments, title_));
        // A hit of a plain entry run carries its heading as well, and these headings must be what
        // a separate plain run with -t writes.
        if (c.headings) {
            EXPECT_EQ(Joined(entries.objects, "heading"), PlainAfterSource(disc_.path(), titled, title_));
        }
        for (const Json& hit : entries.objects) {
            std::vector<std::string> keys = {"disc", "book", "position", "heading", "text", "spans"};
            // Index 3 is "heading", after disc, book and position. Without it the list is disc,
            // book, position, text and spans, in that order; the index has to follow any change to
            // the list above.
            if (!c.headings) {
                keys.erase(keys.begin() + 3);
            }
            EXPECT_EQ(Keys(hit), keys) << hit.dump();
            // value with a default turns a missing key into a mismatch that the test reports,
            // where reading the key directly would fail less clearly. The lookups of `book` and
            // `position` fall back to null in the same way.
            EXPECT_EQ(hit.value("disc", ""), disc_.path());
            EXPECT_EQ(hit.value("book", Json()), book_);
            EXPECT_EQ(Keys(hit.value("position", Json())),
                      (c.headings ? std::vector<std::string>{"text", "heading"} : std::vector<std::string>{"text"}));
            EXPECT_EQ(SpanFaults(hit, "text", bracketForm), std::vector<std::string>{});
        }

        // with -t the headings, of every hit: for condition hits the first line of their text
        JsonRun headings = RunJson(disc_.path(), titled, c.environment);
        EXPECT_EQ(headings.run.status, 0);
        EXPECT_EQ(headings.faults, std::vector<std::string>{});
        // Checked for every row, also those without heading positions: with -t their objects do
        // have a `heading`, and only `text` is gone.
        EXPECT_EQ(Joined(headings.objects, "heading"), PlainAfterSource(disc_.path(), titled, title_));
        // Asking for headings must not change which entries are found: one heading object for each
        // entry object.
        EXPECT_EQ(headings.objects.size(), entries.objects.size());
        for (const Json& hit : headings.objects) {
            EXPECT_EQ(Keys(hit), (std::vector<std::string>{"disc", "book", "position", "heading", "spans"})) << hit.dump();
            EXPECT_EQ(SpanFaults(hit, "heading", bracketForm), std::vector<std::string>{});
        }
    }
}

// The entries of the sample that have the kana key `kana`, in the order of the source.
std::vector<mkbook::EntryPlaces> EntriesRead(const mkbook::CompiledBook& book, const char8_t* kana) {
    // Walks two parallel lists: entry i of the source, which has the keys, and entry i of the
    // built image, which has the places. A kana key that no entry has gives an empty list, and the
    // comparison of positions then fails by its length.
    std::vector<mkbook::EntryPlaces> places;
    for (size_t i = 0; i < book.book.entries.size(); ++i) {
        const auto& keys = book.book.entries[i].keys.kana;
        if (std::find(keys.begin(), keys.end(), U8(kana)) != keys.end()) {
            places.push_back(book.image.entries[i]);
        }
    }
    return places;
}

// Used for the text and the heading position alike. Both are a block and an offset in it, taken
// from the compiler's own record of where it put the entry.
Json PositionObject(const mkbook::Position& position) {
    return Json{{"block", position.block}, {"offset", position.offset}};
}

TEST_F(JsonSampleTest, PositionsAreWhereTheIndexPoints) {
    std::ifstream in(std::string(QZ_SOURCE_DIR) + "/samples/kitchen.src", std::ios::binary);
    std::ostringstream source;
    source << in.rdbuf();
    // The sample's source is compiled here once more, to learn where each entry lies without
    // asking the viewer. The book is copied out, since the result of CompileSource is a temporary
    // that ends with this statement.
    const mkbook::CompiledBook sample = mkbook::CompileSource(source.str()).books[0];
    struct Case {
        std::vector<std::string> arguments;
        std::vector<const char8_t*> found;  // the kana keys of the entries found, in order
        bool headings;
    };
    // A row with -t expects the same positions as the same search without it. Only the kind of
    // search decides whether a heading position is there.
    const Case cases[] = {
        {{"はし"}, {u8"はし"}, true},
        {{"-t", "はし"}, {u8"はし"}, true},
        {{"-ck", "はし"}, {u8"はし", u8"はじ"}, false},
        {{"-t", "-ck", "はし"}, {u8"はし", u8"はじ"}, false},
        {{"-t", "-pk1", "2", "だいず"}, {u8"とうふ", u8"なっとう"}, false},
        {{"-pk1", "1", "*汁"}, {u8"だし", u8"みそしる"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::vector<Json> expected;
        // Expected hits come in the order of `found`, and within one kana key in the order of the
        // source. For -ck はし all entries with the key はし come first, then those with はじ.
        for (const char8_t* kana : c.found) {
            for (const mkbook::EntryPlaces& entry : EntriesRead(sample, kana)) {
                Json position = {{"text", PositionObject(entry.text)}};
                if (c.headings) {
                    position["heading"] = PositionObject(entry.heading);
                }
                expected.push_back(position);
            }
        }
        JsonRun run = RunJson(disc_.path(), c.arguments);
        std::vector<Json> positions;
        for (const Json& hit : run.objects) {
            positions.push_back(hit.value("position", Json()));
        }
        // The whole lists are compared, so an extra hit, a lost one or two hits in the wrong order
        // fail as well as a wrong place.
        EXPECT_EQ(positions, expected);
    }
}

// The span of `kind` in the first hit's `field` that covers the first `characters` there.
struct SpanCase {
    std::vector<std::string> arguments;
    // "text", or "heading" for the rows whose arguments hold -t, since the objects of such a run
    // have no text.
    const char* field;
    const char* kind;
    std::string characters;  // UTF-8
    // An empty code marks a span that is no gaiji; ExpectSpan then leaves both code and width out
    // of the span it looks for.
    std::string code = "";   // gaiji only
    const char* width = "";
};

void ExpectSpan(const std::string& disc, const SpanCase& c,
                const std::vector<std::string>& environment = kShiftJis) {
    SCOPED_TRACE(testing::PrintToString(c.arguments) + " " + c.kind + " " + c.characters);
    JsonRun run = RunJson(disc, c.arguments, environment);
    // An ASSERT in this helper leaves only the helper, so the caller's loop goes on with its next
    // case.
    ASSERT_FALSE(run.objects.empty()) << run.run.err;
    // Only the first hit is looked at, so the arguments of a case have to bring the entry it is
    // about to the front.
    const Json& hit = run.objects[0];
    std::string text = hit.value(c.field, "");
    // The first place where the characters stand is the one expected to be marked. If はし【箸】 is
    // found at 0, its 5 code points make the expected span 0 to 5.
    size_t start = CodePointFind(text, c.characters);
    ASSERT_NE(start, std::string::npos) << text;
    Json expected = {{"kind", c.kind}, {"start", start}, {"end", start + CodePointCount(c.characters)}};
    if (!c.code.empty()) {
        expected["code"] = c.code;
        expected["width"] = c.width;
    }
    const Json spans = hit.value("spans", Json::array());
    // One span has to equal the expected object in every member. Other spans of the hit are no
    // failure here, as an entry usually has several.
    EXPECT_NE(std::find(spans.begin(), spans.end(), expected), spans.end()) << expected.dump() << "\n" << hit.dump();
}

TEST_F(JsonSampleTest, SpansCoverWhatTheSourceMarks) {
    const SpanCase cases[] = {
        // the head stands between the key marks of its entry
        {{"はし"}, "text", "key", U8(u8"はし【箸】")},
        {{"-e", "3", "はじ"}, "text", "key", U8(u8"かき【柿】")},
        {{"はし"}, "text", "reference", U8(u8"さいばし")},
        {{"-ak", "端"}, "text", "emphasis", U8(u8"切れ端")},
        {{"かじ"}, "text", "emphasis", U8(u8"ふたをして火を止める")},
        {{"ゆ"}, "text", "subscript", U8(u8"２")},
        {{"ゆ"}, "text", "reference", U8(u8"ゆせん")},
        // gaiji: their bracket form, a table's text, full and half width
        {{"-ug", "かじ"}, "text", "gaiji", "[zA121]", "A121", "full"},
        {{"-ug", "むにえる"}, "text", "gaiji", "[hA122]", "A122", "half"},
        {{"-ug", "むにえる"}, "text", "gaiji", "[hA121]", "A121", "half"},
        {{"-t", "-ug", "ほっけ"}, "heading", "gaiji", "[zA122]", "A122", "full"},
        {{"-tg", Table(), "じゃがいも"}, "text", "gaiji", "(!)", "A121", "full"},
        {{"-t", "-tg", Table(), "ほっけ"}, "heading", "gaiji", "[zA122]", "A122", "full"},
    };
    for (const SpanCase& c : cases) {
        ExpectSpan(disc_.path(), c);
    }
    // the map's characters on a UTF-8 console, one of them outside the Basic Multilingual Plane
    const SpanCase mapped[] = {
        {{"-tg", Map(), "ほっけ"}, "text", "gaiji", U8(u8"𩸽"), "A122", "full"},
        {{"-tg", Map(), "むにえる"}, "text", "gaiji", U8(u8"à"), "A122", "half"},
    };
    for (const SpanCase& c : mapped) {
        ExpectSpan(disc_.path(), c, kUtf8);
    }
}

// With neither -ug nor a table, a gaiji is written as a single character. In this entry it stands
// directly before 揚げ物, which gives its place without knowing the character itself.
TEST_F(JsonSampleTest, DisplayCodeIsOneCharacterOfThePrivateUseArea) {
    JsonRun run = RunJson(disc_.path(), {"かじ"});
    ASSERT_EQ(run.objects.size(), 1u) << run.run.out << run.run.err;
    std::string text = run.objects[0].value("text", "");
    size_t before = CodePointFind(text, U8(u8"揚げ物"));
    ASSERT_NE(before, std::string::npos);
    // Stays null when the hit has no gaiji span, so the comparison below fails instead of reading
    // a span that is not there.
    Json gaiji;
    for (const Json& span : run.objects[0].value("spans", Json::array())) {
        if (span.value("kind", "") == "gaiji") {
            gaiji = span;
        }
    }
    EXPECT_EQ(gaiji, (Json{{"kind", "gaiji"}, {"start", before - 1}, {"end", before}, {"code", "A121"}, {"width", "full"}}));
    // The range can be told from the first two bytes. A three-byte character led by EE lies in
    // U+E000 to U+EFFF, and one led by EF with a second byte up to A3 in U+F000 to U+F8FF. The
    // cast is needed where char is signed: there A3 and every other such byte is negative and
    // would pass the comparison.
    std::string character = CodePointSlice(text, before - 1, before);
    // U+E000-U+F8FF: EE 80 80 - EF A3 BF
    EXPECT_TRUE(character.size() == 3 && (character[0] == '\xEE' || (character[0] == '\xEF' && static_cast<uint8_t>(character[1]) <= 0xA3)))
        << character;
}

// Unlike hits, the objects of a listing begin with a `listing` member that names their kind. The
// expected objects are built in full, so a changed name, number or order of lines shows.
TEST_F(JsonSampleTest, ListingsAreObjects) {
    auto searches = [&](const char8_t* name, int type) {
        return Json{{"listing", "searches"}, {"disc", disc_.path()}, {"book", book_}, {"name", U8(name)}, {"type", type}};
    };
    // The compound search is a search kind like the others, but has one more member, the number of
    // the compound search, which is the number that -pc1 takes.
    Json compound = searches(u8"複合検索インデックス1", 255);
    compound["compound"] = 1;
    const std::vector<Json> kinds = {
        searches(u8"前方一致(かな)検索用インデックス", 0x90), searches(u8"前方一致(表記)検索用インデックス", 0x91),
        searches(u8"前方一致(英字)検索用インデックス", 0x92), searches(u8"後方一致(かな)検索用インデックス", 0x70),
        searches(u8"後方一致(表記)検索用インデックス", 0x71), searches(u8"条件(かな)検索用インデックス", 0x80),
        compound,
    };
    // Every item belongs to compound search 1, the only one in the list of search kinds above.
    // That is why -pc and -pc1 expect the same two objects.
    auto item = [&](int number, const char8_t* name) {
        return Json{{"listing", "items"}, {"disc", disc_.path()}, {"book", book_}, {"compound", 1}, {"item", number},
                    {"name", U8(name)}};
    };
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::vector<Json> objects;
    };
    // The book listing ends with status 2, though it goes to standard output and leaves standard
    // error empty; the other listings end with 0.
    const Case cases[] = {
        {{"-bc"}, 2,
         {Json{{"listing", "books"}, {"number", 1}, {"directory", "KITCHEN"}, {"title", title_}, {"disc", disc_.path()}}}},
        {{"-rc"}, 0, kinds},
        {{"-pc"}, 0, {item(1, u8"料理名"), item(2, u8"材料")}},
        {{"-pc1"}, 0, {item(1, u8"料理名"), item(2, u8"材料")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        JsonRun run = RunJson(disc_.path(), c.arguments);
        EXPECT_EQ(run.run.status, c.status);
        EXPECT_EQ(run.run.err, "");
        EXPECT_EQ(run.faults, std::vector<std::string>{});
        EXPECT_EQ(run.objects, c.objects);
    }
}

// Two books, whose catalog numbers are their number bytes `numbers` in the catalog layout and
// their places in the catalogs layout.
mkbook::Disc TwoBooks(Layout layout, std::pair<int, int> numbers) {
    // All three entries share the kana key はし, one in the first book and two in the second. A
    // single keyword over both books thus gives three hits, and their order tells whether the
    // books were taken in turn.
    mkbook::Disc disc;
    disc.layout = layout;
    mkbook::Book first = Words({u8"はし【橋】"});
    first.entries[0].keys.kana = {U8(u8"はし")};
    mkbook::Book second = Words({u8"はし【箸】", u8"はし【端】"});
    second.entries[0].keys.kana = second.entries[1].keys.kana = {U8(u8"はし")};
    // Each book gets just one index, of type 0x90, which the listing test above shows as the
    // forward search by kana.
    first.indexes = second.indexes = {{.type = 0x90}};
    disc.books = {EmptyBook(numbers.first, U8(u8"小辞典"), "JITEN"), EmptyBook(numbers.second, U8(u8"用語集"), "YOUGO")};
    // EmptyBook gives the number, title and directory; the contents are built apart and put in its
    // place here.
    disc.books[0].bookFile = mkbook::BuildBook(first).bytes;
    disc.books[1].bookFile = mkbook::BuildBook(second).bytes;
    return disc;
}

class JsonBooksTest : public testing::TestWithParam<Layout> {};

TEST_P(JsonBooksTest, BooksAreListedByTheirCatalogNumbers) {
    DiscDir disc(TwoBooks(GetParam(), {3, 7}));
    // What the listing should call the book at a place: with {3, 7} the catalog layout gives 3 and
    // 7, the catalogs layout 1 and 2. Numbers unlike the places are what makes the two layouts
    // tell apart.
    auto Number = [&](int place) { return GetParam() == Layout::kCatalog ? (place == 1 ? 3 : 7) : place; };
    JsonRun run = RunJson(disc.path(), {"-bc"});
    EXPECT_EQ(run.run.status, 2);
    EXPECT_EQ(run.objects,
              (std::vector<Json>{{{"listing", "books"}, {"number", Number(1)}, {"directory", "JITEN"}, {"title", U8(u8"小辞典")},
                                  {"disc", disc.path()}},
                                 {{"listing", "books"}, {"number", Number(2)}, {"directory", "YOUGO"}, {"title", U8(u8"用語集")},
                                  {"disc", disc.path()}}}));
}

// A run over every book asks for the books by their places, so the numbers are those.
TEST_P(JsonBooksTest, HitsOfEveryBookNameTheirBook) {
    // Here the numbers equal the places, so both layouts expect the same books 1 and 2.
    DiscDir disc(TwoBooks(GetParam(), {1, 2}));
    JsonRun run = RunJson(disc.path(), {"-b", "a", "はし"});
    EXPECT_EQ(run.run.status, 0);
    std::vector<Json> books;
    std::string texts;
    for (const Json& hit : run.objects) {
        books.push_back(hit.value("book", Json()));
        texts += hit.value("text", "");
    }
    Json first = BookObject(1, "JITEN", U8(u8"小辞典"));
    Json second = BookObject(2, "YOUGO", U8(u8"用語集"));
    // The second book comes twice, once for each of its entries: every hit names its book, where
    // the plain output writes a source line once per book.
    EXPECT_EQ(books, (std::vector<Json>{first, second, second}));
    EXPECT_EQ(texts, U8(u8"はし【橋】\n\nはし【箸】\n\nはし【端】\n\n"));
    // RunQz is called directly, without Typed, so the keyword has to be given in UTF-8 for this
    // console.
    RunResult plain = RunQz(kDosV, {"-d", disc.path(), "-b", "a", U8(u8"はし")}, kUtf8);
    EXPECT_EQ(plain.out, U8(u8"『出典：小辞典』\n\nはし【橋】\n\n『出典：用語集』\n\nはし【箸】\n\nはし【端】\n\n"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, JsonBooksTest, testing::Values(Layout::kCatalog, Layout::kCatalogs));

// A small book for the spans that the sample lacks: a superscript, and offsets past a character
// outside the Basic Multilingual Plane and past a gaiji written as two code points.
TEST(JsonSpanTest, OffsetsCountCodePoints) {
    std::string source = U8(u8R"([book]
title = 小辞典
directory = JITEN
index = forward-kana

[entry]
head = ほっけ
kana = ほっけ
> {gaiji A121}x{sup}2{/sup}{b}強{/b}{gaiji A122}{ref}参{/ref}
)");
    // Two full-width characters, A121 and A122, each of 16 rows of 16 dots with only row 8 filled.
    // The picture does not matter; the gaiji just have to exist in the book.
    for (uint16_t code : {0xA121, 0xA122}) {
        source += "[gaiji]\nwidth = full\ncode = " + Format("%04lX", code) + "\n";
        for (int row = 0; row < 16; ++row) {
            source += "> " + std::string(16, row == 8 ? '#' : '.') + "\n";
        }
    }
    DiscDir disc(mkbook::CompileSource(source).disc);
    TempDir work;
    // A121 becomes one code point, which takes 4 bytes in UTF-8 and two units in UTF-16. A122
    // becomes two code points, a and a combining accent. Counting bytes, UTF-16 units or visible
    // characters would thus each give other offsets.
    WriteFileBytes(work.path() / "MAP.TXT", "zA121\tu29E3D\nzA122\tu0061,u0301\n");
    JsonRun run = RunJson(disc.path(), {"-tg", work / "MAP.TXT", "ほっけ"}, kUtf8);
    ASSERT_EQ(run.objects.size(), 1u) << run.run.out << run.run.err;
    // (a macro's argument may not hold 𩸽: its text becomes a Shift-JIS literal) U+0301, the
    // combining acute accent, is CC 81
    const std::string text = U8(u8"ほっけ\n𩸽ｘ２強a") + "\xCC\x81" + U8(u8"参\n\n");
    EXPECT_EQ(run.objects[0].value("text", ""), text);
    Json spans = run.objects[0].value("spans", Json::array());
    // Sorted so that the test does not depend on the order in which spans are written. All starts
    // differ here, so the sorted order is definite.
    std::sort(spans.begin(), spans.end(),
              [](const Json& a, const Json& b) { return a.value("start", 0) < b.value("start", 0); });
    // Counted in the text: ほっけ is 0 to 3, the line end 3, 𩸽 4, ｘ 5, ２ 6, 強 7, a 8, its accent 9
    // and 参 10. In UTF-16 units everything after 𩸽 would stand one further, with the superscript
    // at 7 rather than 6.
    EXPECT_EQ(spans, (Json{
                         {{"kind", "key"}, {"start", 0}, {"end", 3}},
                         {{"kind", "gaiji"}, {"start", 4}, {"end", 5}, {"code", "A121"}, {"width", "full"}},
                         {{"kind", "superscript"}, {"start", 6}, {"end", 7}},
                         {{"kind", "emphasis"}, {"start", 7}, {"end", 8}},
                         {{"kind", "gaiji"}, {"start", 8}, {"end", 10}, {"code", "A122"}, {"width", "full"}},
                         {{"kind", "reference"}, {"start", 10}, {"end", 11}},
                     }))
        << spans.dump();
}

TEST(JsonRefusedTest, OptionsOfOtherOutputsAreCommandLineErrors) {
    DiscDir disc(SampleDisc());
    // Each option is given by its short and its long name, once after --json and once before it,
    // so that neither the spelling nor the order lets a pair through.
    const std::vector<std::vector<std::string>> cases = {
        {"--json", "-to", "はし"},   {"-texout", "--json", "はし"}, {"--json", "-v", "はし"}, {"-verbose", "--json", "はし"},
        {"--json", "-hd", "1"},      {"-dump", "1", "--json"},      {"--json", "-sd", "1"},   {"-strdump", "1", "--json"},
        {"--json", "-cr"},           {"-copyright", "--json"},      {"--json", "-mg"},        {"-makegaiji", "--json"},
    };
    for (const auto& arguments : cases) {
        std::vector<std::string> words = {"-d", disc.path()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        RunResult result = RunQz(kDosV, words);
        EXPECT_EQ(result.status, 2) << arguments[0] << " " << arguments[1];
        EXPECT_EQ(result.out, "") << arguments[0] << " " << arguments[1];
        // the usage text with its error line, which is about the two options, not an unknown one
        EXPECT_TRUE(result.err.starts_with(UsageText(kDosV, "").substr(0, 32))) << result.err;
        // Exactly one error line: the pair of options is told once, not once for each option.
        EXPECT_EQ(Lines(LinesStartingWith(result.err, "エラー: ")).size(), 1u) << result.err;
        EXPECT_EQ(result.err.find("というオプションはありません"), std::string::npos) << result.err;
    }
}

TEST(JsonErrorTest, ErrorsStayMessagesWithTheirStatuses) {
    mkbook::Book words = Words({u8"かき【柿】"});
    mkbook::IndexItem odd = Plain(u8"カキ", words.entries[0]);
    // An index item with an id that the searches do not know. It is the only item of the forward
    // index, so looking up かき has to meet it.
    odd.id = 0x40;
    DiscDir unknownId(OneBookDisc(WithIndexOfType(words, 0x90, true, {odd}).bytes));
    DiscDir sample(SampleDisc());
    struct Case {
        // A reference, as several rows share one disc; the discs are declared before the table and
        // outlive it.
        const DiscDir& disc;
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {unknownId, {"かき"}, 1},  // an entry id the searches do not know
        {unknownId, {"*かき"}, 2}, // no backward index
        {unknownId, {"-pc"}, 2},   // no compound search
        {sample, {"-zz"}, 2},      // an unknown option
        {sample, {"ぱん"}, 0},     // nothing found: nothing written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::vector<std::string> words = {"-d", c.disc.path()};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        // The plain run sets the standard: with --json the status and the bytes on standard error
        // must be the same, and standard output stays empty, without even an object that tells of
        // the error.
        RunResult plain = RunQz(kDosV, words);
        JsonRun json = RunJson(c.disc.path(), c.arguments);
        EXPECT_EQ(plain.status, c.status);
        EXPECT_EQ(json.run.status, c.status);
        EXPECT_EQ(json.run.err, plain.err);
        EXPECT_EQ(json.faults, std::vector<std::string>{});
        EXPECT_EQ(plain.out, "");
        EXPECT_EQ(json.run.out, "");
    }
}

}  // namespace
}  // namespace qztest
