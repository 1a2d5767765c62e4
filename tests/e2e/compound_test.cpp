// Compound searches end to end: the items of a book's compound searches and their list (-pc),
// keywords of an item (-pk) searched on the item's forward, backward or own index and narrowing
// each other, numbers the book does not have, and damaged compound search tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "book.h"
#include "jis.h"
#include "fixtures.h"

namespace qztest {
namespace {

using mkbook::Layout;

struct Dish {
    const char8_t* head;
    const char8_t* name;        // key of item 1, 料理名
    const char8_t* ingredient;  // key of item 2, 材料
};

const Dish kDishes[] = {
    {u8"おにぎり", u8"おにぎり", u8"こめ"},     {u8"やきおにぎり", u8"やきおにぎり", u8"こめ"},
    {u8"うどん", u8"うどん", u8"こむぎ"},       {u8"てんぷら", u8"てんぷら", u8"こむぎ"},
    {u8"すし", u8"すし", u8"こめ"},             {u8"みそしる", u8"みそしる", u8"みそ"},
};

// Compound search 1: 料理名 with a forward and a backward index, 材料 with an index of its own,
// 調理法 without any index. Compound search 2: one item whose name fills the 30 bytes.
mkbook::Book Kitchen() {
    mkbook::Book book;
    mkbook::CompoundItem names{.name = U8(u8"料理名"), .indexes = {{.type = 0x91}, {.type = 0x71}}};
    mkbook::CompoundItem ingredients{.name = U8(u8"材料"), .indexes = {{.type = 0xA1, .grouped = true}}};
    for (size_t i = 0; i < std::size(kDishes); ++i) {
        mkbook::AddEntry(book, U8(kDishes[i].head), {}, {.kana = {U8(kDishes[i].name)}});
        names.keys.push_back({i, U8(kDishes[i].name)});
        ingredients.keys.push_back({i, U8(kDishes[i].ingredient)});
    }
    mkbook::CompoundItem methods{.name = U8(u8"調理法")};
    mkbook::CompoundItem long30{.name = U8(u8"一二三四五六七八九十一二三四五"), .indexes = {{.type = 0x91}}};
    long30.keys.push_back({0, U8(u8"いち")});
    book.indexes = {{.type = 0x90}};
    book.compounds = {{.items = {names, ingredients, methods}}, {.items = {long30}}};
    return book;
}

std::string Rule(int width) {
    std::string rule;
    for (int i = 0; i < width; ++i) {
        rule += "\x86\xA2";
    }
    return rule;
}

std::string ItemList(int number, const std::vector<std::string>& names) {
    std::string rule = "  " + Rule(2) + "  " + Rule(12) + "\n";
    std::string list = "【小辞典の複合検索 " + std::to_string(number) + " の項目】\n  No    複合検索 " +
                       std::to_string(number) + " 項目名\n" + rule;
    for (size_t k = 0; k < names.size(); ++k) {
        list += Format("    %2lu  ", k + 1) + names[k] + "\n";
    }
    return list + rule;
}

class CompoundTest : public testing::TestWithParam<Layout> {
protected:
    CompoundTest() : disc_(OneBookDisc(mkbook::BuildBook(Kitchen()).bytes, GetParam())) {}
    RunResult Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-d", disc_.path()});
        return RunQz(kDosV, arguments);
    }
    DiscDir disc_;
};

TEST_P(CompoundTest, ItemsAreListed) {
    struct Case {
        std::vector<std::string> arguments;
        std::string out;
    };
    const Case cases[] = {
        {{"-pc"}, ItemList(1, {"料理名", "材料", "調理法"})},
        {{"-compcat"}, ItemList(1, {"料理名", "材料", "調理法"})},
        {{"-pc2"}, ItemList(2, {"一二三四五六七八九十一二三四五"})},
        {{"-pc3"}, ""},  // a compound search the book does not have: no list, no error
    };
    for (const Case& c : cases) {
        RunResult result = Run(c.arguments);
        EXPECT_EQ(result.status, 0) << c.arguments[0];
        EXPECT_EQ(result.err, "") << c.arguments[0];
        EXPECT_EQ(result.out, c.out) << c.arguments[0];
    }
}

// Whole entries: the forward and backward indexes of an item collect heading positions with -t,
// its own index text positions, so that with -t they would share no hit.
TEST_P(CompoundTest, ItemKeywordsNarrowEachOther) {
    struct Case {
        std::vector<std::string> arguments;
        std::string found;
    };
    const Case cases[] = {
        {{"-pk1", "1", "おにぎり"}, "おにぎり\n"},                     // the item's forward index
        {{"-pk1", "1", "おに*"}, "おにぎり\n"},
        {{"-pk1", "1", "*おにぎり"}, "おにぎり\nやきおにぎり\n"},       // its backward index
        {{"-pk", "2", "こめ"}, "おにぎり\nやきおにぎり\nすし\n"},        // the item's own index
        // in the order of the index: コムギ before コメ
        {{"-pk", "2", "こ*"}, "うどん\nてんぷら\nおにぎり\nやきおにぎり\nすし\n"},
        {{"-pk", "2", "*こ"}, "うどん\nてんぷら\nおにぎり\nやきおにぎり\nすし\n"},  // unreversed, a prefix
        {{"-pk1", "1", "*ぎり", "-pk1", "2", "こめ"}, "おにぎり\nやきおにぎり\n"},
        {{"-pk1", "2", "こむぎ", "-ak", "うどん"}, "うどん\n"},
        {{"-pk2", "1", "いち"}, "おにぎり\n"},
        // numbers the book does not have end the run without a word
        {{"-pk3", "1", "すし"}, ""},
        {{"-pk1", "4", "すし"}, ""},
        {{"-pk1", "0", "すし"}, ""},
    };
    for (const Case& c : cases) {
        RunResult result = Run(c.arguments);
        EXPECT_EQ(result.status, 0) << c.arguments.back();
        EXPECT_EQ(result.err, "") << c.arguments.back();
        EXPECT_EQ(result.out, c.found.empty() ? "" : kSource + HeadOnlyEntries(c.found)) << c.arguments.back();
    }
    EXPECT_EQ(Run({"-t", "-pk1", "2", "こめ"}).out, kSource + "おにぎり\nやきおにぎり\nすし\n");
}

TEST_P(CompoundTest, ItemWithoutAnIndexIsAnError) {
    RunResult result = Run({"-pk1", "3", "にる"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "qz: (文献=小辞典) 指定されたインデックスが見つかりません．\n");
}

TEST_P(CompoundTest, TablesAreTraced) {
    mkbook::BookImage image = mkbook::BuildBook(Kitchen());
    RunResult result = Run({"-v", "-pc"});
    std::string trace = "\n■複合検索エントリブロックの読み込み\n複合検索エントリ数:3\n識別子エントリ数:  2  検索項目名:料理名\n";
    EXPECT_NE(result.out.find(trace), std::string::npos) << result.out;
    const mkbook::IndexLayout& forward = image.compounds[0].items[0][0];
    EXPECT_NE(result.out.find(Format("%08lX   %08lX", forward.startBlock, forward.blockCount) +
                              Format("(%6ldKByte)  未指定  前方一致(表記)検索用インデックス\n", forward.blockCount * 2)),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("識別子エントリ数:  0  検索項目名:調理法\n先頭BLOCK  BLOCK数 (KByteサイズ)  入力    識別子\n"
                              "複合検索エントリ数:1\n識別子エントリ数:  1  検索項目名:一二三四五六七八九十一二三四五\n"),
              std::string::npos)
        << result.out;
}

INSTANTIATE_TEST_SUITE_P(Layouts, CompoundTest, testing::Values(Layout::kCatalog, Layout::kCatalogs),
                         [](const auto& info) { return info.param == Layout::kCatalog ? "Catalog" : "Catalogs"; });

TEST(CompoundListTest, BookWithoutCompoundSearchesSaysSo) {
    mkbook::Book book = Kitchen();
    book.compounds.clear();
    DiscDir disc(OneBookDisc(mkbook::BuildBook(book).bytes));
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-pc"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "qz: (文献=小辞典) このQZには複合検索はありません．\n");
    // a keyword of a compound search such a book lacks ends the run without a word
    RunResult keyword = RunQz(kDosV, {"-d", disc.path(), "-pk1", "1", "すし"});
    EXPECT_EQ(keyword.status, 0);
    EXPECT_EQ(keyword.out + keyword.err, "");
}

// An item name that holds control bytes (an escape, a bell) is listed with each of them shown
// as '?', so that a book cannot drive the terminal.
TEST(CompoundListTest, ControlBytesOfItemNamesAreShownAsQuestionMarks) {
    std::string bytes = mkbook::BuildBook(Kitchen()).bytes;
    size_t name = bytes.find(mkbook::JisFromUtf8(U8(u8"料理名")));
    ASSERT_NE(name, std::string::npos);
    bytes.replace(name, 2, "\x1B\x07");
    DiscDir disc(OneBookDisc(bytes));
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-pc"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, ItemList(1, {"??理名", "材料", "調理法"}));
}

TEST(CompoundListTest, OneCompoundSearchHasNoSecondList) {
    mkbook::Book book = Kitchen();
    book.compounds.resize(1);
    DiscDir disc(OneBookDisc(mkbook::BuildBook(book).bytes));
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-pc2"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out + result.err, "");
}

TEST(CompoundSearchTest, UnknownEntryIdOfAnOwnIndexEndsWithStatusOne) {
    mkbook::Book book = Words({u8"すし"});
    mkbook::IndexItem odd = Plain(u8"すし", book.entries[0]);
    odd.id = 0x40;
    book.compounds = {{.items = {{.name = U8(u8"料理名"), .indexes = {{.type = 0xA1, .items = std::vector{odd}}}}}}};
    DiscDir disc(OneBookDisc(mkbook::BuildBook(book).bytes));
    RunResult result = RunQz(kDosV, {"-d", disc.path(), "-pk1", "1", "すし"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "qz: (文献=小辞典) 複合検索: 未確認キーID(40)\n");
}

// A table whose counts claim more than the book file holds is read as far as it goes. The table
// of compound search 2 ends the book file; its block holds its one item (a head and one entry),
// then zero bytes, which read as 62 more items of no entries.
TEST(CompoundSearchTest, DamagedTablesAreReadAsFarAsTheyGo) {
    struct Case {
        const char* name;
        void (*damage)(mkbook::Book&);
        std::string err;
    };
    const Case cases[] = {
        {"an item count past the end of the file",
         [](mkbook::Book& book) { book.compounds[1].itemCount = 1000; },
         "qz: (文献=小辞典) 複合検索2のテーブルが途中で切れているので，読めた63項目だけを使います．\n"},
        {"an item count past the table's block, with the next table after it",
         [](mkbook::Book& book) { book.compounds[0].itemCount = 1000; },
         "qz: (文献=小辞典) 複合検索1のテーブルが途中で切れているので，読めた62項目だけを使います．\n"},
        {"an item whose entries run past the end of the file",
         [](mkbook::Book& book) { book.compounds[1].items[0].entryCount = 200; },
         "qz: (文献=小辞典) 複合検索2のテーブルが途中で切れているので，読めた1項目だけを使います．\n"},
    };
    for (const Case& c : cases) {
        mkbook::Book book = Kitchen();
        c.damage(book);
        DiscDir disc(OneBookDisc(mkbook::BuildBook(book).bytes));
        // compound search 1 lies before the damaged table and is searched as ever
        RunResult result = RunQz(kDosV, {"-d", disc.path(), "-t", "-pk1", "2", "こめ"});
        EXPECT_EQ(result.status, 0) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
        EXPECT_EQ(result.out, kSource + "おにぎり\nやきおにぎり\nすし\n") << c.name;
    }
}

// A damaged block entry table may name one area as a thousand compound search tables. Each
// table is read from its own block only, and bytes that one table was read from are not read
// again for another, so the items read stay below what the file holds, also when the file
// claims far more than it holds (a hole of zeros after the book); compound search 1, read first,
// is searched as ever.
TEST(CompoundSearchTest, OverlappingTablesReadNoMoreThanTheFileHolds) {
    mkbook::Book book = Kitchen();
    // the block entry table itself, read as a compound search table: its entry count is the
    // item count
    book.extraEntries.assign(1000, {.type = 0xFF, .startBlock = 1, .blockCount = 1});
    std::string bytes = mkbook::BuildBook(book).bytes;
    for (uintmax_t claimed : {uintmax_t{0}, uintmax_t{1} << 30}) {
        DiscDir disc(OneBookDisc(bytes));
        if (claimed != 0) {
            std::filesystem::resize_file(disc.path() + "/JITEN/START", claimed);
        }
        RunResult result = RunQz(kDosV, {"-d", disc.path(), "-v", "-rc"});
        EXPECT_EQ(result.status, 0) << claimed;
        size_t items = 0;
        for (size_t at = result.out.find("識別子エントリ数:"); at != std::string::npos;
             at = result.out.find("識別子エントリ数:", at + 1)) {
            ++items;
        }
        EXPECT_LE(items, bytes.size() / 32) << claimed;
        EXPECT_NE(result.err.find("複合検索1002のテーブルが途中で切れているので，読めた0項目だけを使います．\n"),
                  std::string::npos) << claimed;
        RunResult search = RunQz(kDosV, {"-d", disc.path(), "-t", "-pk1", "2", "こめ"});
        EXPECT_EQ(search.status, 0) << claimed;
        EXPECT_EQ(search.out, kSource + "おにぎり\nやきおにぎり\nすし\n") << claimed;
    }
}

}  // namespace
}  // namespace qztest
