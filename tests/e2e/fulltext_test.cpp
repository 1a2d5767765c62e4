// Full-text search end to end (--fulltext): the entries whose text holds every term are those
// that a scan of every entry's text finds by the matching rule, which this file writes apart from
// the viewer's (the fold of characters, the beginning of a word), on the sample book, on books of
// both catalog layouts and on a shelf; they are written as a search writes its entries, and narrow
// with keywords. The index is kept in the cache directory, found again and rebuilt for a changed
// book, built ahead with --fulltext-index, and never left half built by an interrupt; a query
// stream keeps it; input that is empty, odd, long or of the index's own query syntax, a cache
// that cannot be written and a damaged book do it no harm.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "book.h"
#include "fixtures.h"
#include "jis.h"
#include "jsonlines.h"
#include "source.h"
#include "terminal.h"

namespace qztest {
namespace {

namespace fs = std::filesystem;
using mkbook::Layout;

// ---- The matching rule ---------------------------------------------------------------------

// The code points of UTF-8 text (the viewer's output is well-formed).
std::u32string CodePoints(std::string_view utf8) {
    std::u32string points;
    for (size_t at = 0; at < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[at]);
        size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t n = 1; n < length && at + n < utf8.size(); ++n) {
            point = (point << 6) | (static_cast<unsigned char>(utf8[at + n]) & 0x3F);
        }
        points += point;
        at += length;
    }
    return points;
}

// The full-width forms of the half-width katakana U+FF61-U+FF9F, one by one.
constexpr std::u32string_view kFullWidthOfHalfWidthKana =
    U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

// A character as texts and terms are compared: full-width ASCII as ASCII, the ideographic space
// as a blank, capitals as small letters, hiragana as katakana, half-width katakana in full width.
// Texts and terms are Shift-JIS inside the viewer, so only the letters that Shift-JIS has (ASCII,
// Greek, Cyrillic) have capitals here.
char32_t Folded(char32_t c) {
    if (c >= 0xFF01 && c <= 0xFF5E) {
        c -= 0xFEE0;
    }
    if (c == 0x3000) {
        return U' ';
    }
    if ((c >= U'A' && c <= U'Z') || (c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F)) {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E) {
        return c + 0x60;
    }
    if (c >= 0xFF61 && c <= 0xFF9F) {
        return kFullWidthOfHalfWidthKana[c - 0xFF61];
    }
    return c;
}

std::u32string Folded(std::u32string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char32_t c) { return Folded(c); });
    return text;
}

// The characters that words are made of: a term that begins with one matches at a word's start.
bool IsWordCharacter(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
           (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x4FF);
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0x3000; }

// The folded terms of the TEXT of every --fulltext among `arguments`.
std::vector<std::u32string> TermsOf(const std::vector<std::string>& arguments) {
    std::vector<std::u32string> terms;
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] != "--fulltext") {
            continue;
        }
        std::u32string term;
        for (char32_t c : CodePoints(arguments[i + 1]) + U' ') {
            if (!IsBlank(c)) {
                term += Folded(c);
            } else if (!term.empty()) {
                terms.push_back(term);
                term.clear();
            }
        }
    }
    return terms;
}

// Where `term` stands in `text` (both folded) as the rule lets it match.
std::vector<size_t> MatchPlaces(const std::u32string& text, const std::u32string& term) {
    std::vector<size_t> places;
    for (size_t at = text.find(term); at != std::u32string::npos; at = text.find(term, at + 1)) {
        if (!IsWordCharacter(term[0]) || at == 0 || !IsWordCharacter(text[at - 1])) {
            places.push_back(at);
        }
    }
    return places;
}

// The hit that a full-text search for `terms` makes of an entry, given as a search's hit object
// of it: the object with a match span for each place a term matched, after its other spans, in
// order of start and then of term; none when a term is not in its text. A gaiji counts as a blank.
std::optional<Json> FullTextHit(const Json& entry, const std::vector<std::u32string>& terms) {
    std::u32string text = CodePoints(entry.value("text", ""));
    for (const Json& span : entry.value("spans", Json::array())) {
        if (span.value("kind", "") == "gaiji") {
            std::fill(text.begin() + span.value("start", size_t{0}), text.begin() + span.value("end", size_t{0}), U' ');
        }
    }
    text = Folded(text);
    std::vector<std::tuple<size_t, size_t, size_t>> matches;  // start, term, end
    for (size_t t = 0; t < terms.size(); ++t) {
        std::vector<size_t> places = MatchPlaces(text, terms[t]);
        if (places.empty()) {
            return std::nullopt;
        }
        for (size_t start : places) {
            matches.emplace_back(start, t, start + terms[t].size());
        }
    }
    std::sort(matches.begin(), matches.end());
    Json hit = entry;
    for (const auto& [start, term, end] : matches) {
        hit["spans"].push_back(Json{{"kind", "match"}, {"start", start}, {"end", end}});
    }
    return hit;
}

// What a full-text search with `arguments` finds among `entries` (in the order of the book).
std::vector<Json> ScanFinds(const std::vector<Json>& entries, const std::vector<std::string>& arguments) {
    std::vector<std::u32string> terms = TermsOf(arguments);
    std::vector<Json> hits;
    for (const Json& entry : entries) {
        if (std::optional<Json> hit = FullTextHit(entry, terms)) {
            hits.push_back(*hit);
        }
    }
    return hits;
}

// ---- Books and runs ------------------------------------------------------------------------

// A book of the kitchen whose texts hold kanji, kana in hiragana, katakana and half width, Latin
// words in ASCII (the half-width runs) and in full width, in both cases, digits, Greek and
// Cyrillic, emphasis and a gaiji; and an entry whose heading says more than its text. Entries
// whose order in the kana index (にく, にもの, にる) differs from their order in the book (にる,
// にもの, にく) show which order a narrowing keeps.
const char8_t kNotebookSource[] = u8R"([book]
title = 台所の手帳
directory = TECHOU
page-fill = 100
index = forward-kana grouped
index = condition-kana grouped

[entry]
head = にる【煮る】
kana = にる
> 鍋で煮ること。弱火でことこと煮る。

[entry]
head = なべ【鍋】
kana = なべ
> 煮物に使う器。土鍋、片手鍋などがある。

[entry]
head = にもの【煮物】
kana = にもの
> 鍋で煮た料理。

[entry]
head = にく【肉】
kana = にく
> 牛や豚の身。焼いても煮てもよい。

[entry]
head = トマト
kana = とまと
> 夏の赤い野菜。{half}ﾄﾏﾄ{/half}とも書く。

[entry]
head = とまとじる
kana = とまとじる
> とまとを煮たしる。

[entry]
head = クッキー
kana = くっきー
> {half}Cooking{/half}の本で見た焼き菓子。

[entry]
head = プレクック
kana = ぷれくっく
> 英語で{half}precook{/half}、先に火を通すこと。

[entry]
head = りょうり【料理】
kana = りょうり
> 英語でＣＯＯＫという。{half}cook book{/half}は料理の本。

[entry]
head = おんど【温度】
kana = おんど
> 油は１８０度、湯は{half}100{/half}度。{half}ISO9001{/half}

[entry]
head = もじ【文字】
kana = もじ
> ΑΛΦΑはギリシャ文字、Борщはロシアのスープ。

[entry]
head = だいこん【大根】
kana = だいこん
> {half}ﾀﾞｲｺﾝ{/half}とも書く。白い根の野菜。

[entry]
head = ゆでる
kana = ゆでる
> {b}たっぷり{/b}の湯でゆでる。火を止める{gaiji A121}ふたをする。

