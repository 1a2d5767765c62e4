// lookup: the viewer's work on a disc for one command line: the book listing, the choice of the
// books, and for each book its listings, gaiji, copyright text, keywords and results. A session
// keeps the disc, or the discs of a shelf, the books it opened and their full-text indexes, so that
// the command lines of a query stream open each of them once.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "disc/catalog.h"
#include "disc/discbook.h"
#include "disc/shelf.h"
#include "engine/extern.h"
#include "engine/fulltext.h"

struct BlockTable;
class GaijiOutput;
class HitSet;
class JsonLines;
class Reporter;
struct Trace;

// Where the hits of each book's lookup go in place of the output, when the settings name one.
class HitReceiver {
public:
    virtual ~HitReceiver() = default;
    // The hits of `book` that every keyword found, in their order, with the settings and the gaiji
    // output of the book's run and the folded terms of its full-text keywords. Returns how many it
    // took.
    virtual size_t Receive(Book& book, const HitSet& hits, const Settings& settings, const GaijiOutput& gaiji,
                           const std::vector<std::string>& matchTerms) = 0;
};

// A book opened and prepared as a lookup prepares it under `settings`: its block entry table, its
// gaiji output.
struct PreparedBook {
    Book& book;
    const Settings& settings;
    const BlockTable& table;
    const GaijiOutput& gaiji;
    const Trace& trace;
    Reporter& reporter;
};

class Session {
public:
    // The disc at `drivePath`, read in QZG mode when `qzgMode` is set; warnings go to `reporter`.
    Session(const std::string& drivePath, bool qzgMode, Reporter& reporter);
    // The shelf of `shelfPaths`, each of its discs opened now. Stops when none can be read.
    Session(const std::vector<std::string>& shelfPaths, bool qzgMode, Reporter& reporter);

    // The disc of a session on one disc; the shelf of a session on a shelf, else null.
    Disc& TheDisc() { return *disc_; }
    Shelf* TheShelf() { return shelf_.get(); }
    Reporter& Reports() { return reporter_; }
    FullTextIndexes& FullText() { return fullText_; }

    // The book that `request` (upper-cased) names, opened at the first request for it. On a
    // disc of several books an empty request lists them and stops the run; a book file that does
    // not open stops it too.
    Book& OpenBook(const std::string& request, JsonLines* json);
    // The book of the shelf at `index` in its books, opened at the first request for it.
    Book& OpenShelfBook(size_t index);

    // Lets the pages of every opened book's mapped file go (they stay in the page cache), so that a
    // session that lives long does not come to count whole book files in its memory.
    void ReleasePages();

    // The title of the book chosen last, which a message after the run names; empty before one.
    const std::string& LastTitle() const { return lastTitle_; }

private:
    // The book `choice` of `disc` (`asked` as the request names it), opened once: `key` tells it
    // from the disc's other books.
    Book& OpenChoice(Disc& disc, const BookChoice& choice, const std::string& key, bool anyEntry,
                     const std::string& asked);

    std::unique_ptr<Disc> disc_;
    std::unique_ptr<Shelf> shelf_;
    Reporter& reporter_;
    FullTextIndexes fullText_{reporter_};
    std::string lastTitle_;
    // By disc, and on it by catalog entry or by the directory asked for.
    std::map<std::pair<const Disc*, std::string>, std::unique_ptr<Book>> books_;
};

// The session that `settings` name: on their shelf, or else on their disc.
Session SessionOf(const Settings& settings, Reporter& reporter);

// Runs the command line that `settings` and `keyList` hold on the session's disc: its text
// output goes to standard output, or with --json to `json`; `hits` counts the hits written.
// Stops the run (a `Stop`) where the program would end.
void RunLookup(Session& session, const Settings& settings, const KeyList& keyList, JsonLines* json, size_t& hits);

// Runs `work` on the one book that `settings` chooses (its number on the disc or on the shelf,
// or what else -b names), prepared as a lookup prepares it. Stops as a lookup would.
void WithBook(Session& session, const Settings& settings, const std::function<void(const PreparedBook&)>& work);

// The keys next to where the first exact or forward match keyword of `keyList` would stand in
// the forward index of the first book that `settings` chooses (up to `each` on either side, in
// index order, Shift-JIS): what a prompt shows when a lookup found nothing. None when there is no
// such keyword or book; stops as a lookup would.
std::vector<std::string> KeysNear(Session& session, const Settings& settings, const KeyList& keyList, size_t each);
