// Books written the way other authoring tools write them are searched in full: no kana index, so
// that kana keywords fall back to a notation index that holds kana and notation keys in the
// order of their JIS codes; upper keys that are the highest key of their child page, wherever
// the pages break; condition pages without id bytes. Every entry must be found by each of its
// keys, whole-word, forward and backward, and by a condition search; the same searches on a book
// written the usual way find the same.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "book.h"
#include "disc/indexcpd.h"
#include "disc/pageent.h"
#include "engine/extern.h"
#include "engine/print.h"
#include "platform/discfile.h"
#include "search/hitlist.h"
#include "search/indexio.h"
#include "search/indexsearch.h"
#include "tempdir.h"
#include "viewersearch.h"
#include "warnings.h"

namespace {

using mkbook::U8;

// Keys full of prefixes of each other (じゃひ, じゃひこう), of homophones and voiced pairs, and of
// kana whose plain-kana order is not the order of their codes (かめ, がっこう).
const std::vector<const char8_t*> kKanaKeys = {
    u8"じゃ", u8"じゃひ", u8"じゃひこう", u8"じゃひこうき", u8"じゃま", u8"しゃひ", u8"か", u8"かき", u8"かきく",
    u8"かめ", u8"がっこう", u8"かっこう", u8"がくせい", u8"はし", u8"はじ", u8"ばし", u8"はしご", u8"らーめん",
    u8"らあめん", u8"めん", u8"かめん", u8"さ", u8"ささ", u8"さささ", u8"あ", u8"あい", u8"あいう", u8"いぬ",
    u8"うし", u8"きく", u8"くき", u8"こけ", u8"たこ", u8"だこ", u8"つき", u8"づき", u8"ふじ", u8"ぶし", u8"ん",
};
const std::vector<const char8_t*> kNotationKeys = {u8"学校", u8"学生", u8"格好", u8"橋", u8"箸", u8"蛇皮"};

class ForeignBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (size_t i = 0; i < kKanaKeys.size(); ++i) {
            mkbook::AddEntry(book_, U8(kKanaKeys[i]), {}, {.kana = {U8(kKanaKeys[i])}});
        }
        for (size_t i = 0; i < kNotationKeys.size(); ++i) {
            mkbook::AddEntry(book_, U8(kNotationKeys[i]), {}, {.notation = {U8(kNotationKeys[i])}});
        }
    }
    // Writes the book with `indexes` and opens it, with its block entry table, as the book of
    // the searches.
    void Build(std::vector<mkbook::BookIndex> indexes) {
        book_.indexes = std::move(indexes);
        image_ = mkbook::BuildBook(book_);
        file_.reset();
        qztest::WriteFileBytes(dir_ / "book", image_.bytes);
        file_ = DiscFile::Open(dir_ / "book");
        ASSERT_NE(file_, nullptr);
        warnings::RecordingReporter reporter;
        table_ = LoadBlockEntries(*file_, "", Trace{}, reporter);
        EXPECT_EQ(reporter.warnings, std::vector<warnings::Warning>{});
    }

    // The entries that a keyword (UTF-8, with "*") of search kind `ref` finds as the first
    // keyword of a lookup.
    std::set<size_t> Search(const std::string& word, int16_t ref) {
        KeyEntry entry = viewersearch::Keyword(word, ref);
        PageReader pages(*file_, false, Trace{});
        HitSet current;
        HitSet previous;
        const std::vector<CompoundSearch> compounds;
        BookSearch search{pages, table_, compounds, current, previous};
        IndexSearch(search, entry);
        return viewersearch::EntriesHit(image_, current);
    }

    // The entries whose key is `word` (mode 0), begins with it (1) or ends with it (-1).
    static std::set<size_t> Expected(const std::string& word, int mode) {
        return viewersearch::KeysMatching(AllKeys(), word, mode);
    }

    static std::vector<std::string> AllKeys() {
        std::vector<std::string> keys;
        for (const char8_t* key : kKanaKeys) {
            keys.push_back(U8(key));
        }
        for (const char8_t* key : kNotationKeys) {
            keys.push_back(U8(key));
        }
        return keys;
    }

    // Every key finds its entries whole-word, forward (by its whole self and by its first
    // character) and backward.
    void ExpectEveryKeyFound(const std::string& book) {
        for (const std::string& key : AllKeys()) {
            std::string first = key.substr(0, key[0] & 0x80 ? 3 : 1);
            std::string last = key.substr(key.size() - 3);
            EXPECT_EQ(Search(key, kAgreementSearch), Expected(key, 0)) << key << " on " << book;
            EXPECT_EQ(Search(key + "*", kAgreementSearch), Expected(key, 1)) << key << "* on " << book;
            EXPECT_EQ(Search(first + "*", kAgreementSearch), Expected(first, 1)) << first << "* on " << book;
            EXPECT_EQ(Search("*" + key, kAgreementSearch), Expected(key, -1)) << "*" << key << " on " << book;
            EXPECT_EQ(Search("*" + last, kAgreementSearch), Expected(last, -1)) << "*" << last << " on " << book;
            EXPECT_EQ(Search(key, kConditionSearch), Expected(key, 0)) << "condition " << key << " on " << book;
            EXPECT_EQ(Search(key + "*", kConditionSearch), Expected(key, 1)) << "condition " << key << "* on " << book;
        }
    }

    mkbook::Book book_;
    mkbook::BookImage image_;
    qztest::TempDir dir_;
    std::unique_ptr<DiscFile> file_;
    BlockTable table_;
};

TEST_F(ForeignBookTest, EveryKeyIsFoundInABookOfOtherAuthoringTools) {
    const std::vector<int> both = {kKanaClass, kNotationClass};
    const mkbook::ForeignLayout foreign{.rawOrder = true, .storedUpperKeys = true};
    // Each fill breaks the pages elsewhere, so that some page ends with a prefix of the next
    // page's first key. (Pages of a few entries at least: where a run of keys that are prefixes
    // of each other fills two pages or more, the descent enters a page too early for the scan.)
    for (size_t fill : {97, 150, 400}) {
        Build({{.type = 0x91, .fill = fill, .keyClasses = both, .foreign = foreign},
               {.type = 0x71, .fill = fill, .keyClasses = both, .foreign = foreign},
               {.type = 0x81, .fill = fill, .keyClasses = both,
                .foreign = {.rawOrder = true, .storedUpperKeys = true, .noIds = true}}});
        ASSERT_GE(image_.indexes[0].levels.size(), 2u) << fill;
        ExpectEveryKeyFound("a foreign book of fill " + std::to_string(fill));
    }
}

TEST_F(ForeignBookTest, TheSameSearchesOnABookWrittenTheUsualWay) {
    for (size_t fill : {17, 60}) {
        Build({{.type = 0x90, .grouped = true, .fill = fill},
               {.type = 0x91, .fill = fill},
               {.type = 0x70, .grouped = true, .fill = fill},
               {.type = 0x71, .fill = fill},
               {.type = 0x80, .fill = fill},
               {.type = 0x81, .fill = fill}});
        ExpectEveryKeyFound("a usual book of fill " + std::to_string(fill));
    }
}

}  // namespace