[entry]
head = みず
heading = みず【お冷や】
kana = みず
> 飲む水。
)";

// A book whose texts hold what the index's query syntax is made of, beside texts that differ from
// them only there.
const char8_t kSymbolsSource[] = u8R"([book]
title = 記号の本
directory = KIGOU
index = forward-kana grouped

[entry]
head = しーぷらぷら
kana = しーぷらぷら
> {half}C++{/half}の本。

[entry]
head = しー
kana = しー
> {half}C{/half}の本。

[entry]
head = ぜんかく
kana = ぜんかく
> 全角で書くとＣ＋＋。

[entry]
head = いんよう
kana = いんよう
> {half}"quoted"{/half}と書く。

[entry]
head = いんようなし
kana = いんようなし
> {half}quoted{/half}とだけ書く。

[entry]
head = または
kana = または
> {half}A OR B{/half}のどちらか。

[entry]
head = えっくすせん
kana = えっくすせん
> {half}x-ray{/half}で見る。

[entry]
head = ひ
kana = ひ
> {half}a:b{/half}の比。

[entry]
head = きごう
kana = きごう
> {half}NEAR(a b){/half}と{half}^{/half}と{half}*{/half}。
)";

std::string LayoutLine(Layout layout) {
    return std::string("[disc]\nlayout = ") + (layout == Layout::kCatalog ? "catalog" : "catalogs") + "\n\n";
}

mkbook::CompiledSource Notebook(Layout layout) {
    return mkbook::CompileSource(LayoutLine(layout) + U8(kNotebookSource) + FramedGlyph("A121"));
}

mkbook::CompiledSource Symbols(Layout layout) { return mkbook::CompileSource(LayoutLine(layout) + U8(kSymbolsSource)); }

