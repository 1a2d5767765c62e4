// bookservice: each request runs under the engine's lock, with its words checked before they are
// read as a command line: a word of the page that began with '-' would be read as an option.
#include "web/bookservice.h"

#include <algorithm>
#include <new>
#include <utility>

#include "cli/cmdline.h"
#include "platform/console.h"
#include "web/reply.h"

namespace {

// A word of the page in the console's encoding, as a command line would hold it.
std::string ConsoleWord(const std::string& utf8) {
    std::string word = utf8;
    char32_t unmappable = 0;
    if (!ConsoleIsUtf8() && !ConsoleUtf8ToSjis(word, unmappable)) {
        Refuse(kBadRequest, N_("キーワードに使えない文字があります．\n"));
    }
    return word;
}

// A request's book: its number, or with `all` "a" for every book.
std::string CheckedBook(const std::string& book, bool all) {
    bool number = !book.empty() && book.size() <= 5 && std::all_of(book.begin(), book.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (!number && !(all && book == "a")) {
        Refuse(kBadRequest, N_("文献の番号がありません．\n"));
    }
    return book;
}

// The words of a search, after the command line's.
std::vector<std::string> SearchWords(const SearchRequest& request) {
    if (request.keywords.size() > BookService::kMaxKeywords) {
        Refuse(kBadRequest, N_("キーワードが多すぎます．\n"));
    }
    size_t bytes = request.fullText.size();
    std::vector<std::string> words{"-b", CheckedBook(request.book, true)};
    if (request.headings) {
        words.emplace_back("-t");
    }
    if (request.condition) {
        words.emplace_back("-ck");
    }
    if (!request.fullText.empty()) {
        words.emplace_back("--fulltext");
        words.push_back(ConsoleWord(request.fullText));
    }
    for (const std::string& keyword : request.keywords) {
        if (keyword.starts_with('-')) {
            Refuse(kBadRequest, N_("キーワードは'-'で始められません．\n"));
        }
        bytes += keyword.size();
        words.push_back(ConsoleWord(keyword));
    }
    if (bytes > BookService::kMaxRequestBytes) {
        Refuse(kBadRequest, N_("キーワードが長すぎます．\n"));
    }
    return words;
}

// The refusal that a stop of the engine makes: a command-line error is the request's fault.
ServiceRefusal RefusalOf(const Stop& stop) {
    std::string message = stop.bookTitle.empty() ? stop.message : "(文献=" + stop.bookTitle + ") " + stop.message;
    if (stop.kind == Stop::Kind::kMemoryNotice) {
        message = Tr(msg::kNoMemory);
    }
    int status = stop.kind == Stop::Kind::kUsage ? kBadRequest
                 : stop.kind == Stop::Kind::kMemoryNotice ? kUnavailable
                                                           : kUnprocessable;
    return {status, MessageUtf8(message)};
}

}  // namespace

void Refuse(int status, const char* message) { throw ServiceRefusal{status, MessageUtf8(Tr(message))}; }

std::string MessageUtf8(const std::string& sjis) {
    std::string utf8 = ConsoleSjisToUtf8(sjis);
    while (!utf8.empty() && utf8.back() == '\n') {
        utf8.pop_back();
    }
    return utf8;
}

void ServiceReporter::Warn(const std::string& bookTitle, const std::string& message) {
    if (collected_ == nullptr) {
        console_.Warn(bookTitle, message);
        return;
    }
    collected_->push_back(MessageUtf8(bookTitle.empty() ? message : "(文献=" + bookTitle + ") " + message));
}

BookService::BookService(Session& session, ServiceReporter& reporter, std::vector<std::string> commandWords,
                         const Settings& command)
    : session_(session), reporter_(reporter), commandWords_(std::move(commandWords)), command_(command) {}

void BookService::Parse(const std::vector<std::string>& words, Settings& settings, KeyList& keyList) const {
    std::vector<std::string> line = commandWords_;
    line.insert(line.end(), words.begin(), words.end());
    settings.drivePath = command_.drivePath;
    ParseCmdLine(line, commandWords_.size(), settings, keyList);
}

void BookService::Run(BookMessages& messages, const std::function<void()>& work) {
    std::lock_guard<std::mutex> lock(engine_);
    // However the request ends, its warnings are collected no more, and the pages of the book
    // files it read are let go, so that the server's memory stays that of one request.
    struct Done {
        BookService& service;
        ~Done() {
            service.reporter_.Collect(nullptr);
            service.session_.ReleasePages();
        }
    } done{*this};
    reporter_.Collect(&messages);
    try {
        work();
    } catch (const Stop& stop) {
        // The books of a shelf that stopped have said so, and the others' hits stand.
        if (stop.kind != Stop::Kind::kQuiet) {
            throw RefusalOf(stop);
        }
    } catch (const std::bad_alloc&) {
        Refuse(kUnavailable, msg::kNoMemory);
    }
}

void BookService::Search(const SearchRequest& request, HitReceiver& receiver, BookMessages& messages) {
    std::vector<std::string> words = SearchWords(request);
    Run(messages, [&] {
        Settings settings;
        KeyList keyList;
        Parse(words, settings, keyList);
        settings.hitReceiver = &receiver;
        size_t hits = 0;
        RunLookup(session_, settings, keyList, nullptr, hits);
    });
}

void BookService::WithBook(const std::string& book, const std::function<void(const PreparedBook&)>& work) {
    Settings settings = command_;
    settings.bookRequest = CheckedBook(book, false);
    BookMessages ignored;
    Run(ignored, [&] { ::WithBook(session_, settings, work); });
}

void BookService::WithSession(const std::function<void(Session&)>& work) {
    std::lock_guard<std::mutex> lock(engine_);
    work(session_);
}

std::string BookService::NumberOf(const Book& book) {
    if (Shelf* shelf = session_.TheShelf()) {
        const std::vector<ShelfBook>& books = shelf->Books();
        for (size_t i = 0; i < books.size(); ++i) {
            const CatalogEntry& entry = shelf->EntryOf(books[i]);
            if (shelf->Discs()[books[i].disc].disc->Path() == book.DiscPath() && entry.directory == book.Directory()) {
                return std::to_string(i + 1);
            }
        }
    }
    std::optional<int> number = book.Number();
    return number ? std::to_string(*number) : book.Directory();
}
