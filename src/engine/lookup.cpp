// lookup: one command line's run. Each book runs from the keywords as parsed (a backward match
// turns its key around in place), gives its gaiji the display codes that follow those of the book
// before it in the run, and writes its results only when every keyword found something.
#include "engine/lookup.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <optional>

#include "engine/print.h"
#include "format/xlatstr.h"
#include "gaiji/gaiji.h"
#include "platform/console.h"
#include "platform/display.h"
#include "search/hitlist.h"
#include "search/indexio.h"
#include "search/indexsearch.h"
#include "search/neighbours.h"
#include "text/dump.h"
#include "text/jsonout.h"
#include "text/results.h"
#include "text/textsink.h"

namespace {

// How the run of a book ended.
enum class BookEnd {
    kDone,        // results written, or the book's lookup found nothing
    kNoKeywords,  // a run of listings only: the whole run ends after its first book
};

void WriteRuleLine() { ConsoleWrite(kStdout, "  " + RuleChars(2) + " " + RuleChars(4) + " " + RuleChars(12) + "\n"); }

// The book listing: every entry up to the one the request names.
void ListBooks(Disc& disc, const std::string& request, JsonLines* json) {
    const std::vector<CatalogEntry>& entries = disc.Entries();
    size_t listed = MatchCatalog(entries, request).listed;
    if (json != nullptr) {
        WriteJsonBooks(*json, disc, listed);
        return;
    }
    ConsoleWrite(kStdout, "【本ＱＺに含まれる文献】\n  No.  ファイル 文 献 名\n");
    WriteRuleLine();
    for (size_t i = 0; i < listed; ++i) {
        ConsolePrintf(kStdout, "  %4d %-8s %s\n", entries[i].number, ShownAsText(entries[i].directory).c_str(),
                      entries[i].title.c_str());
    }
    WriteRuleLine();
}

// The listing of a shelf: every book with its shelf number and its disc, the disc's names as wide
// as the longest of them.
void ListShelf(Shelf& shelf, JsonLines* json) {
    if (json != nullptr) {
        WriteJsonShelfBooks(*json, shelf);
        return;
    }
    std::vector<std::string> names;
    size_t width = strlen("ディスク");
    for (const ShelfDisc& disc : shelf.Discs()) {
        names.push_back(ShownAsText(ConsoleEcho(disc.name)));
        width = std::max(width, names.back().size());
    }
    int columns = static_cast<int>(width);
    ConsolePrintf(kStdout, "【本棚に含まれる文献】\n  No.  %-*s ファイル 文 献 名\n", columns, "ディスク");
    WriteRuleLine();
    int number = 0;
    for (const ShelfBook& book : shelf.Books()) {
        const CatalogEntry& entry = shelf.EntryOf(book);
        ConsolePrintf(kStdout, "  %4d %-*s %-8s %s\n", ++number, columns, names[book.disc].c_str(),
                      ShownAsText(entry.directory).c_str(), entry.title.c_str());
    }
    WriteRuleLine();
}

// What one book's run works with.
struct BookRun {
    Session& session;
    Book& book;
    const Settings& settings;
    Trace trace;
    JsonLines* json;
    uint16_t& nextDisplayCode;
};

// The listing of -pc.
void ListCompound(BookRun& run, const std::vector<CompoundSearch>& compounds) {
    const Settings& s = run.settings;
    int listed = s.compoundListNumber;
    if (listed > 0 && compounds.empty()) {
        Fail(Tr("このQZには複合検索はありません．\n"));
    }
    if (listed > 0 && static_cast<size_t>(listed) <= compounds.size()) {
        const CompoundSearch& search = compounds[static_cast<size_t>(listed - 1)];
        if (run.json != nullptr) {
            WriteJsonCompoundItems(*run.json, run.book, search, listed);
        } else {
            ListCompoundItems(search, listed, run.book.Title());
        }
    }
}

// Searches the keywords one after another, each keeping only the hits that every keyword before
// it found too, and writes what survives. A dump ends the lookup after its pages.
size_t SearchKeywords(BookRun& run, KeyList keyList, const BlockTable& table,
                      const std::vector<CompoundSearch>& compounds, const GaijiOutput& gaiji) {
    const Settings& s = run.settings;
    DiscFile& file = run.book.File();
    PageReader pages(file, s.qzgMode, run.trace);
    HitSet previous(s.titleSwitch);
    HitSet current(s.titleSwitch);
    BookSearch search{pages, table, compounds, current, previous};
    std::string matchTerms;  // the search texts of the full-text keywords, for the JSON spans of their matches
    for (KeyEntry& entry : keyList) {
        if (entry.ref == kHexDump) {
            HexDump(file, HexToLong(entry.key.c_str()), HexToLong(entry.arg.c_str()), s.qzgMode);
            return 0;
        }
        if (entry.ref == kStringDump) {
            PlainSink plain;
            StrDump({file, s.qzgMode, run.trace, gaiji, plain}, HexToLong(entry.key.c_str()), HexToLong(entry.arg.c_str()));
            return 0;
        }
        if (entry.ref == kFullTextSearch) {
            run.session.FullText().Search({run.book, table, compounds, s}, entry, current, previous);
            current.Settle();
            matchTerms += entry.key + ' ';
        } else if (IndexSearch(search, entry) == 0) {
            return 0;
        }
        if (current.Empty()) {
            return 0;
        }
        previous = std::move(current);
        current = HitSet(s.titleSwitch);
    }
    if (s.hitReceiver != nullptr) {
        return s.hitReceiver->Receive(run.book, previous, s, gaiji, FullTextTerms(matchTerms));
    }
    if (run.json != nullptr) {
        return WriteJsonHits(*run.json, run.book, previous, s, gaiji, FullTextTerms(matchTerms));
    }
    PrintResults(run.book, previous, s, gaiji);
    return previous.Hits().size();
}

// The gaiji output of the book's run, its fonts given the display codes that come next in the run.
GaijiOutput BookGaiji(BookRun& run) {
    std::function<const std::optional<std::string>&()> map = [&run]() -> const std::optional<std::string>& {
        return run.book.MapFile();
    };
    BookPlace place{run.book.Title(), run.book.Directory(), map};
    Reporter& reporter = run.session.Reports();
    return GaijiSetup(run.settings, place, run.book.Fonts(run.trace, reporter), run.nextDisplayCode, reporter);
}

BookEnd RunBook(BookRun& run, const KeyList& keyList, size_t& hits) {
    const Settings& s = run.settings;
    Reporter& reporter = run.session.Reports();
    const BlockTable& table = run.book.Table(run.trace, reporter);
    if (s.searchKindListSwitch) {
        if (run.json != nullptr) {
            WriteJsonSearchKinds(*run.json, run.book, table);
        } else {
            ListSearchKinds(table, run.book.Title());
        }
    }
    const std::vector<CompoundSearch>& compounds = run.book.Compounds(run.trace, reporter);
    ListCompound(run, compounds);
    GaijiOutput gaiji = BookGaiji(run);
    if (s.copyrightSwitch) {
        PlainSink plain;
        ShowCopyright({run.book.File(), s.qzgMode, run.trace, gaiji, plain}, table);
    }
    if (s.fullTextIndexSwitch) {
        run.session.FullText().Prepare({run.book, table, compounds, s});
    }
    if (keyList.empty()) {
        // Building the full-text indexes of the chosen books is the run's work on each of them.
        return s.fullTextIndexSwitch ? BookEnd::kDone : BookEnd::kNoKeywords;
    }
    hits += SearchKeywords(run, keyList, table, compounds, gaiji);
    return BookEnd::kDone;
}

// A stop in a book's run names that book.
BookEnd RunChosenBook(Session& session, Book& book, const Settings& settings, const KeyList& keyList, JsonLines* json,
                      uint16_t& nextDisplayCode, size_t& hits) {
    try {
        BookRun run{session, book, settings, Trace{settings.verboseSwitch}, json, nextDisplayCode};
        return RunBook(run, keyList, hits);
    } catch (Stop& stop) {
        if (!stop.titled) {
            stop.bookTitle = book.Title();
            stop.titled = true;
        }
        throw;
    } catch (const std::bad_alloc&) {
        // Memory that no module had a message for; when even the message cannot be had, the
        // program entry says it without the book.
        Stop stop;
        stop.message = Tr(msg::kNoMemory);
        stop.bookTitle = book.Title();
        stop.titled = true;
        throw stop;
    }
}

bool Skipped(const Settings& settings, int bookNumber) {
    return settings.skipList.find("," + std::to_string(bookNumber) + ",") != std::string::npos;
}

// The place in the shelf's books of the one book that `request` names.
size_t FindShelfBook(const Shelf& shelf, const std::string& request) {
    std::optional<size_t> found = shelf.Find(request);
    if (!found) {
        Fail(Tr("本棚には%sという文献がありません．\n"), ConsoleEcho(request).c_str());
    }
    return *found;
}

// The places in the shelf's books that the request and the skip list choose.
std::vector<size_t> ChosenShelfBooks(const Shelf& shelf, const Settings& settings) {
    std::vector<size_t> chosen;
    if (settings.bookRequest == "a") {
        for (size_t i = 0; i < shelf.Books().size(); ++i) {
            if (!Skipped(settings, static_cast<int>(i + 1))) {
                chosen.push_back(i);
            }
        }
    } else {
        chosen.push_back(FindShelfBook(shelf, settings.bookRequest));
    }
    return chosen;
}

// A lookup in every chosen book of the shelf, in shelf order. A book that stops is reported as
// its stop says and the next one goes on; the run then stops with the highest status of them.
void RunShelfLookup(Session& session, Shelf& shelf, const Settings& settings, const KeyList& keyList, JsonLines* json,
                    size_t& hits) {
    if (settings.catalogSwitch) {
        ListShelf(shelf, json);
        FailQuietly(kExitFailure);
    }
    uint16_t nextDisplayCode = kFirstDisplayCode;
    ExitStatus highest = kExitNormal;
    for (size_t index : ChosenShelfBooks(shelf, settings)) {
        try {
            Book& book = session.OpenShelfBook(index);
            BookEnd end = RunChosenBook(session, book, settings, keyList, json, nextDisplayCode, hits);
            // Its pages go back to the file cache, so that the books of the shelf do not all
            // count in the process's memory at once.
            book.File().ReleasePages();
            if (end == BookEnd::kNoKeywords) {
                break;
            }
        } catch (const Stop& stop) {
            if (json != nullptr) {
                json->Flush();  // what the book wrote comes before its message
            }
            session.Reports().BookStopped(stop);
            highest = std::max(highest, stop.status);
        }
    }
    if (highest != kExitNormal) {
        FailQuietly(highest);
    }
}

}  // namespace