mkbook::CompiledSource Sample() {
    std::ifstream in(std::string(QZ_SOURCE_DIR) + "/samples/kitchen.src", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return mkbook::CompileSource(text.str());
}

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The words of a command line: a --fulltext before each TEXT.
std::vector<std::string> FullText(std::initializer_list<const char8_t*> texts) {
    std::vector<std::string> words;
    for (const char8_t* text : texts) {
        words.insert(words.end(), {"--fulltext", U8(text)});
    }
    return words;
}

// A cache directory of the test's own, so that no run reads or writes the user's; its index files.
class Cache {
public:
    std::string Variable() const { return "XDG_CACHE_HOME=" + dir_.path().string(); }
    fs::path Directory() const { return dir_.path() / "qz" / "fulltext"; }
    // The environments of a run: a Shift-JIS console, and a UTF-8 one.
    std::vector<std::string> ShiftJis() const { return {"LC_ALL=C", Variable()}; }
    std::vector<std::string> Utf8() const { return {"LC_ALL=C", "QZCONSOLE=utf-8", Variable()}; }

private:
    TempDir dir_;
};

// The files in `directory`, by name; none when there is no such directory.
std::vector<std::string> FileNames(const fs::path& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& file : fs::directory_iterator(directory, error)) {
        names.push_back(file.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The index files (*.sqlite) among them.
std::vector<std::string> IndexFiles(const fs::path& directory) {
    std::vector<std::string> names = FileNames(directory);
    std::erase_if(names, [](const std::string& name) { return !name.ends_with(".sqlite"); });
    return names;
}

// What shows that a file was written again: its inode (a new file renamed into place) and its
// modification time.
struct Stamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const Stamp& other) const {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::ostream& operator<<(std::ostream& os, const Stamp& stamp) {
    return os << "inode " << stamp.inode << " modified " << stamp.modified.tv_sec << "." << stamp.modified.tv_nsec;
}

// The stamps of the index files of `directory`, by name.
std::vector<std::pair<std::string, Stamp>> Stamps(const fs::path& directory) {
    std::vector<std::pair<std::string, Stamp>> stamps;
    for (const std::string& name : IndexFiles(directory)) {
        struct stat status {};
        stat((directory / name).c_str(), &status);
        stamps.push_back({name, {status.st_ino, status.st_mtim}});
    }
    return stamps;
}

struct JsonRun {
    RunResult run;
    std::vector<Json> objects;
    std::vector<std::string> faults;
};

JsonRun RunJson(const Build& build, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment) {
    JsonRun result{RunQz(build, Joined({"--json"}, arguments), environment), {}, {}};
    result.objects = ParseJsonLines(result.run.out, result.faults);
    return result;
}

// The text position of a hit: its block and offset.
std::pair<int, int> TextPosition(const Json& hit) {
    Json text = hit.value("position", Json::object()).value("text", Json::object());
    return {text.value("block", 0), text.value("offset", 0)};
}

// The same as a word, for messages.
std::string TextPlace(const Json& hit) {
    auto [block, offset] = TextPosition(hit);
    return std::to_string(block) + ":" + std::to_string(offset);
}

std::vector<std::string> TextPlaces(const std::vector<Json>& hits) {
    std::vector<std::string> places;
    std::transform(hits.begin(), hits.end(), std::back_inserter(places), TextPlace);
    return places;
}

// Every entry of `book` as a search's hit object, in the order of their text positions: the hits
// of an exact search for each kana key of the entries, in one query stream on the disc `where`
// names.
std::vector<Json> EveryEntry(const Build& build, const std::vector<std::string>& where, const mkbook::CompiledBook& book,
                             const std::vector<std::string>& environment) {
    TempDir work;
    std::string keys;
    for (const mkbook::EntryRecord& entry : book.book.entries) {
        keys += entry.keys.kana.at(0) + "\n";
    }
    WriteFileBytes(work.path() / "keys.txt", keys);
    JsonRun run = RunJson(build, Joined(where, {"--queries", work / "keys.txt"}), environment);
    EXPECT_EQ(run.run.status, 0) << run.run.err;
    std::vector<Json> entries;
    for (Json hit : run.objects) {
        auto samePlace = [&](const Json& entry) { return TextPosition(entry) == TextPosition(hit); };
        if (!hit.contains("text") || std::any_of(entries.begin(), entries.end(), samePlace)) {
            continue;  // a query's summary, or an entry found before
        }
        hit.erase("query");
        entries.push_back(hit);
    }
    std::sort(entries.begin(), entries.end(),
              [](const Json& a, const Json& b) { return TextPosition(a) < TextPosition(b); });
    // every entry of the book, each once
    std::vector<std::string> written;
    for (const mkbook::EntryPlaces& places : book.image.entries) {
        written.push_back(std::to_string(places.text.block) + ":" + std::to_string(places.text.offset));
    }
    EXPECT_EQ(TextPlaces(entries), written);
    return entries;
}

// A case of the table: its --fulltext options, and whether the rule finds anything, which keeps
// each case showing what it is meant to.
struct TermCase {
    std::vector<std::string> arguments;
    bool found;
};

// The full-text search of each case finds what the scan of `entries` finds, hit for hit.
void ExpectFindsAsTheScan(const Build& build, const std::vector<std::string>& where, const std::vector<Json>& entries,
                          const std::vector<TermCase>& cases, const std::vector<std::string>& environment) {
    for (const TermCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        std::vector<Json> expected = ScanFinds(entries, c.arguments);
        ASSERT_EQ(!expected.empty(), c.found);
        JsonRun run = RunJson(build, Joined(where, c.arguments), environment);
        EXPECT_EQ(run.run.status, 0);
        EXPECT_EQ(run.run.err, "");
        EXPECT_EQ(run.faults, std::vector<std::string>{});
        EXPECT_EQ(TextPlaces(run.objects), TextPlaces(expected));
        EXPECT_EQ(run.objects, expected);
    }
}

const std::vector<TermCase> kSampleCases = {
    // one, two and many characters
    {FullText({u8"鍋"}), true},
    {FullText({u8"箸"}), true},
    {FullText({u8"ゆ"}), true},
    {FullText({u8"ム"}), true},
    {FullText({u8"砂糖"}), true},
    {FullText({u8"ゆで"}), true},
    {FullText({u8"ふたをして火を止める"}), true},  // emphasis
    {FullText({u8"大豆を発酵させた"}), true},
    // kana typed in the other kana, and in half width
    {FullText({u8"むにえる"}), true},
    {FullText({u8"オニギリ"}), true},
    {FullText({u8"ﾑﾆｴﾙ"}), true},
    // Latin in both widths and cases; a word's beginning, not its middle; a gaiji counts as a
    // blank, so "re" after it begins a word and "meunire" never matches across it
    {FullText({u8"ih"}), true},
    {FullText({u8"ＩＨ"}), true},
    {FullText({u8"Ih"}), true},
    {FullText({u8"meuni"}), true},
    {FullText({u8"ＭＥＵＮＩ"}), true},
    {FullText({u8"euni"}), false},
    {FullText({u8"re"}), true},
    {FullText({u8"meunire"}), false},
    // Latin and Japanese in one term: 浅い鍋。IHで
    {FullText({u8"鍋。ih"}), true},
    {FullText({u8"ihで"}), true},
    {FullText({u8"hで"}), false},
    // full-width letters and digits: Ｈ２Ｏ, およそ100℃, −18℃
    {FullText({u8"h2o"}), true},
    {FullText({u8"Ｈ２Ｏ"}), true},
    {FullText({u8"2o"}), false},
    {FullText({u8"100"}), true},
    {FullText({u8"00"}), false},
    {FullText({u8"-18"}), true},
    {FullText({u8"18"}), true},
    // several terms in one TEXT, split at blanks and the ideographic space; two --fulltext
    {FullText({u8"鍋 土"}), true},
    {FullText({u8"ゆで　塩"}), true},
    {FullText({u8"\t煮 ゆ "}), true},
    {FullText({u8"鍋", u8"土"}), true},
    {FullText({u8"鍋 ぱん"}), true},  // フライパン
    // none found
    {FullText({u8"ぱんけーき"}), false},
    {FullText({u8"鍋 ぎょうざ"}), false},
    {FullText({u8"鍋", u8"ぎょうざ"}), false},
};

const std::vector<TermCase> kNotebookCases = {
    // one, two and many characters
    {FullText({u8"煮"}), true},
    {FullText({u8"る"}), true},
    {FullText({u8"煮る"}), true},
    {FullText({u8"ことこと煮る"}), true},
    {FullText({u8"たっぷり"}), true},  // emphasis
    {FullText({u8"ふた"}), true},      // after a gaiji
    {FullText({u8"お冷や"}), false},   // a heading's, not a text's
    // kana both ways and in half width: トマト, ﾄﾏﾄ and とまと; ﾀﾞｲｺﾝ as it stands
    {FullText({u8"とまと"}), true},
    {FullText({u8"トマト"}), true},
    {FullText({u8"ﾄﾏﾄ"}), true},
    {FullText({u8"ﾀﾞｲｺﾝ"}), true},
    // Latin in both widths and cases: Cooking, ＣＯＯＫ and cook, not precook; a prefix; a piece
    // from a word's middle
    {FullText({u8"cook"}), true},
    {FullText({u8"COOK"}), true},
    {FullText({u8"ｃｏｏｋ"}), true},
    {FullText({u8"Cooking"}), true},
    {FullText({u8"pre"}), true},
    {FullText({u8"ook"}), false},
    {FullText({u8"recook"}), false},
    {FullText({u8"cookingの本"}), true},
    {FullText({u8"ookingの"}), false},
    // digits: １８０ and 100 and ISO9001
    {FullText({u8"180"}), true},
    {FullText({u8"８０"}), false},
    {FullText({u8"100"}), true},
    {FullText({u8"iso"}), true},
    {FullText({u8"iso9001"}), true},
    {FullText({u8"9001"}), false},
    // Greek and Cyrillic letters fold and make words as Latin ones do
    {FullText({u8"αλφα"}), true},
    {FullText({u8"ΑΛΦΑ"}), true},
    {FullText({u8"борщ"}), true},
    {FullText({u8"орщ"}), false},
    // several terms
    {FullText({u8"鍋 煮"}), true},
    {FullText({u8"cook 本"}), true},
    {FullText({u8"鍋　土"}), true},
    {FullText({u8"鍋", u8"土"}), true},
    {FullText({u8"とまと", u8"煮"}), true},
    // none found
    {FullText({u8"ぱん"}), false},
    {FullText({u8"cook ぱん"}), false},
};

// Terms of the index's query syntax are searched as text.
const std::vector<TermCase> kSymbolCases = {
    {FullText({u8"C++"}), true},  // C++ and Ｃ＋＋, not C
    {FullText({u8"+"}), true},
    {FullText({u8"c"}), true},
    {FullText({u8"\"quoted\""}), true},
    {FullText({u8"quoted"}), true},
    {FullText({u8"\""}), true},
    {FullText({u8"\"c"}), false},
    {FullText({u8"*"}), true},
    {FullText({u8"c*"}), false},
    {FullText({u8"q*"}), false},
    {FullText({u8"NEAR"}), true},
    {FullText({u8"NEAR(a"}), true},
    {FullText({u8"OR"}), true},
    {FullText({u8"A OR B"}), true},
    {FullText({u8"AND"}), false},
    {FullText({u8"NOT"}), false},
    {FullText({u8"-"}), true},
    {FullText({u8"x-ray"}), true},
    {FullText({u8"-ray"}), true},
    {FullText({u8"ray"}), true},
    {FullText({u8"-x"}), false},
    {FullText({u8":"}), true},
    {FullText({u8"a:b"}), true},
    {FullText({u8"b"}), true},
    {FullText({u8"text:b"}), false},
    {FullText({u8"^"}), true},
    {FullText({u8"^a"}), false},
    {FullText({u8"("}), true},
    {FullText({u8")"}), true},
    {FullText({u8"\"\""}), false},
    {FullText({u8"'"}), false},
};

// ---- Equality with the scan ----------------------------------------------------------------

class SampleScanTest : public testing::TestWithParam<Build> {};

TEST_P(SampleScanTest, FindsWhatAScanOfEveryEntryFinds) {
    mkbook::CompiledSource sample = Sample();
    DiscDir disc(sample.disc);
    Cache cache;
    std::vector<std::string> where = {"-d", disc.path()};
    std::vector<Json> entries = EveryEntry(GetParam(), where, sample.books[0], cache.Utf8());
    ExpectFindsAsTheScan(GetParam(), where, entries, kSampleCases, cache.Utf8());
}

INSTANTIATE_TEST_SUITE_P(Builds, SampleScanTest, testing::ValuesIn(kBuilds),
                         [](const auto& info) { return std::string(info.param.program); });

struct BookShape {
    Build build;
    Layout layout;
};

void PrintTo(const BookShape& shape, std::ostream* os) {
    *os << shape.build.program << (shape.layout == Layout::kCatalog ? "Catalog" : "Catalogs");
}

class BookScanTest : public testing::TestWithParam<BookShape> {};

TEST_P(BookScanTest, FindsWhatAScanOfEveryEntryFinds) {
    for (const auto& [source, cases] : {std::pair{Notebook(GetParam().layout), kNotebookCases},
                                        std::pair{Symbols(GetParam().layout), kSymbolCases}}) {
        SCOPED_TRACE(source.disc.books[0].directory);
        DiscDir disc(source.disc);
        Cache cache;
        std::vector<std::string> where = {"-d", disc.path()};
        std::vector<Json> entries = EveryEntry(GetParam().build, where, source.books[0], cache.Utf8());
        ExpectFindsAsTheScan(GetParam().build, where, entries, cases, cache.Utf8());
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, BookScanTest,
                         testing::Values(BookShape{kDosV, Layout::kCatalog}, BookShape{kDosV, Layout::kCatalogs},
                                         BookShape{kPc98, Layout::kCatalog}, BookShape{kPc98, Layout::kCatalogs}),
                         [](const auto& info) {
                             return std::string(info.param.build.program) +
                                    (info.param.layout == Layout::kCatalog ? "Catalog" : "Catalogs");
                         });

// The hits of a shelf by the disc they name, without the book's number (which is the shelf's).
std::map<std::string, std::vector<Json>> ByDisc(std::vector<Json> hits) {
    std::map<std::string, std::vector<Json>> discs;
    for (Json& hit : hits) {
        hit["book"].erase("number");
        discs[hit.value("disc", "")].push_back(hit);
    }
    return discs;
}

TEST(ShelfScanTest, EachBookFindsWhatAScanOfItsEntriesFinds) {
    TempDir shelf;
    const mkbook::CompiledSource sources[] = {Notebook(Layout::kCatalog), Symbols(Layout::kCatalogs)};
    const std::string discs[] = {(shelf.path() / "one").string(), (shelf.path() / "two").string()};
    Cache cache;
    std::vector<std::vector<Json>> entries;
    for (size_t i = 0; i < 2; ++i) {
        mkbook::WriteDisc(sources[i].disc, discs[i]);
        entries.push_back(EveryEntry(kDosV, {"-d", discs[i]}, sources[i].books[0], cache.Utf8()));
    }
    std::vector<TermCase> cases = kNotebookCases;
    cases.insert(cases.end(), kSymbolCases.begin(), kSymbolCases.end());
    for (const TermCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        JsonRun run = RunJson(kDosV, Joined({"--shelf", shelf.path().string()}, c.arguments), cache.Utf8());
        EXPECT_EQ(run.run.status, 0);
        EXPECT_EQ(run.run.err, "");
        std::map<std::string, std::vector<Json>> expected;
        for (size_t i = 0; i < 2; ++i) {
            std::vector<Json> found = ScanFinds(entries[i], c.arguments);
            if (!found.empty()) {
                expected[discs[i]] = ByDisc(found)[discs[i]];
            }
        }
        EXPECT_EQ(ByDisc(run.objects), expected);
        // the books one after the other, in the shelf's order
        auto discOrder = [](const Json& a, const Json& b) { return a.value("disc", "") < b.value("disc", ""); };
        EXPECT_TRUE(std::is_sorted(run.objects.begin(), run.objects.end(), discOrder));
    }
    // a shelf's index files: one for each book searched
    EXPECT_EQ(IndexFiles(cache.Directory()).size(), 2u);
}

// The match spans point at the places in "text" where the terms stand as written: after a gaiji
// in its bracket form (-ug), whose code is no text to match; and -t, which writes no text, has none.
TEST(MatchSpanTest, SpansPointAtTheTermsInTheTextAsWritten) {
    mkbook::CompiledSource notebook = Notebook(Layout::kCatalog);
    DiscDir disc(notebook.disc);
    Cache cache;
    JsonRun bracketed = RunJson(kDosV, {"-d", disc.path(), "-ug", "--fulltext", U8(u8"ふた る")}, cache.Utf8());
    ASSERT_EQ(bracketed.objects.size(), 1u) << bracketed.run.out << bracketed.run.err;
    const Json& boil = bracketed.objects[0];
    std::string text = boil.value("text", "");
    ASSERT_NE(CodePointFind(text, "[zA121]"), std::string::npos) << text;
    std::vector<std::string> matched;
    for (const Json& span : boil["spans"]) {
        if (span.value("kind", "") == "match") {
            matched.push_back(CodePointSlice(text, span.value("start", 0), span.value("end", 0)));
        }
    }
    // る in ゆでる (head), ゆでる and 止める, then ふた after the bracket form, then る in する
    EXPECT_EQ(matched, (std::vector<std::string>{U8(u8"る"), U8(u8"る"), U8(u8"る"), U8(u8"ふた"), U8(u8"る")}))
        << boil.dump();
    for (const char8_t* code : {u8"zA121", u8"[zA121]", u8"A121"}) {
        RunResult none = RunQz(kDosV, {"-d", disc.path(), "-ug", "--fulltext", U8(code)}, cache.Utf8());
        EXPECT_EQ(none.status, 0) << U8(code);
        EXPECT_EQ(none.out, "") << U8(code);
    }
    JsonRun headings = RunJson(kDosV, {"-d", disc.path(), "-t", "--fulltext", U8(u8"鍋")}, cache.Utf8());
    ASSERT_EQ(headings.objects.size(), 3u) << headings.run.out;
    for (const Json& hit : headings.objects) {
        EXPECT_FALSE(hit.contains("text")) << hit.dump();
        for (const Json& span : hit.value("spans", Json::array())) {
            EXPECT_NE(span.value("kind", ""), "match") << hit.dump();
        }
    }
}

// ---- Output as a search's ------------------------------------------------------------------

class NotebookTest : public testing::Test {
protected:
    NotebookTest() : disc_(Notebook(Layout::kCatalog).disc) {}
    RunResult Run(const std::vector<std::string>& arguments) const {
        return RunQz(kDosV, Joined({"-d", disc_.path()}, arguments), cache_.ShiftJis());
    }
    // What a run with `options` writes of the entry of the kana key `kana` after its source line.
    std::string EntryOf(const std::vector<std::string>& options, const std::string& kana) const {
        RunResult run = Run(Joined(options, {kana}));
        EXPECT_TRUE(run.out.starts_with(source_)) << kana << "\n" << run.out << run.err;
        return run.out.substr(std::min(run.out.size(), source_.size()));
    }

    DiscDir disc_;
    Cache cache_;
    const std::string source_ = "『出典：台所の手帳』\n\n";
};

// The entries found are written as the searches for each of them write them: source line and
// entries, -e, -t headings, -to LaTeX and JSON objects.
TEST_F(NotebookTest, EntriesAreWrittenAsTheirSearchesWriteThem) {
    struct Case {
        std::string text;
        std::vector<std::string> found;  // the kana keys of the entries found, in the book's order
    };
    const Case cases[] = {
        {"煮る", {"にる"}},
        {"鍋", {"にる", "なべ", "にもの"}},
        {"とまと 煮", {"とまとじる"}},
        {"ｃｏｏｋ", {"くっきー", "りょうり"}},
    };
    const std::vector<std::vector<std::string>> outputs = {{}, {"-t"}, {"-e", "2"}, {"-t", "-e", "2"}};
    for (const Case& c : cases) {
        for (const std::vector<std::string>& options : outputs) {
            SCOPED_TRACE(c.text + " " + testing::PrintToString(options));
            std::string entries;
            for (const std::string& kana : c.found) {
                entries += EntryOf(options, kana);
            }
            RunResult run = Run(Joined(options, {"--fulltext", c.text}));
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out, source_ + entries);
        }
    }
    // LaTeX: the frame around the entry, as the search writes it
    EXPECT_EQ(Run({"-to", "--fulltext", "煮る"}).out, Run({"-to", "にる"}).out);
    // JSON headings: the objects of the searches
    for (const char* options : {"-t", ""}) {
        SCOPED_TRACE(options);
        std::vector<std::string> words = {"-d", disc_.path(), "--json"};
        if (*options) {
            words.push_back(options);
        }
        RunResult fullText = RunQz(kDosV, Joined(words, {"--fulltext", "煮る"}), cache_.ShiftJis());
        RunResult search = RunQz(kDosV, Joined(words, {"にる"}), cache_.ShiftJis());
        if (*options) {
            EXPECT_EQ(fullText.out, search.out);
        } else {
            // the object of the search with the spans of the matches after its own
            ASSERT_TRUE(search.out.ends_with("]}\n")) << search.out;
            EXPECT_TRUE(fullText.out.starts_with(search.out.substr(0, search.out.size() - 3) + ",{\"kind\":\"match\""))
                << fullText.out << "\n" << search.out;
        }
    }
}

// With keywords, a full-text search narrows as another keyword does: the last one gives the order.
TEST_F(NotebookTest, KeywordsAndFullTextNarrowEachOther) {
    struct Case {
        std::vector<std::string> arguments;
        std::string headings;
    };
    const Case cases[] = {
        {{"に*"}, "にく【肉】\nにもの【煮物】\nにる【煮る】\n"},
        {{"--fulltext", "鍋"}, "にる【煮る】\nなべ【鍋】\nにもの【煮物】\n"},
        {{"--fulltext", "鍋", "に*"}, "にもの【煮物】\nにる【煮る】\n"},
        {{"に*", "--fulltext", "鍋"}, "にる【煮る】\nにもの【煮物】\n"},
        {{"--fulltext", "鍋", "--fulltext", "土"}, "なべ【鍋】\n"},
        {{"--fulltext", "鍋", "なべ", "--fulltext", "煮物"}, "なべ【鍋】\n"},
        {{"にく", "--fulltext", "鍋"}, ""},
        {{"--fulltext", "鍋", "ぱん"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        RunResult run = Run(Joined({"-t"}, c.arguments));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, c.headings.empty() ? "" : source_ + c.headings);
        if (c.headings.empty()) {
            // a terminal is told that nothing was found
            RunOptions terminal;
            terminal.terminalOutput = true;
            terminal.environment = cache_.ShiftJis();
            RunResult told = RunProgram(kDosV.path, Joined({"-d", disc_.path(), "-t"}, c.arguments), terminal);
            EXPECT_EQ(told.status, 0);
            EXPECT_EQ(told.out, "");
            EXPECT_EQ(told.err, "見つかりませんでした．\n");
        }
    }
}

// ---- The index in the cache directory ------------------------------------------------------

// A book of the notebook's entries and, when `extra` is given, one entry more whose text holds it
// with enough besides to make the book file a block longer.
mkbook::Disc NotebookWith(const std::u8string& extra) {
    std::string source = LayoutLine(Layout::kCatalog) + U8(kNotebookSource);
    if (!extra.empty()) {
        std::u8string filler;
        for (int n = 0; n < 1200; ++n) {
            filler += u8"あ";
        }
        source += U8(u8"\n[entry]\nhead = まぜる\nkana = まぜる\n> " + extra + filler + u8"\n");
    }
    return mkbook::CompileSource(source + FramedGlyph("A121")).disc;
}

TEST(IndexFileTest, IsFoundAgainAndMadeAnewForAChangedBook) {
    TempDir place;
    const fs::path disc = place.path() / "disc";
    mkbook::WriteDisc(NotebookWith(u8""), disc);
    Cache cache;
    auto run = [&](const char* text) {
        return RunQz(kDosV, {"-d", disc.string(), "-t", "--fulltext", text}, cache.ShiftJis());
    };
    RunResult first = run("鍋");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out, "『出典：台所の手帳』\n\nにる【煮る】\nなべ【鍋】\nにもの【煮物】\n");
    auto built = Stamps(cache.Directory());
    ASSERT_EQ(built.size(), 1u) << testing::PrintToString(FileNames(cache.Directory()));
    EXPECT_EQ(FileNames(cache.Directory()), IndexFiles(cache.Directory()));

    // found again: neither written again nor replaced
    EXPECT_EQ(run("鍋").out, first.out);
    EXPECT_EQ(run("かきまぜる").out, "");
    EXPECT_EQ(Stamps(cache.Directory()), built);

    // the book file rewritten, a block longer: a new index, which holds the new text
    const fs::path bookFile = disc / "TECHOU" / "START";
    const auto oldSize = fs::file_size(bookFile);
    mkbook::WriteDisc(NotebookWith(u8"よくかきまぜる。"), disc);
    ASSERT_NE(fs::file_size(bookFile), oldSize);
    RunResult changed = run("かきまぜる");
    EXPECT_EQ(changed.status, 0);
    EXPECT_EQ(changed.out, "『出典：台所の手帳』\n\nまぜる\n");
    std::vector<std::string> names = IndexFiles(cache.Directory());
    EXPECT_NE(std::find_if(names.begin(), names.end(), [&](const std::string& name) { return name != built[0].first; }),
              names.end())
        << testing::PrintToString(names);
}

TEST(IndexFileTest, LiesInTheCacheDirectoryOfTheEnvironment) {
    DiscDir disc(NotebookWith(u8""));
    TempDir home;
    TempDir cache;
    fs::create_directory(home.path() / "other");
    fs::create_directory(home.path() / "third");
    struct Case {
        std::vector<std::string> environment;
        fs::path directory;
    };
    const Case cases[] = {
        {{"LC_ALL=C", "HOME=" + home.path().string()}, home.path() / ".cache" / "qz" / "fulltext"},
        {{"LC_ALL=C", "HOME=" + home.path().string(), "XDG_CACHE_HOME=" + cache.path().string()},
         cache.path() / "qz" / "fulltext"},
        {{"LC_ALL=C", "HOME=" + (home.path() / "other").string(), "XDG_CACHE_HOME="},
         home.path() / "other" / ".cache" / "qz" / "fulltext"},
        // a relative XDG_CACHE_HOME is none
        {{"LC_ALL=C", "HOME=" + (home.path() / "third").string(), "XDG_CACHE_HOME=cache"},
         home.path() / "third" / ".cache" / "qz" / "fulltext"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory.string());
        RunResult run = RunQz(kDosV, {"-d", disc.path(), "-t", "--fulltext", "土鍋"}, c.environment);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, "『出典：台所の手帳』\n\nなべ【鍋】\n");
        EXPECT_EQ(IndexFiles(c.directory).size(), 1u) << testing::PrintToString(FileNames(c.directory));
    }
}

// An index file that is damaged or cut short is no index: the book's is built again.
TEST(IndexFileTest, ADamagedIndexFileIsBuiltAgain) {
    DiscDir disc(NotebookWith(u8""));
    Cache cache;
    auto run = [&] { return RunQz(kDosV, {"-d", disc.path(), "-t", "--fulltext", "土鍋"}, cache.ShiftJis()); };
    const std::string found = "『出典：台所の手帳』\n\nなべ【鍋】\n";
    ASSERT_EQ(run().out, found);
    const std::vector<std::string> names = IndexFiles(cache.Directory());
    ASSERT_EQ(names.size(), 1u);
    const fs::path index = cache.Directory() / names[0];
    const std::string whole = ReadFileBytes(index);
    const std::string garbage(whole.size(), '\x5A');
    for (const std::string& damaged : {garbage, whole.substr(0, 4096), whole.substr(0, whole.size() / 2), std::string()}) {
        SCOPED_TRACE(damaged.size());
        WriteFileBytes(index, damaged);
        RunResult again = run();
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.err, "");
        EXPECT_EQ(again.out, found);
        EXPECT_EQ(IndexFiles(cache.Directory()), names);
        EXPECT_EQ(run().out, found);
    }
}

// ---- Built ahead of time -------------------------------------------------------------------

// A disc of two books: the notebook (1) and the book of symbols (2).
mkbook::Disc TwoBooks(Layout layout) {
    mkbook::Disc disc = Notebook(layout).disc;
    mkbook::Disc symbols = Symbols(layout).disc;
    symbols.books[0].number = 2;
    disc.books.push_back(symbols.books[0]);
    return disc;
}

TEST(IndexAheadTest, BuildsTheIndexOfEveryChosenBook) {
    TempDir shelf;
    mkbook::WriteDisc(TwoBooks(Layout::kCatalog), shelf.path() / "one");
    mkbook::WriteDisc(Symbols(Layout::kCatalogs).disc, shelf.path() / "two");
    const std::string one = (shelf.path() / "one").string();
    struct Case {
        std::vector<std::string> arguments;
        size_t indexes;
    };
    const Case cases[] = {
        {{"-d", one, "-b", "1"}, 1},
        {{"-d", one, "-b", "KIGOU"}, 1},
        {{"-d", one}, 2},
        {{"--shelf", shelf.path().string()}, 3},
        {{"--shelf", shelf.path().string(), "-b", "3"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        Cache cache;
        RunResult built = RunQz(kDosV, Joined(c.arguments, {"--fulltext-index"}), cache.ShiftJis());
        EXPECT_EQ(built.status, 0);
        EXPECT_EQ(built.out, "");
        EXPECT_EQ(built.err, "");
        EXPECT_EQ(FileNames(cache.Directory()), IndexFiles(cache.Directory()));
        EXPECT_EQ(IndexFiles(cache.Directory()).size(), c.indexes);
        // an index that is there and current is left as it is
        auto stamps = Stamps(cache.Directory());
        RunOptions terminal;
        terminal.terminalOutput = true;  // standard output a terminal, standard error not
        terminal.environment = cache.ShiftJis();
        RunResult again = RunProgram(kDosV.path, Joined(c.arguments, {"--fulltext-index"}), terminal);
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.out, "");
        EXPECT_EQ(again.err, "");
        EXPECT_EQ(Stamps(cache.Directory()), stamps);
    }
    // with keywords, the run goes on to search
    Cache cache;
    RunResult searched = RunQz(kDosV, {"-d", one, "-b", "1", "-t", "--fulltext", "土鍋"}, cache.ShiftJis());
    RunResult builtAndSearched =
        RunQz(kDosV, {"-d", one, "-b", "1", "--fulltext-index", "-t", "--fulltext", "土鍋"}, cache.ShiftJis());
    EXPECT_EQ(builtAndSearched.status, 0);
    EXPECT_EQ(builtAndSearched.out, searched.out);
    EXPECT_EQ(builtAndSearched.out, "『出典：台所の手帳』\n\nなべ【鍋】\n");
}

constexpr size_t kLargeBookEntries = 20000;

// The kana key and head of entry `n` of the large book: ご and its digits as あ (0) to こ (9).
std::string LargeBookKana(size_t n) {
    const char8_t* digits[] = {u8"あ", u8"い", u8"う", u8"え", u8"お", u8"か", u8"き", u8"く", u8"け", u8"こ"};
    std::string kana = U8(u8"ご");
    for (char digit : std::to_string(n)) {
        kana += U8(digits[digit - '0']);
    }
    return kana;
}

// A book of kLargeBookEntries entries, numbered in their heads and texts: entry n holds 項目n in
// its text. Made once for the tests that build its index.
const std::string& LargeBook() {
    static const std::string bytes = [] {
        mkbook::Book book;
        for (size_t n = 0; n < kLargeBookEntries; ++n) {
            std::string kana = LargeBookKana(n);
            mkbook::AddEntry(book, kana, {U8(u8"項目") + std::to_string(n) + U8(u8"の本文。煮物と鍋の話。")},
                             {.kana = {kana}});
        }
        book.indexes.push_back({.type = 0x90, .grouped = true});
        return mkbook::BuildBook(book).bytes;
    }();
    return bytes;
}

// What a terminal shows until the program ends.
std::string WrittenToTheEnd(TerminalSession& session) { return session.ReadUntil("\x01 (never written)"); }

TEST(IndexAheadTest, ShowsProgressOnATerminal) {
    DiscDir disc(OneBookDisc(LargeBook()));
    Cache cache;
    TempDir work;
    TerminalSession session(kDosV.path, {"-d", disc.path(), "--fulltext-index"}, cache.ShiftJis(), work.path().string());
    std::string written = WrittenToTheEnd(session);
    EXPECT_EQ(session.Wait(), 0);
    // a line rewritten: a carriage return of its own, not one the terminal puts before a line feed
    bool rewritten = false;
    for (size_t at = written.find('\r'); at != std::string::npos; at = written.find('\r', at + 1)) {
        rewritten = rewritten || at + 1 == written.size() || written[at + 1] != '\n';
    }
    EXPECT_TRUE(rewritten) << testing::PrintToString(written);
    EXPECT_EQ(IndexFiles(cache.Directory()).size(), 1u);
}

// On a book of many entries, every part of the index is searched: entries at its beginning and
// end, far apart and in every part, in the book's order.
TEST(LargeIndexTest, EveryPartOfItIsSearched) {
    DiscDir disc(OneBookDisc(LargeBook()));
    Cache cache;
    struct Case {
        const char* text;
        std::function<bool(const std::string&)> holds;  // by the entry's number
    };
    const Case cases[] = {
        {"項目0の", [](const std::string& n) { return n == "0"; }},
        {"項目19999の", [](const std::string& n) { return n == "19999"; }},
        {"項目1999", [](const std::string& n) { return n.starts_with("1999"); }},
        {"999の本文", [](const std::string& n) { return n == "999"; }},  // not the end of 1999: no word's start
        {"鍋の話 煮物", [](const std::string&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string expected = kSource;
        for (size_t n = 0; n < kLargeBookEntries; ++n) {
            if (c.holds(std::to_string(n))) {
                expected += mkbook::SjisFromUtf8(LargeBookKana(n)) + "\n";
            }
        }
        RunResult found = RunQz(kDosV, {"-d", disc.path(), "-t", "--fulltext", c.text}, cache.ShiftJis());
        EXPECT_EQ(found.status, 0);
        EXPECT_EQ(found.err, "");
        EXPECT_TRUE(found.out == expected) << Lines(found.out).size() << " lines, not " << Lines(expected).size();
    }
}

// Two runs that build the same index at once leave one whole index, which the next run finds.
TEST(IndexAheadTest, TwoRunsBuildingAtOnceLeaveOneIndex) {
    DiscDir disc(OneBookDisc(LargeBook()));
    Cache cache;
    TempDir work;
    TerminalSession first(kDosV.path, {"-d", disc.path(), "--fulltext-index"}, cache.ShiftJis(), work.path().string());
    TerminalSession second(kDosV.path, {"-d", disc.path(), "--fulltext-index"}, cache.ShiftJis(), work.path().string());
    WrittenToTheEnd(first);
    WrittenToTheEnd(second);
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(FileNames(cache.Directory()), IndexFiles(cache.Directory()));
    auto stamps = Stamps(cache.Directory());
    ASSERT_EQ(stamps.size(), 1u);
    RunResult found = RunQz(kDosV, {"-d", disc.path(), "-t", "--fulltext", "項目1234の"}, cache.ShiftJis());
    EXPECT_EQ(found.out, kSource + mkbook::SjisFromUtf8(LargeBookKana(1234)) + "\n");
    EXPECT_EQ(Stamps(cache.Directory()), stamps);
}

// Ctrl-C while the index is built ends the run and leaves no temporary file and no half index:
// none of the book being built, nor of a book after it; whole ones where the building was done
// first. A search afterwards finds what the books hold.
TEST(IndexAheadTest, AnInterruptLeavesNoHalfIndex) {
    TempDir shelf;
    mkbook::Disc first = OneBookDisc(LargeBook());
    mkbook::Disc second = first;
    second.books[0].directory = "ZWEI";
    mkbook::WriteDisc(first, shelf.path() / "first");
    mkbook::WriteDisc(second, shelf.path() / "second");
    struct Case {
        std::vector<std::string> where;
        size_t books;
    };
    const Case cases[] = {
        {{"-d", shelf / "first"}, 1},
        {{"--shelf", shelf.path().string()}, 2},
    };
    const size_t entry = kLargeBookEntries - 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.where));
        Cache cache;
        TempDir work;
        TerminalSession session(kDosV.path, Joined(c.where, {"--fulltext-index"}), cache.ShiftJis(), work.path().string());
        session.ReadUntil("\r");  // the building has begun
        session.Type("\x03");
        WrittenToTheEnd(session);
        int status = session.Wait();
        ASSERT_TRUE(status == 130 || status == 0) << status;
        std::vector<std::string> left = IndexFiles(cache.Directory());
        EXPECT_EQ(FileNames(cache.Directory()), left);
        if (status == 0) {
            EXPECT_EQ(left.size(), c.books);
        } else if (!left.empty()) {
            // the first book was done before the interrupt: its index alone is kept
            Cache firstAlone;
            RunQz(kDosV, Joined(c.where, {"-b", "1", "--fulltext-index"}), firstAlone.ShiftJis());
            EXPECT_GT(c.books, 1u);
            EXPECT_EQ(left, IndexFiles(firstAlone.Directory()));
        }
        RunResult found = RunQz(kDosV, Joined(c.where, {"-t", "--fulltext", "項目" + std::to_string(entry) + "の"}),
                                cache.ShiftJis());
        EXPECT_EQ(found.status, 0);
        std::string expected;
        for (size_t book = 0; book < c.books; ++book) {
            expected += kSource + mkbook::SjisFromUtf8(LargeBookKana(entry)) + "\n";
        }
        EXPECT_EQ(found.out, expected);
        EXPECT_EQ(IndexFiles(cache.Directory()).size(), c.books);
    }
}

// ---- Query streams -------------------------------------------------------------------------

// A line of a stream may be a full-text search; it writes what its separate run writes, as text
// or as JSON Lines, and the stream's lines use the index the first one built.
TEST_F(NotebookTest, AQueryStreamSearchesTheIndexOnce) {
    const std::vector<std::vector<std::string>> lines = {
        {"--fulltext", "鍋"}, {"-t", "--fulltext", "鍋 土"}, {"に*", "--fulltext", "鍋"}, {"-t", "--fulltext", "cook"},
    };
    TempDir work;
    std::string stream;
    std::string texts;
    std::vector<Json> hits;
    for (const std::vector<std::string>& line : lines) {
        for (const std::string& word : line) {
            stream += "'" + word + "' ";
        }
        stream += "\n";
        texts += Run(line).out;
        std::vector<std::string> faults;
        for (const Json& hit : ParseJsonLines(Run(Joined({"--json"}, line)).out, faults)) {
            hits.push_back(hit);
        }
    }
    WriteFileBytes(work.path() / "queries.txt", stream);
    Cache fresh;
    RunResult text = RunQz(kDosV, {"-d", disc_.path(), "--queries", work / "queries.txt"}, fresh.ShiftJis());
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.out, texts);
    auto stamps = Stamps(fresh.Directory());
    ASSERT_EQ(stamps.size(), 1u);
    JsonRun json = RunJson(kDosV, {"-d", disc_.path(), "--queries", work / "queries.txt"}, fresh.ShiftJis());
    EXPECT_EQ(json.run.status, 0);
    std::vector<Json> streamHits;
    for (Json object : json.objects) {
        if (object.contains("position")) {
            object.erase("query");
            streamHits.push_back(object);
        }
    }
    EXPECT_EQ(streamHits, hits);
    EXPECT_EQ(Stamps(fresh.Directory()), stamps);
}

