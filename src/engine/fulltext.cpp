// fulltext: an index is built into a temporary file beside its place and renamed there only when
// it is complete, so an interrupt, a full disc or a second process building the same index
// leaves no half index under its name. While it is built an interrupt is caught, so that the
// temporary file is removed before the run ends.
#include "engine/fulltext.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

#include "disc/discbook.h"
#include "engine/print.h"
#include "format/sjis.h"
#include "format/textfold.h"
#include "gaiji/gaiji.h"
#include "platform/console.h"
#include "platform/datadirs.h"
#include "platform/interrupt.h"
#include "platform/sqlite.h"
#include "search/allentries.h"
#include "search/fulltextindex.h"
#include "search/hitlist.h"
#include "search/indexio.h"
#include "text/honmon.h"
#include "text/textsink.h"

namespace {

constexpr size_t kProgressStep = 4096;  // entries between two reports of progress

// Shift-JIS into folded UTF-8, each character as the console converts it and then folded, by a
// table of the characters met so far: a text's characters are few, its length is not.
class FoldingConversion {
public:
    // The most bytes one byte of Shift-JIS becomes.
    static constexpr size_t kGrowth = 7;

    FoldingConversion() : table_(1 << 16) {}

    // Writes the folded UTF-8 of `sjis` at `at`, which has room for kGrowth bytes for each of its
    // bytes, and returns the end of what it wrote.
    char* Convert(std::string_view sjis, char* at) {
        for (size_t i = 0; i < sjis.size();) {
            auto first = static_cast<uint8_t>(sjis[i]);
            bool pair = i + 1 < sjis.size() && IsSjisLeadByte(first) && IsSjisTrailByte(static_cast<uint8_t>(sjis[i + 1]));
            size_t length = pair ? 2 : 1;
            Folded& folded = table_[pair ? first << 8 | static_cast<uint8_t>(sjis[i + 1]) : first];
            if (folded.size == 0) {
                Learn(sjis.substr(i, length), folded);
            }
            at = std::copy_n(folded.bytes, folded.size, at);
            i += length;
        }
        return at;
    }

private:
    // The folded UTF-8 of one character: at most two characters (the rule character is two).
    struct Folded {
        char bytes[kGrowth];
        uint8_t size = 0;
    };

    static void Learn(std::string_view character, Folded& folded) {
        std::string utf8 = FoldText(ConsoleSjisToUtf8(character));
        folded.size = static_cast<uint8_t>(std::min(utf8.size(), sizeof folded.bytes));
        std::copy_n(utf8.begin(), folded.size, folded.bytes);
    }

    std::vector<Folded> table_;  // by the byte, or by the lead and trail bytes of a pair
};

// A book's text as the search reads it: the plain output's text, each gaiji a blank, in folded
// UTF-8, in a buffer that grows to the longest text met and is written over by the next.
class SearchTextSink final : public TextSink {
public:
    void Text(std::string_view sjis) override {
        length_ = static_cast<size_t>(conversion_.Convert(sjis, Room(FoldingConversion::kGrowth * sjis.size())) -
                                      buffer_.data());
    }
    void Tab(int16_t indent) override {
        size_t blanks = 2 * static_cast<size_t>(std::max<int16_t>(indent, 0));
        std::fill_n(Room(blanks), blanks, ' ');
        length_ += blanks;
    }
    void LineEnd() override { Put('\n'); }
    void Markup(uint8_t) override {}
    void Gaiji(uint16_t, bool, const GaijiText&) override { Put(' '); }

    void Clear() { length_ = 0; }
    std::string_view Folded() const { return std::string_view(buffer_.data(), length_); }

private:
    // Room for `size` bytes after the text so far.
    char* Room(size_t size) {
        if (buffer_.size() < length_ + size) {
            buffer_.resize(std::max(2 * buffer_.size(), length_ + size));
        }
        return buffer_.data() + length_;
    }
    void Put(char c) {
        *Room(1) = c;
        ++length_;
    }

    FoldingConversion conversion_;
    std::vector<char> buffer_;
    size_t length_ = 0;
};

// The texts of one book's entries, rendered and folded as the search reads them.
class EntryTexts {
public:
    explicit EntryTexts(const FullTextBook& book)
        : file_(book.book.File()), body_{book.settings.qzgMode, 1, Trace{}}, gaiji_(PlainGaiji(book.settings)) {}