Session::Session(const std::string& drivePath, bool qzgMode, Reporter& reporter)
    : disc_(std::make_unique<Disc>(drivePath, qzgMode)), reporter_(reporter) {}

Session::Session(const std::vector<std::string>& shelfPaths, bool qzgMode, Reporter& reporter)
    : shelf_(std::make_unique<Shelf>(shelfPaths, qzgMode, reporter)), reporter_(reporter) {}

Book& Session::OpenBook(const std::string& asked, JsonLines* json) {
    std::string request = asked;
    UpperKey(request);
    uint16_t count = disc_->BookCount();
    if (count > 1 && request.empty()) {
        reporter_.Warn("", Tr("このCD-ROMには以下に示す複数の文献が収録されているので，'-book'オプションでどの文献を参照するか，指定してください．\n"));
        ListBooks(*disc_, request, json);
        FailQuietly(kExitFailure);
    }
    BookChoice choice = ChooseBook(*disc_, request);
    std::string key = choice.entry ? "entry " + std::to_string(*choice.entry) : "directory " + choice.directory;
    return OpenChoice(*disc_, choice, key, choice.entry.has_value() || count > 1, request);
}

void Session::ReleasePages() {
    for (const auto& [key, book] : books_) {
        book->File().ReleasePages();
    }
}