// Typed line by line at a terminal: the index that the first line built stays as it is for the
// next. (JSON Lines, which a stream writes out query by query.)
TEST_F(NotebookTest, TheNextLineOfAStreamDoesNotRebuild) {
    TempDir work;
    TerminalSession session(kDosV.path, {"-d", disc_.path(), "--json", "-t", "--queries", "-"}, cache_.ShiftJis(),
                            work.path().string());
    const std::string firstDone = "{\"query\":1,\"status\":0,\"hits\":3}";
    session.Type("--fulltext 鍋\r");
    EXPECT_NE(session.ReadUntil(firstDone).find(firstDone), std::string::npos);
    auto stamps = Stamps(cache_.Directory());
    ASSERT_EQ(stamps.size(), 1u);
    const std::string secondDone = "{\"query\":2,\"status\":0,\"hits\":1}";
    session.Type("--fulltext 土鍋\r");
    EXPECT_NE(session.ReadUntil(secondDone).find(secondDone), std::string::npos);
    EXPECT_EQ(Stamps(cache_.Directory()), stamps);
    session.Type("\x04");
    WrittenToTheEnd(session);
    EXPECT_EQ(session.Wait(), 0);
}

// ---- Bad input -----------------------------------------------------------------------------

TEST(FullTextInputTest, ATextOfNoTermsIsACommandLineError) {
    DiscDir disc(NotebookWith(u8""));
    Cache cache;
    const std::string noTerms = "オプション'--fulltext'の後ろに検索する語がありません．\n";
    std::vector<std::string> tooMany = {"-d", disc.path()};
    tooMany.insert(tooMany.end(), 64, "word");
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"--fulltext", ""}, noTerms},
        {{"--fulltext", " "}, noTerms},
        {{"--fulltext", " \t\r\n"}, noTerms},
        {{"--fulltext", "　"}, noTerms},
        {{"--fulltext", "　 　"}, noTerms},
        {{"鍋", "--fulltext", ""}, noTerms},
        {{"--fulltext", "鍋", "--fulltext", " "}, noTerms},
        {{"--fulltext"}, noTerms},
        {{"鍋", "--fulltext"}, noTerms},
        {Joined(tooMany, {"--fulltext", "鍋"}), "キーワードとダンプの指定は合わせて64個までです．\n"},
    };
    for (const Build& build : kBuilds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(build.program) + " " + testing::PrintToString(c.arguments).substr(0, 200));
            RunResult result = RunQz(build, Joined({"-d", disc.path()}, c.arguments), cache.ShiftJis());
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, UsageText(build, c.error));
        }
    }
    // on a UTF-8 console, a character that Shift-JIS lacks is refused as in a keyword
    RunResult emoji = RunQz(kDosV, {"-d", disc.path(), "--fulltext", U8(u8"鍋😀")}, cache.Utf8());
    EXPECT_EQ(emoji.status, 2);
    EXPECT_EQ(emoji.out, "");
    EXPECT_NE(emoji.err.find("U+1F600"), std::string::npos) << emoji.err;
    EXPECT_TRUE(FileNames(cache.Directory()).empty());
}

