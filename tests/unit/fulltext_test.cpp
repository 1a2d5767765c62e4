// Full-text search below the viewer: folding, the places a term matches, the tokens of the index,
// the query made of a term, and an index written and searched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/textfold.h"
#include "search/fulltextindex.h"
#include "tempdir.h"
#include "text.h"

namespace {

using mkbook::U8;

// Folding maps one character to one character, so half-width ｶﾞ becomes カ followed by a separate ゛
// rather than a single ガ.
TEST(TextFoldTest, FoldsWidthCaseAndKanaCharacterForCharacter) {
    struct Case {
        const char8_t* text;
        const char8_t* folded;
    } cases[] = {
        {u8"ＡＢｃ Abc", u8"abc abc"},     {u8"ひらがな", u8"ヒラガナ"},     {u8"ｶﾞｷﾟｰ", u8"カ゛キ゜ー"},
        {u8"ΑΒΓ αβγ", u8"αβγ αβγ"},         {u8"АБВЁ", u8"абвё"},         {u8"ゝゞ　１２", u8"ヽヾ 12"},
        {u8"料理、＃（ｘ）", u8"料理、#(x)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FoldText(U8(c.text)), U8(c.folded)) << U8(c.text);
    }
    // The literal is split because A is a hex digit: written together, \xfeA would be read as one
    // escape.
    EXPECT_EQ(FoldText("\xff\xfe" "A"), "\xff\xfe" "a");  // bytes that are not UTF-8 stay
}

TEST(TextFoldTest, TermsAreThePiecesBetweenBlanksFolded) {
    EXPECT_EQ(SearchTerms(U8(u8" 煮る\tＮＡＢＥ　なべ\n")), (std::vector<std::string>{U8(u8"煮ル"), "nabe", U8(u8"ナベ")}));
    EXPECT_TRUE(SearchTerms(U8(u8" 　\t")).empty());
}

// Offsets count UTF-8 bytes, so 理 as the second and fourth character lies at 3 and 9. A hyphen
// lets a word begin (ray at 2 in x-ray), a preceding letter or digit does not, and matches may
// overlap, as アア does at 0 and 3.
TEST(TextFoldTest, AWordTermMatchesWhereAWordBeginsAnyOtherAnywhere) {
    struct Case {
        const char8_t* text;
        const char8_t* term;
        std::vector<size_t> places;  // byte offsets
    } cases[] = {
        {u8"cooking precook", u8"cook", {0}},
        {u8"x-ray xray", u8"ray", {2}},
        {u8"料理と理", u8"理", {3, 9}},
        {u8"アアア", u8"アア", {0, 3}},
        {u8"c++ and c", u8"c++", {0}},
        {u8"本文12番", u8"2", {}},
        {u8"本文12番", u8"12", {6}},
        {u8"本文", u8"本文の", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TermPlaces(U8(c.text), U8(c.term)), c.places) << U8(c.text) << " / " << U8(c.term);
    }
    EXPECT_TRUE(MatchesAllTerms(U8(u8"鍋で煮る"), {U8(u8"煮る"), U8(u8"鍋")}));
    EXPECT_FALSE(MatchesAllTerms(U8(u8"鍋で煮る"), {U8(u8"煮る"), U8(u8"釜")}));
}

// Flattens the callback's tokens into strings, with "*" marking one whose wordAtEnd is set.
std::vector<std::string> Tokens(const std::string& folded) {
    std::vector<std::string> tokens;
    ForEachToken(folded, [&](const SearchToken& token) {
        tokens.push_back(std::string(token.bytes) + (token.wordAtEnd ? "*" : ""));
    });
    return tokens;
}

// Japanese runs give overlapping pairs and punctuation breaks them, so a lone character such as 線
// gives no token. Only ab, the word that ends the text, is marked; x is followed by more text.
TEST(TextFoldTest, TokensAreWordsAndThePairsOfJapaneseText) {
    EXPECT_EQ(Tokens(U8(u8"本文の一行、項目12。x線 ab")),
              (std::vector<std::string>{U8(u8"本文"), U8(u8"文の"), U8(u8"の一"), U8(u8"一行"), U8(u8"項目"), "12", "x",
                                        "ab*"}));
    EXPECT_TRUE(Tokens(U8(u8"一、二")).empty());
}

// The star stands outside the quotes and only after a word that ends its term: x-ray gives "x"
// "ray"*, while c++ gives a plain "c". A term without tokens, like the single 理, adds nothing, so
// the query can be empty.
TEST(TokenQueryTest, EveryTokenIsQuotedSoThatNoTermReadsAsTheQueryLanguage) {
    struct Case {
        std::vector<std::string> terms;
        const char* query;
    } cases[] = {
        {{"c++"}, "\"c\""},
        {{"\"near", "or*", "a:b"}, "\"near\"* \"or\" \"a\" \"b\"*"},
        {{U8(u8"煮る"), "x-ray"}, "\"\xe7\x85\xae\xe3\x82\x8b\" \"x\" \"ray\"*"},
        {{U8(u8"理"), "-:^()"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TokenQuery(c.terms), c.query);
    }
    // A long term narrows by a few of its tokens; its folded text decides the rest.
    std::string longTerm;
    // 5000 characters would make 4999 pairs, far beyond the bound below if each were quoted.
    for (int i = 0; i < 5000; ++i) {
        longTerm += U8(i % 2 == 0 ? u8"鍋" : u8"蓋");
    }
    EXPECT_LT(TokenQuery({longTerm}).size(), 200u);
}

TEST(FullTextIndexTest, FindsTheEntriesWhoseFoldedTextHoldsEveryTermInTheirOrder) {
    qztest::TempDir dir;
    std::string path = dir / "index.sqlite";
    struct Row {
        Hit hit;
        const char8_t* folded;
    } rows[] = {
        {{{10, 0}, {90, 4}, true}, u8"鍋で煮る。ix \"quoted\" c++"},
        {{{10, 40}, {}, false}, u8"釜で炊く。cooking"},
        {{{12, 2}, {91, 0}, true}, u8"土鍋で煮込む。precook"},
    };
    {
        // The inner block destroys the writer, after Finish, before the same path is opened for
        // searching.
        FullTextWriter writer(path);
        for (const Row& row : rows) {
            writer.Add(row.hit, U8(row.folded));
        }
        writer.Finish();
    }
    FullTextDatabase index(path);
    struct Case {
        std::vector<std::string> terms;
        // Each row has its own offset (0, 40, 2), so the offset alone tells which row was found,
        // and in which order.
        std::vector<uint32_t> offsets;  // of the text positions found
    } cases[] = {
        {{U8(u8"鍋")}, {0, 2}},           {{U8(u8"煮")}, {0, 2}},      {{U8(u8"鍋で"), U8(u8"煮る")}, {0}},
        {{"cook"}, {40}},                 {{"\"quoted\""}, {0}},        {{"c++"}, {0}},
        {{"or", "near"}, {}},             {{U8(u8"蓋")}, {}},
    };
    // 煮 gives no token, yet both its rows must be found through their folded text. 鍋で with 煮る
    // leaves out the third row, which has 煮込 instead.
    for (const Case& c : cases) {
        std::vector<uint32_t> found;
        index.Find(c.terms, [&](const Hit& hit) { found.push_back(hit.text.offset); });
        EXPECT_EQ(found, c.offsets) << c.terms.front();
    }
    std::vector<Hit> hits;
    index.Find({U8(u8"鍋")}, [&](const Hit& hit) { hits.push_back(hit); });
    ASSERT_EQ(hits.size(), 2u);
    // The second hit is the third row, so its heading must come back from the index as stored.
    EXPECT_TRUE(hits[1].hasHeading);
    EXPECT_EQ(hits[1].heading.block, 91u);
}

}  // namespace
