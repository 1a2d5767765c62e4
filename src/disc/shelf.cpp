// shelf: the discs of a shelf. In a shelf directory, entries whose names begin with "." are
// passed over silently, and so are the gaiji maps that lie beside images (files named *.map).
#include "disc/shelf.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <string_view>

#include "engine/print.h"
#include "format/bookformat.h"
#include "format/xlatstr.h"
#include "platform/console.h"
#include "platform/discfile.h"

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return toupper(static_cast<unsigned char>(x)) == toupper(static_cast<unsigned char>(y));
           });
}

bool EndsWithIgnoringCase(std::string_view name, std::string_view ending) {
    return name.size() > ending.size() && SameIgnoringCase(name.substr(name.size() - ending.size()), ending);
}

// Whether `directory` is a disc rather than a directory of discs: it holds a catalog of either
// layout, or a catalog that is there but cannot be opened (which the disc then reports).
bool HoldsCatalog(const std::string& directory) {
    DiscDrive drive(directory);
    DiscFault fault;
    for (const char* name : {kCatalogName, kCatalogsName}) {
        if (drive.Open(name, fault) != nullptr || errno != ENOENT) {
            return true;
        }
    }
    return false;
}

// The names in `directory` that may be discs, in the order of their bytes; false when it cannot
// be listed.
bool DiscNames(const std::string& directory, std::vector<std::string>& names) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return false;
    }
    while (const dirent* entry = readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name.front() != '.' && !EndsWithIgnoringCase(name, ".map")) {
            names.emplace_back(name);
        }
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return true;
}

std::string JoinedPath(const std::string& directory, const std::string& name) {
    return !directory.empty() && directory.back() == '/' ? directory + name : directory + "/" + name;
}

// The last component of `path`, which a shelf entry is named by.
std::string NameOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Whether `asked` names the disc `name`: the whole name, or the name without its extension.
bool NamesDisc(std::string_view asked, std::string_view name) {
    size_t dot = name.find_last_of('.');
    return SameIgnoringCase(asked, name) || (dot != 0 && dot != std::string_view::npos && SameIgnoringCase(asked, name.substr(0, dot)));
}

bool IsShelfNumber(const std::string& request) {
    return !request.empty() && std::all_of(request.begin(), request.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Why `path` could not be opened, from the error number of the call that failed.
std::string Unopenable(int error) { return Formatted(Tr("開けません(%d)．\n"), error); }

}  // namespace

Shelf::Shelf(const std::vector<std::string>& paths, bool qzgMode, Reporter& reporter)
    : qzgMode_(qzgMode), reporter_(reporter) {
    for (const std::string& path : paths) {
        AddPath(path);
    }
    if (discs_.empty()) {
        Fail(Tr("本棚に読めるディスクがありません．\n"));
    }
}

const CatalogEntry& Shelf::EntryOf(const ShelfBook& book) const {
    return discs_[book.disc].disc->Entries()[book.entry];
}

void Shelf::AddPath(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        PassOver(path, Unopenable(errno));
    } else if (S_ISDIR(status.st_mode) && !HoldsCatalog(path)) {
        AddEntriesOf(path);
    } else {
        AddDisc(path, NameOf(path));
    }
}

void Shelf::AddEntriesOf(const std::string& directory) {
    std::vector<std::string> names;
    if (!DiscNames(directory, names)) {
        PassOver(directory, Unopenable(errno));
        return;
    }
    for (const std::string& name : names) {
        AddDisc(JoinedPath(directory, name), name);
    }
}

// A directory without a catalog is said to be one rather than with the message of the disc
// that has lost its catalog; it is looked at only when the disc cannot be read.
void Shelf::AddDisc(const std::string& path, const std::string& name) {
    auto disc = std::make_unique<Disc>(path, qzgMode_);
    try {
        size_t count = disc->Entries().size();
        for (size_t entry = 0; entry < count; ++entry) {
            books_.push_back({discs_.size(), entry});
        }
    } catch (const Stop& stop) {
        struct stat status;
        bool bareDirectory = stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && !HoldsCatalog(path);
        PassOver(path, bareDirectory ? Tr("CATALOGファイルのないディレクトリです．\n") : stop.message);
        return;
    }
    discs_.push_back({name, std::move(disc)});
}

void Shelf::PassOver(const std::string& path, const std::string& reason) {
    reporter_.Warn("", Formatted(Tr("本棚の%sを飛ばします: "), ShownAsText(ConsoleEcho(path)).c_str()) + reason);
}

std::optional<size_t> Shelf::Find(const std::string& request) const {
    if (IsShelfNumber(request)) {
        size_t number = request.size() <= 9 ? std::stoul(request) : 0;
        return number >= 1 && number <= books_.size() ? std::optional<size_t>(number - 1) : std::nullopt;
    }
    size_t slash = request.find('/');
    std::string book = slash == std::string::npos ? request : request.substr(slash + 1);
    UpperKey(book);
    for (size_t d = 0; d < discs_.size(); ++d) {
        if (slash != std::string::npos && !NamesDisc(std::string_view(request).substr(0, slash), discs_[d].name)) {
            continue;
        }
        const std::vector<CatalogEntry>& entries = discs_[d].disc->Entries();
        // By number only within a named disc: alone, a number is a shelf number.
        std::optional<size_t> found = slash != std::string::npos ? MatchCatalog(entries, book).found : std::nullopt;
        for (size_t e = 0; !found && e < entries.size(); ++e) {
            if (!book.empty() && entries[e].directory.compare(0, book.size(), book) == 0) {
                found = e;
            }
        }
        if (found) {
            auto place = std::find_if(books_.begin(), books_.end(),
                                      [&](const ShelfBook& b) { return b.disc == d && b.entry == *found; });
            return static_cast<size_t>(place - books_.begin());
        }
    }
    return std::nullopt;
}
