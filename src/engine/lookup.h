// lookup: the viewer's work on a disc for one command line: the book listing, the choice of the
// books, and for each book its listings, gaiji, copyright text, keywords and results. A session
// keeps the disc and the books it opened, so that the command lines of a query stream open each
// of them once.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "disc/catalog.h"
#include "disc/discbook.h"
#include "engine/extern.h"

class JsonLines;
class Reporter;

class Session {
public:
    // The disc at `drivePath`, read in QZG mode when `qzgMode` is set; warnings go to `reporter`.
    Session(const std::string& drivePath, bool qzgMode, Reporter& reporter);

    Disc& TheDisc() { return disc_; }
    Reporter& Reports() { return reporter_; }

    // The book that `request` (upper-cased) names, opened at the first request for it. On a
    // disc of several books an empty request lists them and stops the run; a book file that does
    // not open stops it too.
    Book& OpenBook(const std::string& request, JsonLines* json);

    // The title of the book chosen last, which a message after the run names; empty before one.
    const std::string& LastTitle() const { return lastTitle_; }

private:
    Disc disc_;
    Reporter& reporter_;
    std::string lastTitle_;
    std::map<std::string, std::unique_ptr<Book>> books_;  // by catalog entry, or by the directory asked for
};

// Runs the command line that `settings` and `keyList` hold on the session's disc: its text
// output goes to standard output, or with --json to `json`; `hits` counts the hits written.
// Stops the run (a `Stop`) where the program would end.
void RunLookup(Session& session, const Settings& settings, const KeyList& keyList, JsonLines* json, size_t& hits);