Book& Session::OpenShelfBook(size_t index) {
    const ShelfBook& place = shelf_->Books()[index];
    Disc& disc = *shelf_->Discs()[place.disc].disc;
    const CatalogEntry& entry = shelf_->EntryOf(place);
    BookChoice choice{place.entry, entry.directory, entry.title};
    return OpenChoice(disc, choice, "entry " + std::to_string(place.entry), true, entry.directory);
}

Book& Session::OpenChoice(Disc& disc, const BookChoice& choice, const std::string& key, bool anyEntry,
                          const std::string& asked) {
    lastTitle_ = choice.title;
    auto found = books_.find({&disc, key});
    if (found != books_.end()) {
        return *found->second;
    }
    try {
        std::unique_ptr<DiscFile> file = anyEntry && NamesBookDirectory(choice.directory)
                                             ? disc.OpenFile(BookFileName(disc.Layout(), choice.directory))
                                             : nullptr;
        if (file == nullptr) {
            Fail(Tr("%sというディレクトリ名も文献No.も見つからないので，STARTファイルがオープンできません．\n"),
                 ConsoleEcho(asked).c_str());
        }
        auto book = std::make_unique<Book>(disc, choice, std::move(file));
        return *books_.emplace(std::make_pair(&disc, key), std::move(book)).first->second;
    } catch (Stop& stop) {
        stop.bookTitle = choice.title;
        stop.titled = true;
        throw;
    }
}

