// bookservice: the engine's side of the web page. Every request is a lookup (or the work on one
// book) on the server's one session, made one at a time: the session's discs and books are opened
// once and shared by every request, and a request's settings, keywords, hits and renderings are
// its own. What a request may ask is built into a command line here, never taken as one.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/extern.h"
#include "engine/lookup.h"
#include "engine/print.h"

// A search of the web page: the keywords and what they are, in UTF-8.
struct SearchRequest {
    std::string book = "a";             // a book's number (on the disc or the shelf), or "a" for every book
    std::vector<std::string> keywords;  // each as typed: "*" at the end or the start for a forward or backward match
    std::string fullText;               // the text of a full-text search, if any
    bool condition = false;             // the keywords are condition keywords
    bool headings = false;              // the hits are identified and shown by their headings
};

// What the engine could not do for a request: the HTTP status that says so and the message (UTF-8).
struct ServiceRefusal {
    int status;
    std::string message;
};

// Throws the refusal of `message` (a text of the catalogs, Shift-JIS) with `status`.
[[noreturn]] void Refuse(int status, const char* message);

// The messages (UTF-8) of the books of a shelf that stopped while the others went on, and the
// warnings of a request's books.
using BookMessages = std::vector<std::string>;

// The warnings of the server: while a request runs they are its messages, else (the discs of the
// shelf passed over at the start, the progress of a full-text index) the console's.
class ServiceReporter : public Reporter {
public:
    explicit ServiceReporter(Reporter& console) : console_(console) {}
    void Warn(const std::string& bookTitle, const std::string& message) override;
    void BookStopped(const Stop& stop) override { Warn(stop.bookTitle, stop.message); }
    void Progress(const std::string& bookTitle, size_t done, size_t total) override {
        console_.Progress(bookTitle, done, total);
    }
    // Where the warnings of the request under way go; null between requests.
    void Collect(BookMessages* messages) { collected_ = messages; }

private:
    Reporter& console_;
    BookMessages* collected_ = nullptr;
};

class BookService {
public:
    // At most so many keywords, and so many bytes in all the words of a request.
    static constexpr size_t kMaxKeywords = 16;
    static constexpr size_t kMaxRequestBytes = 1024;

    // The server's session, the words of its command line before --serve and after it (the
    // program's name first) and its settings, which every request begins with.
    BookService(Session& session, ServiceReporter& reporter, std::vector<std::string> commandWords,
                const Settings& command);

    // Runs the search, handing each book's hits to `receiver`; the books of a shelf that stop add
    // their message to `messages`. Throws a ServiceRefusal for a request the engine refuses.
    void Search(const SearchRequest& request, HitReceiver& receiver, BookMessages& messages);

    // Runs `work` on the book numbered `book`, prepared as a lookup prepares it. Throws a
    // ServiceRefusal as Search does.
    void WithBook(const std::string& book, const std::function<void(const PreparedBook&)>& work);

    // Runs `work` on the session, alone: the books of a listing.
    void WithSession(const std::function<void(Session&)>& work);

    // The number by which a request names `book`: its place on the shelf, or in the disc's catalog.
    // Called by a receiver of Search's hits, under the engine's lock.
    std::string NumberOf(const Book& book);

private:
    // Runs `work` under the engine's lock, the warnings of its books going to `messages`. Throws a
    // ServiceRefusal for a stop of the engine.
    void Run(BookMessages& messages, const std::function<void()>& work);

    // The settings and keywords of the command line followed by `words`.
    void Parse(const std::vector<std::string>& words, Settings& settings, KeyList& keyList) const;

    Session& session_;
    ServiceReporter& reporter_;
    std::vector<std::string> commandWords_;
    Settings command_;
    std::mutex engine_;
};

// The UTF-8 form of a message of the engine (Shift-JIS), its line end dropped.
std::string MessageUtf8(const std::string& sjis);
