// catalog: reads the disc's catalog (layout in bookformat.h) and chooses a book. An entry that
// the file does not hold in full is not used: the catalog ends before it.
#include "disc/catalog.h"

#include <cerrno>
#include <cstring>

#include "engine/print.h"
#include "format/bookformat.h"
#include "format/readnum.h"
#include "format/xlatstr.h"
#include "platform/console.h"
#include "platform/isoimage.h"

namespace {

constexpr size_t kRequestDirectoryLimit = 50;  // a request taken as a directory name

std::string Field(const unsigned char* bytes, size_t size) {
    const void* nul = memchr(bytes, '\0', size);
    size_t length = nul ? static_cast<const unsigned char*>(nul) - bytes : size;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

uint16_t ReadBookCount(DiscFile& catalog) {
    unsigned char count[2] = {0, 0};
    catalog.ReadAt(0, count, sizeof count);
    return BigEndianWord(count);
}

// The entry at `place` (from 1) of a catalog of `layoutNumber`; none when the file does not hold
// it in full.
std::optional<CatalogEntry> ReadEntry(DiscFile& catalog, int layoutNumber, int place, bool qzgMode) {
    const CatalogLayout& layout = kCatalogLayouts[layoutNumber - 1];
    unsigned char bytes[kLargestCatalogEntry];
    uint64_t position = kCatalogHeaderSize + static_cast<uint64_t>(place - 1) * layout.entrySize;
    if (catalog.ReadAt(position, bytes, layout.entrySize) != layout.entrySize) {
        return std::nullopt;
    }
    CatalogEntry entry;
    entry.number = layoutNumber == 1 ? static_cast<signed char>(bytes[kCatalogNumberOffset]) : place;
    entry.directory = Field(bytes + layout.directoryOffset, layout.directorySize);
    UpperKey(entry.directory);
    std::string title = Field(bytes + layout.titleOffset, layout.titleSize);
    JisToSjis(title, qzgMode);
    entry.title = ShownAsText(std::move(title));
    return entry;
}

}  // namespace

Disc::Disc(const std::string& drivePath, bool qzgMode) : drive_(drivePath), qzgMode_(qzgMode) {}

std::unique_ptr<DiscFile> Disc::OpenFile(const std::string& name) {
    DiscFault fault;
    std::unique_ptr<DiscFile> file = drive_.Open(name, fault);
    if (file != nullptr || fault == DiscFault::kNone) {
        return file;  // a file that is not there keeps the error number of its open
    }
    int systemError = errno;
    std::string image = ConsoleEcho(Path());
    switch (fault) {
    case DiscFault::kNone: break;
    case DiscFault::kNotAnImage: Fail(Tr("%sはディレクトリでもISO 9660のディスクイメージでもありません．\n"), image.c_str());
    case DiscFault::kImageUnopenable: Fail(Tr("ディスクイメージ%sがオープンできません(%d)．\n"), image.c_str(), systemError);
    case DiscFault::kNoImageLibrary: {
        std::string error;
        IsoLibrary::Shared(error);
        Fail(Tr("ディスクイメージ%sを読むライブラリ%sを読み込めません(%s)．\n"), image.c_str(), IsoLibrary::kFileName,
             ConsoleEcho(error).c_str());
    }
    case DiscFault::kDirectoryOutside:
        Fail(Tr("ディスクイメージ%sが壊れています．%sへのディレクトリがイメージの外を指しています．\n"), image.c_str(),
             name.c_str());
    case DiscFault::kDirectoryUnreadable:
        Fail(Tr("ディスクイメージ%sが壊れています．%sへのディレクトリが読めません．\n"), image.c_str(), name.c_str());
    case DiscFault::kMultiExtent:
        Fail(Tr("ディスクイメージ%sの%sは複数のエクステントに分かれているので読めません．\n"), image.c_str(),
             name.c_str());
    case DiscFault::kInterleaved:
        Fail(Tr("ディスクイメージ%sの%sはインターリーブ記録なので読めません．\n"), image.c_str(), name.c_str());
    case DiscFault::kFileOutside:
        Fail(Tr("ディスクイメージ%sが途中で切れています．%sがイメージの外にあります．\n"), image.c_str(), name.c_str());
    }
    return nullptr;
}

// Opens "catalog", or else "catalogs" in layout 2, and reads its entries.
void Disc::ReadCatalog() {
    if (read_) {
        return;
    }
    int layout = 1;
    std::unique_ptr<DiscFile> catalog = OpenFile(kCatalogName);
    // When neither opens, the error told is that of the catalog, unless it is not there at all:
    // a catalog that is there but cannot be opened (too many files open) says more than the
    // other layout's catalog that is missing.
    int error = errno;
    if (catalog == nullptr) {
        catalog = OpenFile(kCatalogsName);
        layout = 2;
        error = error == ENOENT ? errno : error;
    }
    if (catalog == nullptr) {
        Fail(Tr("QZのCATALOGファイルがオープンできません(%d)．\n"
                "CD-ROMがQZの新しいバージョンである事と，CD-ROMエクステンダがインストールされている事を確認してください．\n"),
             error);
    }
    layout_ = layout;
    bookCount_ = ReadBookCount(*catalog);
    for (int place = 1; place <= bookCount_; ++place) {
        std::optional<CatalogEntry> entry = ReadEntry(*catalog, layout_, place, qzgMode_);
        if (!entry) {
            break;
        }
        entries_.push_back(std::move(*entry));
    }
    read_ = true;
}

int Disc::Layout() {
    ReadCatalog();
    return layout_;
}

uint16_t Disc::BookCount() {
    ReadCatalog();
    return bookCount_;
}

const std::vector<CatalogEntry>& Disc::Entries() {
    ReadCatalog();
    return entries_;
}

CatalogMatch MatchCatalog(const std::vector<CatalogEntry>& entries, const std::string& request) {
    int16_t requestNumber = DecimalToShort(request.c_str());
    CatalogMatch match;
    for (size_t i = 0; i < entries.size(); ++i) {
        const CatalogEntry& entry = entries[i];
        bool byName = !request.empty() && entry.directory.compare(0, request.size(), request) == 0;
        if (byName || entry.number == requestNumber) {
            match.found = i;
            match.listed = i + 1;
            return match;
        }
    }
    match.listed = entries.size();
    return match;
}

BookChoice ChooseBook(Disc& disc, const std::string& request) {
    const std::vector<CatalogEntry>& entries = disc.Entries();
    BookChoice choice;
    choice.entry = MatchCatalog(entries, request).found;
    if (!choice.entry && disc.BookCount() == 1 && !entries.empty()) {
        choice.entry = 0;
    }
    if (choice.entry) {
        choice.directory = entries[*choice.entry].directory;
        choice.title = entries[*choice.entry].title;
    } else {
        choice.directory = request.substr(0, kRequestDirectoryLimit);
    }
    return choice;
}

bool NamesBookDirectory(const std::string& directory) {
    return directory.empty() || (directory.front() != '/' && directory.front() != '\\');
}

std::string BookFileName(int layout, const std::string& directory) {
    return directory + "\\" + (layout == 2 ? kHonmonName : kStartName);
}
