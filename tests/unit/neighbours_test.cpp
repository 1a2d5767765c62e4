// The keys next to where a word would stand in a book's forward index: up to five on either side,
// on the final-level page that the descent reaches, in index order; on a book of plain entries
// and on one of groups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "book.h"
#include "disc/pageent.h"
#include "engine/print.h"
#include "jis.h"
#include "platform/discfile.h"
#include "search/indexio.h"
#include "search/neighbours.h"
#include "tempdir.h"
#include "viewersearch.h"
#include "warnings.h"

namespace {

using mkbook::U8;

const std::vector<const char8_t*> kKeys = {u8"あか", u8"あき", u8"いし", u8"うみ", u8"えき", u8"おか", u8"かさ", u8"かし",
                                           u8"きく", u8"くも", u8"けさ", u8"こめ", u8"さら", u8"しお", u8"すな"};

// The neighbours, in UTF-8 and joined by blanks, of `word` in a book of kKeys.
std::string Neighbours(bool grouped, const std::string& word) {
    mkbook::Book book;
    for (const char8_t* key : kKeys) {
        mkbook::AddEntry(book, U8(key), {}, {.kana = {U8(key)}});
    }
    book.indexes = {{.type = 0x90, .grouped = grouped}};
    qztest::TempDir dir;
    qztest::WriteFileBytes(dir.path() / "book", mkbook::BuildBook(book).bytes);
    std::unique_ptr<DiscFile> file = DiscFile::Open(dir.path() / "book");
    warnings::RecordingReporter reporter;
    BlockTable table = LoadBlockEntries(*file, "", Trace{}, reporter);
    PageReader pages(*file, false, Trace{});
    std::string joined;
    for (const std::string& key : NeighbourKeys(pages, table, viewersearch::Keyword(word, kAgreementSearch), 5)) {
        joined += (joined.empty() ? "" : " ") + mkbook::Utf8FromSjis(key);
    }
    return joined;
}

TEST(NeighbourKeys, FiveOnEitherSideOfTheWordsPlace) {
    struct Case {
        const char8_t* word;
        const char8_t* neighbours;
    };
    const Case cases[] = {
        {u8"かな", u8"ウミ エキ オカ カサ カシ キク クモ ケサ コメ サラ"},
        {u8"あ", u8"アカ アキ イシ ウミ エキ"},             // before every key, and a beginning of some
        {u8"かさ*", u8"アキ イシ ウミ エキ オカ カサ カシ キク クモ ケサ"},  // the keys it begins follow
        {u8"すみ", u8"ケサ コメ サラ シオ スナ"},           // after every key: the last page's end
        {u8"*か", u8""},                                    // a backward match has no place here
    };
    for (bool grouped : {false, true}) {
        for (const Case& c : cases) {
            EXPECT_EQ(Neighbours(grouped, U8(c.word)), U8(c.neighbours)) << U8(c.word) << (grouped ? " grouped" : "");
        }
    }
}

}  // namespace