    // The folded text of the entry `hit`, until the next call; none when it cannot be read: its
    // rendering stops, or it would begin past the end of the book file (which the rendering
    // takes for an empty text).
    std::optional<std::string_view> Folded(const Hit& hit) {
        if (FileOffset(hit.text) >= file_.Size()) {
            return std::nullopt;
        }
        sink_.Clear();
        try {
            RenderBody(file_, hit.text, body_, gaiji_, sink_);
        } catch (const Stop&) {
            return std::nullopt;
        }
        return sink_.Folded();
    }

private:
    static Settings PlainGaiji(const Settings& settings) {
        Settings plain;
        plain.qzgMode = settings.qzgMode;
        plain.useMapSwitch = false;
        return plain;
    }

    DiscFile& file_;
    BodyReading body_;
    GaijiOutput gaiji_;
    SearchTextSink sink_;
};

// The entries of the book, each index with pages that could not be read said.
// The walk over every page of every index is not traced: -v traces the searches of keywords.
std::vector<Hit> ReadEntries(const FullTextBook& book, Reporter& reporter) {
    PageReader pages(book.book.File(), book.settings.qzgMode, Trace{});
    IndexedEntries all = AllIndexedEntries(pages, book.book.File().Size(), book.table, book.compounds);
    for (const UnreadIndex& index : all.unread) {
        std::string_view message = index.message;
        message.remove_prefix(std::min(message.find_first_not_of('\n'), message.size()));
        reporter.Warn(book.book.Title(),
                      Formatted(Tr("全文索引: インデックス(%02X)の%uページ(%08lXから)を読めずに飛ばしました: %s"),
                                index.typeCode, index.pages, static_cast<unsigned long>(index.firstBlock),
                                std::string(message).c_str()));
    }
    return std::move(all.entries);
}

// FNV-1a, over the bytes that make a book's identity.
class IdentityHash {
public:
    void Add(const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash_ = (hash_ ^ static_cast<const unsigned char*>(data)[i]) * 0x100000001B3u;
        }
    }
    void Add(const std::string& text) { Add(text.c_str(), text.size() + 1); }
    template <typename Number>
    void AddNumber(Number number) {
        Add(&number, sizeof number);
    }
    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325u;
};

std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    std::string result = real != nullptr ? real : path;
    free(real);
    return result;
}

// The file name of the book's index: its directory name (what of it is a safe file name) and the
// hash of its identity.
std::string IndexName(Book& book, const BlockTable& table) {
    IdentityHash hash;
    hash.AddNumber(kFullTextFormat);
    hash.Add(RealPath(book.DiscPath()));
    hash.Add(book.Directory());
    hash.AddNumber(book.QzgMode());
    hash.AddNumber(book.File().Size());
    for (const BlockEntry& entry : table.entries) {
        hash.AddNumber(entry.typeCode);
        hash.AddNumber(entry.startBlock);
        hash.AddNumber(entry.blockCount);
        hash.AddNumber(entry.inputCode);
    }
    std::string name;
    for (char c : book.Directory()) {
        bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        name += safe ? c : '_';
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    char hex[17];
    snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash.Value()));
    return (name.empty() ? "book" : name) + "-" + hex + ".sqlite";
}

// Makes `path` and the directories above it; the system's reason when it cannot.
std::string MakeDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string directory = path.substr(0, slash);
        if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
            return strerror(errno);
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return strerror(ENOTDIR);
    }
    return "";
}

// The index at `path` when it is there and reads as one of this format, else null.
std::unique_ptr<FullTextDatabase> OpenIndex(const std::string& path) {
    if (access(path.c_str(), R_OK) != 0) {
        return nullptr;
    }
    try {
        return std::make_unique<FullTextDatabase>(path);
    } catch (const SqliteError&) {
        return nullptr;  // damaged, or of another format: built again
    }
}

// SIGINT caught while an index is built, put back when the building ends however it ends.
class InterruptCaught {
public:
    InterruptCaught() { CatchInterrupt(); }
    ~InterruptCaught() { RestoreInterrupt(); }
    InterruptCaught(const InterruptCaught&) = delete;
    InterruptCaught& operator=(const InterruptCaught&) = delete;
};

// Writes the index of `entries` into the file `temporary`; the texts that cannot be read are
// passed over and counted. Stops quietly (kExitInterrupted) on an interrupt.
size_t WriteIndex(const FullTextBook& book, const std::vector<Hit>& entries, const std::string& temporary,
                  Reporter& reporter) {
    EntryTexts texts(book);
    FullTextWriter writer(temporary);
    size_t unreadable = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i % kProgressStep == 0) {
            if (InterruptRequested()) {
                FailQuietly(kExitInterrupted);
            }
            reporter.Progress(book.book.Title(), i, entries.size());
        }
        if (std::optional<std::string_view> folded = texts.Folded(entries[i])) {
            writer.Add(entries[i], *folded);
        } else {
            ++unreadable;
        }
    }
    writer.Finish();
    return unreadable;
}

