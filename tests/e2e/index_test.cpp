// Index pages end to end: groups on the final level, the trace of a descent and a scan, where a
// scan ends on a page above the final level, the search-kind and block entry listings, and
// damaged books.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "book.h"
#include "fixtures.h"

namespace qztest {
namespace {

using mkbook::IndexItem;

// The book with one forward kana index whose final level is `items`, in that order.
mkbook::BookImage WithIndex(mkbook::Book book, bool grouped, std::vector<IndexItem> items) {
    return WithIndexOfType(std::move(book), 0x90, grouped, std::move(items));
}

TEST(GroupTest, HeaderDecidesWhetherItsMembersAreLookedAt) {
    // the group ハシ with its members ハシ and ハジ, then a plain ハシ
    mkbook::Book words = Words({u8"はし【橋】", u8"はじ【恥】", u8"はし【端】"});
    const auto& e = words.entries;
    mkbook::BookImage image = WithIndex(
        words, true, {Header(u8"ハシ", 2), Member(u8"ハシ", e[0]), Member(u8"ハジ", e[1]), Plain(u8"ハシ", e[2])});
    EXPECT_EQ(Search(image, {"-t", "はし"}).out, kSource + "はし【橋】\nはし【端】\n");

    RunResult traced = Search(image, {"-v", "-t", "はし"});
    mkbook::Position first = image.entries[0].heading;
    mkbook::Position last = image.entries[2].heading;
    EXPECT_EQ(LinesStartingWith(traced.out, "一致検索: "),
              "一致検索: 多重エントリ  'ハシ'\n" + Format("一致検索: %08lX:%04lX 'ハシ'\n", first.block, first.offset) +
                  "一致検索: ????????:???? 'ハジ'\n" + Format("一致検索: %08lX:%04lX 'ハシ'\n", last.block, last.offset));

    // a header that does not match passes over exactly its members, without reading them
    RunResult other = Search(image, {"-v", "-t", "かき"});
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(LinesStartingWith(other.out, "一致検索: "),
              "一致検索: 多重エントリ  'ハシ'\n一致検索: 多重メンバ    スキップ\n一致検索: 多重メンバ    スキップ\n"
              "一致検索: ????????:???? 'ハシ'\n");

    // a forward match takes a header that begins with the key
    EXPECT_EQ(Search(image, {"-t", "は*"}).out, kSource + "はし【橋】\nはじ【恥】\nはし【端】\n");
}

TEST(GroupTest, MembersBeforeTheFirstHeaderAreSkipped) {
    // members whose header would lie on an earlier page
    mkbook::Book words = Words({u8"かき【柿】", u8"かき【牡蠣】", u8"かき【夏期】"});
    const auto& e = words.entries;
    mkbook::BookImage image = WithIndex(words, true, {Member(u8"カキ", e[0]), Member(u8"カキ", e[1]), Plain(u8"カキ", e[2])});
    RunResult result = Search(image, {"-v", "-t", "かき"});
    EXPECT_EQ(result.out.substr(result.out.rfind(kSource)),
              kSource + Format("ブロック%08lX オフセット%04lX 本文\n", image.entries[2].heading.block,
                               image.entries[2].heading.offset) +
                  "かき【夏期】\n");
    std::string skipped = "一致検索: 多重メンバ    スキップ\n";
    EXPECT_EQ(LinesStartingWith(result.out, "一致検索: 多重"), skipped + skipped);
}

TEST(GroupTest, MatchingHeaderWithoutMatchingMembersCarriesTheScanOn) {
    // page 1: the group ハシ whose only member is ハジ; page 2: a plain ハシ
    mkbook::Book words = Words({u8"はじ【恥】", u8"はし【橋】"});
    const auto& e = words.entries;
    mkbook::BookImage image =
        WithIndex(words, true, {Header(u8"ハシ", 1), Member(u8"ハジ", e[0]), Plain(u8"ハシ", e[1], true)});
    ASSERT_EQ(image.indexes[0].levels.back().blockCount, 2u);
    EXPECT_EQ(Search(image, {"-t", "はし"}).out, kSource + "はし【橋】\n");
}

TEST(GroupTest, PositionFoundTwiceIsWrittenOnce) {
    // a member and a plain entry of one search that point at the same heading
    mkbook::Book words = Words({u8"はし【橋】", u8"はし【箸】"});
    const auto& e = words.entries;
    mkbook::BookImage image = WithIndex(
        words, true, {Header(u8"ハシ", 2), Member(u8"ハシ", e[0]), Member(u8"ハシ", e[1]), Plain(u8"ハシ", e[0])});
    EXPECT_EQ(Search(image, {"-t", "はし"}).out, kSource + "はし【橋】\nはし【箸】\n");
}

TEST(GroupTest, UnknownEntryIdEndsWithStatusOne) {
    mkbook::Book words = Words({u8"かき【柿】"});
    IndexItem odd = Plain(u8"カキ", words.entries[0]);
    odd.id = 0x40;
    RunResult result = Search(WithIndex(words, true, {odd}), {"かき"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "qz: (文献=小辞典) 一致検索: 未確認キーID(40)\n");
}

// Page A holds カ and カキ, page B ハシ, with one upper page above them.
mkbook::BookImage TwoPageIndex() {
    mkbook::Book words = Words({u8"か【蚊】", u8"かき【柿】", u8"はし【橋】"});
    const auto& e = words.entries;
    return WithIndex(words, false, {Plain(u8"カ", e[0]), Plain(u8"カキ", e[1]), Plain(u8"ハシ", e[2], true)});
}

TEST(TraceTest, DescentAndScanAreTraced) {
    mkbook::BookImage image = TwoPageIndex();
    const auto& levels = image.indexes[0].levels;
    ASSERT_EQ(levels.size(), 2u);
    unsigned long top = levels[0].firstBlock;
    unsigned long pageA = levels[1].firstBlock;
    unsigned long pageB = pageA + 1;
    mkbook::Position hashi = image.entries[2].heading;

    RunResult result = Search(image, {"-v", "-t", "はし"});
    std::string expected =
        "■検索インデックスの選択\n  前方一致(かな)検索用インデックス\n" +
        Format("\n■最終レベル(一致検索)インデックス検索\nページ:%08lX  検索キー:ハシ\n", top) +
        Format("\n■上位レベル(予備検索)インデックス検索\nページ:%08lX  検索キー:ハシ\n", top) +
        Format("\n■ページ読み込み(IdxPage)\nページ:%08lX  エントリ数:2      ＩＤ:上位インデックス,１ブロック\n", top) +
        Format("予備検索:   %08lX      'カキ' 　後方\n", pageA) + Format("予備検索:   %08lX      'ハシ' 【探知】", pageB) +
        Format("\n■ページ読み込み(IdxPage)\nページ:%08lX  エントリ数:1      ＩＤ:最下インデックス,終了ブロック\n", pageB) +
        Format("\n■ページ読み込み(IdxPage)\nページ:%08lX  エントリ数:1      ＩＤ:最下インデックス,終了ブロック\n", pageB) +
        Format("一致検索: %08lX:%04lX 'ハシ'\n", hashi.block, hashi.offset) + kSource +
        Format("ブロック%08lX オフセット%04lX 本文\n", hashi.block, hashi.offset) + "はし【橋】\n";
    size_t at = result.out.find("■検索インデックスの選択");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(result.out.substr(at), expected);
}

// A final level of two pages, かき then くり, whose second page is marked as an upper-level page:
// the scan that found かき on the first page (not the last of its level) steps on to a page that
// is no final-level page. An exact-match scan then finds nothing, whatever it found before; a
// condition or compound item scan ends there with what it found.
TEST(ScanEndTest, APageAboveTheFinalLevelEndsTheScan) {
    mkbook::Book words = Words({u8"かき【柿】", u8"くり【栗】"});
    const std::vector<IndexItem> items = {Plain(u8"かき", words.entries[0]), Plain(u8"くり", words.entries[1], true)};
    auto ownIndex = [&](uint8_t type) { return WithIndexOfType(words, type, false, items); };
    auto itemIndex = [&](uint8_t type) {
        mkbook::Book book = words;
        book.compounds = {{.items = {{.name = U8(u8"名前"), .indexes = {{.type = type, .items = items}}}}}};
        return mkbook::BuildBook(book);
    };
    struct Case {
        const char* name;
        mkbook::BookImage image;
        mkbook::LevelLayout final;
        std::vector<std::string> arguments;
        std::string found;
    };
    mkbook::BookImage forward = ownIndex(0x90);
    mkbook::BookImage condition = ownIndex(0x80);
    mkbook::BookImage itemForward = itemIndex(0x91);
    mkbook::BookImage itemOwn = itemIndex(0xA1);
    const Case cases[] = {
        {"a forward index", forward, forward.indexes[0].levels.back(), {"-t", "かき"}, ""},
        {"a condition index", condition, condition.indexes[0].levels.back(), {"-t", "-ck", "かき"}, "かき【柿】\n"},
        {"a compound item's forward index", itemForward, itemForward.compounds[0].items[0][0].levels.back(),
         {"-t", "-pk1", "1", "かき"}, ""},
        {"a compound item's own index", itemOwn, itemOwn.compounds[0].items[0][0].levels.back(),
         {"-t", "-pk1", "1", "かき"}, "かき【柿】\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.final.blockCount, 2u);
        // as the book was written, かき is found
        RunResult whole = Search(c.image, c.arguments);
        EXPECT_EQ(whole.status, 0);
        EXPECT_EQ(whole.out, kSource + "かき【柿】\n");
        mkbook::BookImage image = c.image;
        uint32_t second = c.final.firstBlock + 1;
        image.SetByte(second, 0, image.ByteAt(second, 0) & ~kFinalLevel);
        RunResult result = Search(image, c.arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, c.found.empty() ? "" : kSource + c.found);
    }
}

TEST(ListingTest, SearchKindsAndBlockEntries) {
    mkbook::Book book = Words({u8"か【蚊】"});
    book.entries[0].keys.kana = {U8(u8"か")};
    book.entries[0].keys.notation = {U8(u8"蚊")};
    for (uint8_t type : {0x90, 0x71}) {
        mkbook::BookIndex index;
        index.type = type;
        book.indexes.push_back(index);
    }
    book.extraEntries = {{0xFF, 40, 1, 0}, {0xA1, 41, 2, 7}, {0xFF, 42, 1, 4}};
    mkbook::BookImage image = mkbook::BuildBook(book);
    DiscDir disc(OneBookDisc(image.bytes));

    std::string rule = "  ";
    for (int i = 0; i < 16; ++i) {
        rule += "\x86\xA2";
    }
    std::string searchKinds = "【小辞典の検索種類】\n  検 索 方 法\n" + rule + "\n" +
                              "  前方一致(かな)検索用インデックス\n  後方一致(表記)検索用インデックス\n"
                              "  複合検索インデックス1\n  複合検索インデックス2\n" +
                              rule + "\n";
    // the two compound search tables lie past the end of the book file
    const std::string cut =
        "qz: (文献=小辞典) 複合検索1のテーブルが途中で切れているので，読めた0項目だけを使います．\n"
        "qz: (文献=小辞典) 複合検索2のテーブルが途中で切れているので，読めた0項目だけを使います．\n";
    RunResult kinds = RunQz(kDosV, {"-d", disc.path(), "-rc"});
    EXPECT_EQ(kinds.status, 0);
    EXPECT_EQ(kinds.out, searchKinds);
    EXPECT_EQ(kinds.err, cut);

    // body text and headings, the two indexes, then the three entries added by hand
    RunResult table = RunQz(kDosV, {"-d", disc.path(), "-v", "-rc"});
    std::string expected =
        "\n■ブロックエントリテーブル\n小辞典のブロックエントリーブロック\n項目数:7  "
        "先頭BLOCK  BLOCK数 (KByteサイズ)  入力    識別子\n";
    for (const mkbook::AreaLayout& area : image.areas) {
        const char* name = area.type == 0x00 ? "本文データ" : "前方一致(かな)検索用見出しデータ";
        expected += Format("%08lX   %08lX", area.startBlock, area.blockCount) +
                    Format("(%6ldKByte)  未指定  ", area.blockCount * 2) + name + "\n";
    }
    const char* kIndexLines[] = {"(%6ldKByte)  かな　  前方一致(かな)検索用インデックス\n",
                                 "(%6ldKByte)  未指定  後方一致(表記)検索用インデックス\n"};
    for (size_t i = 0; i < 2; ++i) {
        const mkbook::IndexLayout& index = image.indexes[i];
        expected += Format("%08lX   %08lX", index.startBlock, index.blockCount) + Format(kIndexLines[i], index.blockCount * 2);
    }
    expected +=
        "00000028   00000001(     2KByte)  未指定  複合検索ブロックエントリテーブル\n"
        "00000029   00000002(     4KByte)  その他  その他(A1)\n"
        "0000002A   00000001(     2KByte)  数字　  複合検索ブロックエントリテーブル\n";
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.out, expected + searchKinds + "\n■複合検索エントリブロックの読み込み\n複合検索エントリ数:0\n複合検索エントリ数:0\n");
    EXPECT_EQ(table.err, cut);
}

// What a damaged book's run must leave on standard error: the whole of it, or (for a message
// that carries a dump) how it begins and a line it holds.
struct ErrCheck {
    std::string start;
    std::string within;
    bool whole = true;
};

ErrCheck Whole(std::string err) { return {std::move(err), "", true}; }
ErrCheck StartsAndHolds(std::string start, std::string within) { return {std::move(start), std::move(within), false}; }

TEST(DamageTest, DamagedBooksEndWithAMessageOrWhereTheFileEnds) {
    const mkbook::BookImage base = TwoPageIndex();
    const uint32_t top = base.indexes[0].levels[0].firstBlock;
    const uint32_t final = base.indexes[0].levels.back().firstBlock;

    // The entry's text and heading are put behind the end of the book file, without end marks.
    auto textPastTheEnd = [] {
        mkbook::Book book = Words({u8"か"});
        IndexItem item = Plain(u8"アイ", book.entries[0]);
        uint32_t tail = static_cast<uint32_t>(WithIndex(book, false, {item}).bytes.size() / kBlockSize) + 1;
        item.text = mkbook::Place::At({tail, 0});
        item.heading = mkbook::Place::At({tail, 2});
        mkbook::BookImage image = WithIndex(book, false, {item});
        EXPECT_EQ(image.bytes.size(), (tail - 1) * size_t{kBlockSize});
        image.bytes += "\x1F\x02\x24\x22\x24\x24";  // entry start, あい
        return image;
    };

    struct Case {
        const char* name;
        std::function<mkbook::BookImage()> book;
        std::vector<std::string> arguments;
        int status;
        std::string out;
        ErrCheck err;
    };
    const Case cases[] = {
        {"block entry table cut short",
         [&] {
             mkbook::BookImage image = base;
             image.Truncate(16 + 2 * 16 + 5);  // the header claims three entries
             return image;
         },
         {"かき"}, 2, "",
         Whole("qz: (文献=小辞典) ブロックエントリーテーブルが途中で切れているので，読めた2項目だけを使います．\n"
               "qz: (文献=小辞典) 指定されたインデックスが見つかりません．\n")},
        {"descent that loops back to the upper page",
         [&] {
             mkbook::BookImage image = base;
             uint8_t width = image.ByteAt(top, 1);
             // the first upper entry's child becomes the upper page itself
             for (int i = 0; i < 4; ++i) {
                 image.SetByte(top, 4 + width + i, static_cast<uint8_t>(top >> (24 - 8 * i)));
             }
             return image;
         },
         {"か"}, 2, "",
         Whole(Format("qz: (文献=小辞典) インデックスが壊れています(ページ%08lXへの参照が循環しています)．\n", top))},
        {"index pages past the end of the file",
         [&] {
             mkbook::BookImage image = base;
             image.Truncate(mkbook::FileOffset(final, 100));
             return image;
         },
         {"かき"}, 2, "",
         Whole(Format("qz: (文献=小辞典) インデックスのページ%08lXが読めません(本のファイルの外です)．\n", final))},
        {"entry count past the page",
         [&] {
             mkbook::BookImage image = base;
             image.SetByte(final, 2, 0x01);  // 256 entries more than the page holds
             return image;
         },
         {"かき"}, 2, "",
         StartsAndHolds("qz: (文献=小辞典) \n■Idx", ") ブロックを越えた不正なアクセスを行ないました\n")},
        {"text without an end, body with -e 9", textPastTheEnd, {"-e", "9", "あい"}, 0, kSource + "あい\n",
         Whole("")},
        {"text without an end, heading", textPastTheEnd, {"-t", "あい"}, 0, kSource + "あい", Whole("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult result = Search(c.book(), c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        if (c.err.whole) {
            EXPECT_EQ(result.err, c.err.start);
        } else {
            EXPECT_EQ(result.err.rfind(c.err.start, 0), 0u) << result.err;
            EXPECT_NE(result.err.find(c.err.within), std::string::npos) << result.err;
        }
    }
}

}  // namespace
}  // namespace qztest