Session SessionOf(const Settings& settings, Reporter& reporter) {
    return settings.shelfPaths.empty() ? Session(settings.drivePath, settings.qzgMode, reporter)
                                       : Session(settings.shelfPaths, settings.qzgMode, reporter);
}

void RunLookup(Session& session, const Settings& settings, const KeyList& keyList, JsonLines* json, size_t& hits) {
    if (Shelf* shelf = session.TheShelf()) {
        RunShelfLookup(session, *shelf, settings, keyList, json, hits);
        return;
    }
    Disc& disc = session.TheDisc();
    if (settings.catalogSwitch) {
        ListBooks(disc, kListingRequest, json);
        FailQuietly(kExitFailure);
    }
    uint16_t books = disc.BookCount();
    uint16_t nextDisplayCode = kFirstDisplayCode;
    if (settings.bookRequest != "a") {
        Book& book = session.OpenBook(settings.bookRequest, json);
        RunChosenBook(session, book, settings, keyList, json, nextDisplayCode, hits);
        return;
    }
    for (int n = 1; n <= books; ++n) {
        if (Skipped(settings, n)) {
            continue;
        }
        Book& book = session.OpenBook(std::to_string(n), json);
        if (RunChosenBook(session, book, settings, keyList, json, nextDisplayCode, hits) == BookEnd::kNoKeywords) {
            break;
        }
    }
}

void WithBook(Session& session, const Settings& settings, const std::function<void(const PreparedBook&)>& work) {
    Shelf* shelf = session.TheShelf();
    Book* book = shelf != nullptr ? &session.OpenShelfBook(FindShelfBook(*shelf, settings.bookRequest))
                                  : &session.OpenBook(settings.bookRequest, nullptr);
    uint16_t nextDisplayCode = kFirstDisplayCode;
    try {
        BookRun run{session, *book, settings, Trace{settings.verboseSwitch}, nullptr, nextDisplayCode};
        const BlockTable& table = book->Table(run.trace, session.Reports());
        GaijiOutput gaiji = BookGaiji(run);
        work({*book, settings, table, gaiji, run.trace, session.Reports()});
    } catch (Stop& stop) {
        if (!stop.titled) {
            stop.bookTitle = book->Title();
            stop.titled = true;
        }
        throw;
    }
}

std::vector<std::string> KeysNear(Session& session, const Settings& settings, const KeyList& keyList, size_t each) {
    auto keyword = std::find_if(keyList.begin(), keyList.end(), [](const KeyEntry& entry) {
        return entry.ref == kAgreementSearch && entry.inc != kBackwardMatch;
    });
    if (keyword == keyList.end()) {
        return {};
    }
    Book* book = nullptr;
    if (Shelf* shelf = session.TheShelf()) {
        std::vector<size_t> chosen = ChosenShelfBooks(*shelf, settings);
        book = chosen.empty() ? nullptr : &session.OpenShelfBook(chosen.front());
    } else if (settings.bookRequest != "a") {
        book = &session.OpenBook(settings.bookRequest, nullptr);
    } else {
        for (int n = 1; book == nullptr && n <= session.TheDisc().BookCount(); ++n) {
            book = Skipped(settings, n) ? nullptr : &session.OpenBook(std::to_string(n), nullptr);
        }
    }
    if (book == nullptr) {
        return {};
    }
    Trace quiet;
    PageReader pages(book->File(), settings.qzgMode, quiet);
    KeyEntry entry = *keyword;
    SeionKey(entry.key, entry.seion, settings.qzgMode);
    return NeighbourKeys(pages, book->Table(quiet, session.Reports()), entry, each);
}