// Builds the book's index at `path`. Throws SqliteError when it cannot be written.
void BuildIndex(const FullTextBook& book, const std::string& path, Reporter& reporter) {
    InterruptCaught interrupts;
    std::vector<Hit> entries = ReadEntries(book, reporter);
    std::string temporary = path + ".tmp-" + std::to_string(getpid());
    unlink(temporary.c_str());
    size_t unreadable = 0;
    try {
        unreadable = WriteIndex(book, entries, temporary, reporter);
        if (rename(temporary.c_str(), path.c_str()) != 0) {
            throw SqliteError{strerror(errno)};
        }
    } catch (...) {
        unlink(temporary.c_str());
        reporter.Progress(book.book.Title(), entries.size(), entries.size());
        throw;
    }
    reporter.Progress(book.book.Title(), entries.size(), entries.size());
    if (unreadable > 0) {
        reporter.Warn(book.book.Title(), Formatted(Tr("全文索引: 読めない本文%zu件を飛ばしました．\n"), unreadable));
    }
}

// The search without an index: every entry's text read and folded.
void ScanBook(const FullTextBook& book, const std::vector<Hit>& entries, const std::vector<std::string>& terms,
              const std::function<void(const Hit&)>& take) {
    EntryTexts texts(book);
    for (const Hit& hit : entries) {
        // A text that cannot be read holds no term.
        std::optional<std::string_view> folded = texts.Folded(hit);
        if (folded && MatchesAllTerms(*folded, terms)) {
            take(hit);
        }
    }
}

}  // namespace

struct FullTextIndexes::Index {
    std::string path;
    std::unique_ptr<FullTextDatabase> database;  // null: searched by reading every entry
    std::vector<Hit> entries;                    // without a database, the entries to read
};

std::vector<std::string> FullTextTerms(const std::string& sjis) { return SearchTerms(ConsoleSjisToUtf8(sjis)); }

FullTextIndexes::FullTextIndexes(Reporter& reporter) : reporter_(reporter) {}

FullTextIndexes::~FullTextIndexes() = default;

FullTextIndexes::Index& FullTextIndexes::IndexOf(const FullTextBook& book) {
    auto found = indexes_.find(&book.book);
    if (found != indexes_.end()) {
        return *found->second;
    }
    auto index = std::make_unique<Index>();
    std::string directory = UserCacheDirectory();
    std::string failure;  // why the index cannot be kept, as the console shows it
    if (directory.empty()) {
        failure = Tr("HOMEもXDG_CACHE_HOMEもありません");
    } else {
        directory += "/qz/fulltext";
        failure = OpenOrBuild(book, directory, *index);
        failure = failure.empty() ? "" : ConsoleEcho(directory) + ": " + ConsoleEcho(failure);
    }
    if (index->database == nullptr) {
        if (!saidScanning_) {
            saidScanning_ = true;
            reporter_.Warn("", Formatted(Tr("全文索引を置けないので，本文を順に調べます(%s)．\n"), failure.c_str()));
        }
        index->entries = ReadEntries(book, reporter_);
    }
    return *indexes_.emplace(&book.book, std::move(index)).first->second;
}

std::string FullTextIndexes::OpenOrBuild(const FullTextBook& book, const std::string& directory, Index& index) {
    index.path = directory + "/" + IndexName(book.book, book.table);
    index.database = OpenIndex(index.path);
    if (index.database != nullptr) {
        return "";
    }
    if (std::string failure = MakeDirectories(directory); !failure.empty()) {
        return failure;
    }
    try {
        BuildIndex(book, index.path, reporter_);
        index.database = std::make_unique<FullTextDatabase>(index.path);
    } catch (const SqliteError& error) {
        return error.message;
    }
    return "";
}

void FullTextIndexes::Search(const FullTextBook& book, const KeyEntry& entry, HitSet& current, HitSet& previous) {
    std::vector<std::string> terms = FullTextTerms(entry.key);
    auto take = [&](const Hit& hit) { HitAddAnd(current, previous, hit); };
    Index& index = IndexOf(book);
    if (index.database == nullptr) {
        ScanBook(book, index.entries, terms, take);
        return;
    }
    try {
        index.database->Find(terms, take);
    } catch (const SqliteError& error) {
        Fail(Tr("全文索引が読めません(%s: %s)．\n"), ConsoleEcho(index.path).c_str(), ConsoleEcho(error.message).c_str());
    }
}

void FullTextIndexes::Prepare(const FullTextBook& book) { IndexOf(book); }