// Terms that the book's texts do not hold, of control characters or very long, find nothing.
TEST(FullTextInputTest, OddAndLongTermsFindNothing) {
    DiscDir disc(NotebookWith(u8""));
    Cache cache;
    std::string kana;
    for (int n = 0; n < 10000; ++n) {
        kana += "に";
    }
    const std::vector<std::string> texts = {
        "\x01", "\x01\x02\x1b[0m", "\x7f", "鍋\x1f", std::string(10000, 'a'), kana, "鍋 " + std::string(10000, 'x'),
        std::string(5000, '"') + std::string(5000, '*'),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        RunResult run = RunQz(kDosV, {"-d", disc.path(), "--fulltext", text}, cache.ShiftJis());
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    }
}

// A cache directory that cannot be made or written: every entry is read instead, with the same
// results, and the run says so once.
enum class Unwritable { kFile, kBelowAFile, kNameTooLong, kReadOnlyDirectory, kNoHome };

void PrintTo(Unwritable kind, std::ostream* os) {
    const char* names[] = {"File", "BelowAFile", "NameTooLong", "ReadOnlyDirectory", "NoHome"};
    *os << names[static_cast<int>(kind)];
}

class UnwritableCacheTest : public testing::TestWithParam<Unwritable> {
protected:
    UnwritableCacheTest() {
        switch (GetParam()) {
        case Unwritable::kFile:
            WriteFileBytes(place_.path() / "cache", "");
            cache_ = place_ / "cache";
            break;
        case Unwritable::kBelowAFile:
            WriteFileBytes(place_.path() / "cache", "");
            cache_ = place_ / "cache/below";
            break;
        case Unwritable::kNameTooLong:
            cache_ = place_ / std::string(5000, 'c');
            break;
        case Unwritable::kReadOnlyDirectory:
            fs::create_directory(place_.path() / "cache");
            fs::permissions(place_.path() / "cache", fs::perms::owner_read | fs::perms::owner_exec);
            cache_ = place_ / "cache";
            break;
        case Unwritable::kNoHome:  // neither XDG_CACHE_HOME nor HOME: no cache directory at all
            break;
        }
    }
    ~UnwritableCacheTest() override {
        std::error_code error;
        fs::permissions(place_.path() / "cache", fs::perms::owner_all, error);
    }
    void SetUp() override {
        if (GetParam() == Unwritable::kReadOnlyDirectory && geteuid() == 0) {
            GTEST_SKIP() << "root writes in a directory of mode 0500";
        }
    }
    std::vector<std::string> Environment() const {
        return cache_.empty() ? std::vector<std::string>{"LC_ALL=C"}
                              : std::vector<std::string>{"LC_ALL=C", "XDG_CACHE_HOME=" + cache_};
    }

