// catalog: reads the disc's catalog (layout in bookformat.h), lists its books and opens the book
// file of the chosen one. An entry that the file does not hold in full is not used: the catalog
// ends before it.
#include "catalog.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "bookformat.h"
#include "extern.h"
#include "platform/console.h"
#include "print.h"
#include "readnum.h"
#include "xlatstr.h"

Book gBook;

namespace {

constexpr size_t kRequestDirectoryLimit = 50;  // a request taken as a directory name
constexpr size_t kTableNameLimit = 50;

// The request of the -bc listing: no directory name begins with it (they have at most 8
// characters), and as a number it is 0, so in layout 1 the listing stops at an entry numbered 0.
constexpr char kListingRequest[] = "CatalogList";

struct CatalogEntry {
    int number;
    std::string directory;  // upper-cased
    std::string title;      // Shift-JIS
};

std::string Field(const unsigned char* bytes, size_t size) {
    const void* nul = memchr(bytes, '\0', size);
    size_t length = nul ? static_cast<const unsigned char*>(nul) - bytes : size;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

// Opens "catalog", or else "catalogs" and sets layout 2.
std::unique_ptr<DiscFile> OpenCatalog(const std::string& drivePath) {
    std::unique_ptr<DiscFile> file = OpenOnDisc(drivePath, kCatalogName);
    if (file != nullptr) {
        return file;
    }
    file = OpenOnDisc(drivePath, kCatalogsName);
    if (file == nullptr) {
        ErrPrintf(
            "QZのCATALOGファイルがオープンできません(%d)．\n"
            "CD-ROMがQZの新しいバージョンである事と，CD-ROMエクステンダがインストールされている事を確認してください．\n",
            errno);
        ExitProgram(kExitFailure);
    }
    gBook.layout = 2;
    return file;
}

uint16_t ReadBookCount(DiscFile& catalog) {
    unsigned char count[2] = {0, 0};
    catalog.ReadAt(0, count, sizeof count);
    return BigEndianWord(count);
}

// The entry at `place` (from 1); none when the file does not hold it in full.
std::optional<CatalogEntry> ReadEntry(DiscFile& catalog, int place) {
    const CatalogLayout& layout = kCatalogLayouts[gBook.layout - 1];
    unsigned char bytes[kLargestCatalogEntry];
    uint64_t position = kCatalogHeaderSize + static_cast<uint64_t>(place - 1) * layout.entrySize;
    if (catalog.ReadAt(position, bytes, layout.entrySize) != layout.entrySize) {
        return std::nullopt;
    }
    CatalogEntry entry;
    entry.number = gBook.layout == 1 ? static_cast<signed char>(bytes[kCatalogNumberOffset]) : place;
    entry.directory = Field(bytes + layout.directoryOffset, layout.directorySize);
    UpperKey(entry.directory);
    entry.title = Field(bytes + layout.titleOffset, layout.titleSize);
    JisToSjis(entry.title, gSettings.qzgMode);
    return entry;
}

void WriteRuleLine() { ConsoleWrite(kStdout, "  " + RuleChars(2) + " " + RuleChars(4) + " " + RuleChars(12) + "\n"); }

bool Matches(const CatalogEntry& entry, const std::string& request, int16_t requestNumber) {
    bool byName = !request.empty() && entry.directory.compare(0, request.size(), request) == 0;
    return byName || entry.number == requestNumber;
}

// Scans the catalog for the requested book. Returns the matching entry, or else the only entry
// of a one-book disc. With `list`, writes every entry up to the match between the head and the
// foot of the book listing.
std::optional<CatalogEntry> ScanCatalog(DiscFile& catalog, const std::string& request, bool list) {
    uint16_t count = ReadBookCount(catalog);
    int16_t requestNumber = DecimalToShort(request.c_str());
    if (list) {
        ConsoleWrite(kStdout, "【本ＱＺに含まれる文献】\n  No.  ファイル 文 献 名\n");
        WriteRuleLine();
    }
    std::optional<CatalogEntry> found;
    std::optional<CatalogEntry> first;
    for (int place = 1; place <= count && !found; ++place) {
        std::optional<CatalogEntry> entry = ReadEntry(catalog, place);
        if (!entry) {
            break;
        }
        if (list) {
            ConsolePrintf(kStdout, "  %4d %-8s %s\n", entry->number, entry->directory.c_str(), entry->title.c_str());
        }
        if (Matches(*entry, request, requestNumber)) {
            found = entry;
        } else if (!first) {
            first = entry;
        }
    }
    if (list) {
        WriteRuleLine();
    }
    return found ? found : count == 1 ? first : std::nullopt;
}

}  // namespace

uint16_t CountBooks(const std::string& drivePath) { return ReadBookCount(*OpenCatalog(drivePath)); }

int SelectBook(const std::string& drivePath, std::string& request) {
    std::unique_ptr<DiscFile> catalog = OpenCatalog(drivePath);
    UpperKey(request);
    uint16_t count = ReadBookCount(*catalog);
    bool list = count > 1 && request.empty();
    if (list) {
        ErrPrintf("このCD-ROMには以下に示す複数の文献が収録されているので，'-book'オプションでどの文献を参照するか，指定してください．\n");
    }
    std::optional<CatalogEntry> chosen = ScanCatalog(*catalog, request, list);
    if (list) {
        ExitProgram(kExitFailure);
    }
    catalog.reset();

    bool anyEntry = chosen.has_value() || count > 1;
    if (chosen) {
        gBook.directory = chosen->directory;
        gBook.title = chosen->title;
    } else {
        gBook.directory = request.substr(0, kRequestDirectoryLimit);
        gBook.title.clear();
    }
    SetErrorBookTitle(gBook.title);
    gBook.tableName = gSettings.tableName.empty() ? gBook.directory.substr(0, kTableNameLimit) : gSettings.tableName;

    const char* bookFile = gBook.layout == 2 ? kHonmonName : kStartName;
    gBook.file = anyEntry ? OpenOnDisc(drivePath, gBook.directory + "\\" + bookFile) : nullptr;
    if (gBook.file == nullptr) {
        ErrPrintf("%sというディレクトリ名も文献No.も見つからないので，STARTファイルがオープンできません．\n",
                  ConsoleEcho(request).c_str());
        ExitProgram(kExitFailure);
    }
    return gBook.layout;
}

void ListCatalog(const std::string& drivePath) {
    std::unique_ptr<DiscFile> catalog = OpenCatalog(drivePath);
    ScanCatalog(*catalog, kListingRequest, true);
    ExitProgram(kExitFailure);
}

void CloseBook() { gBook.file.reset(); }

std::unique_ptr<DiscFile> OpenOnDisc(const std::string& drivePath, const std::string& name) {
    std::unique_ptr<DiscFile> file = OpenDiscFile(drivePath, name);
    if (file != nullptr) {
        return file;
    }
    std::string image = ConsoleEcho(drivePath);
    switch (LastDiscFault()) {
    case DiscFault::kNone: return nullptr;
    case DiscFault::kNotAnImage:
        ErrPrintf("%sはディレクトリでもISO 9660のディスクイメージでもありません．\n", image.c_str());
        break;
    case DiscFault::kDirectoryOutside:
        ErrPrintf("ディスクイメージ%sが壊れています．%sへのディレクトリがイメージの外を指しています．\n", image.c_str(),
                  name.c_str());
        break;
    case DiscFault::kDirectoryUnreadable:
        ErrPrintf("ディスクイメージ%sが壊れています．%sへのディレクトリが読めません．\n", image.c_str(), name.c_str());
        break;
    case DiscFault::kMultiExtent:
        ErrPrintf("ディスクイメージ%sの%sは複数のエクステントに分かれているので読めません．\n", image.c_str(),
                  name.c_str());
        break;
    case DiscFault::kInterleaved:
        ErrPrintf("ディスクイメージ%sの%sはインターリーブ記録なので読めません．\n", image.c_str(), name.c_str());
        break;
    }
    ExitProgram(kExitFailure);
}