    TempDir place_;
    std::string cache_;
};

TEST_P(UnwritableCacheTest, EveryEntryIsReadInsteadAndTheRunSaysSoOnce) {
    DiscDir disc(TwoBooks(Layout::kCatalog));
    Cache writable;
    TempDir work;
    WriteFileBytes(work.path() / "queries.txt", "-b 1 --fulltext 鍋\n-b 2 --fulltext C++\n");
    const std::vector<std::vector<std::string>> cases = {
        {"-b", "1", "--fulltext", "鍋"},
        {"-b", "1", "-t", "--fulltext", "鍋 土"},
        {"-b", "1", "--fulltext", "鍋", "--fulltext", "土"},
        {"-b", "a", "--fulltext", "の"},
        {"-b", "1", "--json", "--fulltext", "cook"},
        {"-b", "1", "に*", "--fulltext", "鍋"},
        {"--queries", work / "queries.txt"},
    };
    // After the program's name, and in a stream the line's place.
    const std::string warning = "(文献=) 全文索引を置けないので，本文を順に調べます(";
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        std::vector<std::string> words = Joined({"-d", disc.path()}, arguments);
        RunResult indexed = RunQz(kDosV, words, writable.ShiftJis());
        ASSERT_EQ(indexed.status, 0);
        ASSERT_NE(indexed.out, "");
        RunResult scanned = RunQz(kDosV, words, Environment());
        EXPECT_EQ(scanned.status, 0);
        EXPECT_EQ(scanned.out, indexed.out);
        std::vector<std::string> lines = Lines(scanned.err);
        ASSERT_EQ(lines.size(), 1u) << scanned.err;
        EXPECT_TRUE(lines[0].starts_with("qz: ")) << lines[0];
        EXPECT_NE(lines[0].find(warning + cache_), std::string::npos) << lines[0];
        EXPECT_TRUE(lines[0].ends_with(")．")) << lines[0];
    }
    if (!cache_.empty()) {
        EXPECT_TRUE(FileNames(cache_ + "/qz/fulltext").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnwritableCacheTest,
                         testing::Values(Unwritable::kFile, Unwritable::kBelowAFile, Unwritable::kNameTooLong,
                                         Unwritable::kReadOnlyDirectory, Unwritable::kNoHome),
                         [](const auto& info) { return testing::PrintToString(info.param); });

// A damaged book: what can be read is indexed and found, and a warning names what was passed over.
TEST(DamagedBookTest, WhatCanBeReadIsFound) {
    // six entries, two on each page of a plain final level; an entry holding 鍋 on each page
    mkbook::Book book = Words({u8"あ【鍋】", u8"い", u8"う【鍋】", u8"え", u8"お【鍋】", u8"か"});
    const char8_t* keys[] = {u8"ア", u8"イ", u8"ウ", u8"エ", u8"オ", u8"カ"};
    std::vector<mkbook::IndexItem> items;
    for (size_t i = 0; i < book.entries.size(); ++i) {
        items.push_back(Plain(keys[i], book.entries[i], i > 0 && i % 2 == 0));
    }
    // The book with the middle page of its final level overwritten by `page`.
    auto withMiddlePage = [&](const std::string& page) {
        mkbook::BookImage image = WithIndexOfType(book, 0x90, false, items);
        const mkbook::LevelLayout level = image.indexes[0].levels.back();
        EXPECT_EQ(level.blockCount, 3u);
        for (uint32_t offset = 0; offset < kBlockSize; ++offset) {
            image.SetByte(level.firstBlock + 1, offset, static_cast<uint8_t>(page[offset]));
        }
        return image;
    };
    std::string noise(kBlockSize, '\0');  // its flags no final page's
    for (size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<char>(0x5A ^ i);
    }
    std::string overrun(kBlockSize, '\xFF');  // a final page of 65535 entries of 255-byte keys
    overrun[0] = static_cast<char>(kFinalLevel);
    std::vector<mkbook::IndexItem> beyond = items;
    beyond[3].text = mkbook::Place::At({9999, 0});
    struct Case {
        const char* what;
        mkbook::BookImage damaged;
        std::string found;  // the headings of the entries holding 鍋 that are found
    };
    const Case cases[] = {
        {"the middle page of the final level overwritten with noise", withMiddlePage(noise), "あ【鍋】\nお【鍋】\n"},
        {"the middle page of the final level running past its end", withMiddlePage(overrun), "あ【鍋】\nお【鍋】\n"},
        {"a text past the end of the file", WithIndexOfType(book, 0x90, false, beyond), "あ【鍋】\nう【鍋】\nお【鍋】\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiscDir disc(OneBookDisc(c.damaged.bytes));
        Cache cache;
        for (int run = 1; run <= 2; ++run) {
            RunResult result = RunQz(kDosV, {"-d", disc.path(), "-t", "--fulltext", "鍋"}, cache.ShiftJis());
            EXPECT_EQ(result.status, 0) << run;
            EXPECT_EQ(result.out, kSource + c.found) << run;
            if (run == 1) {
                EXPECT_TRUE(result.err.starts_with("qz: (文献=小辞典) 全文索引: ")) << result.err;
            }
        }
    }
}

}  // namespace
}  // namespace qztest
