// catalog: reads the disc's catalog, lists its books and opens the book file of the chosen one.
//
// The catalog file, all numbers big-endian:
//   header, 16 bytes: number of books (2 bytes), 14 bytes not used;
//   layout 1 ("catalog") entries, 40 bytes: book number (signed byte), 1 byte not used,
//     title (30 bytes of JIS X 0208 codes), directory name (8 bytes of ASCII);
//   layout 2 ("catalogs") entries, 164 bytes: 2 bytes not used, title (80 bytes), directory
//     name (8 bytes), 74 bytes not used; a book's number is its place, from 1.
// Texts end at their first NUL or at the end of their field. An entry that the file does not
// hold in full is not used: the catalog ends before it.
#include "catalog.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "extern.h"
#include "platform/console.h"
#include "platform/discfile.h"
#include "print.h"
#include "readnum.h"
#include "xlatstr.h"

Book gBook;

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kDirectoryFieldSize = 8;
constexpr size_t kRequestDirectoryLimit = 50;  // a request taken as a directory name
constexpr size_t kTableNameLimit = 50;

struct EntryLayout {
    size_t size;
    size_t titleOffset;
    size_t titleSize;
    size_t directoryOffset;
};

constexpr EntryLayout kEntryLayouts[] = {
    {40, 2, 30, 32},   // layout 1
    {164, 2, 80, 82},  // layout 2
};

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
FILE* OpenCatalog(const std::string& drivePath) {
    FILE* file = OpenDiscFile(drivePath, "catalog");
    if (file != nullptr) {
        return file;
    }
    file = OpenDiscFile(drivePath, "catalogs");
    if (file == nullptr) {
        ErrPrintf(
            "QZのCATALOGファイルがオープンできません(%d)．\n"
            "CD-ROMがQZの新しいバージョンである事と，CD-ROMエクステンダがインストールされている事を確認してください．\n",
            errno);
        ExitProgram(2);
    }
    gBook.layout = 2;
    return file;
}

// Reads the entry at the file's position; none when the file does not hold it in full.
std::optional<CatalogEntry> ReadEntry(FILE* catalog, int place) {
    const EntryLayout& layout = kEntryLayouts[gBook.layout - 1];
    unsigned char bytes[164];
    if (fread(bytes, 1, layout.size, catalog) != layout.size) {
        return std::nullopt;
    }
    CatalogEntry entry;
    entry.number = gBook.layout == 1 ? static_cast<signed char>(bytes[0]) : place;
    entry.directory = Field(bytes + layout.directoryOffset, kDirectoryFieldSize);
    UpperKey(entry.directory);
    entry.title = Field(bytes + layout.titleOffset, layout.titleSize);
    JisToSjis(entry.title);
    return entry;
}

void WriteRuleLine() { ConsoleWrite(kStdout, "  " + RuleChars(2) + " " + RuleChars(4) + " " + RuleChars(12) + "\n"); }

void WriteListHead() {
    ConsoleWrite(kStdout, "【本ＱＺに含まれる文献】\n  No.  ファイル 文 献 名\n");
    WriteRuleLine();
}

void WriteListLine(const CatalogEntry& entry) {
    ConsolePrintf(kStdout, "  %4d %-8s %s\n", entry.number, entry.directory.c_str(), entry.title.c_str());
}

bool Matches(const CatalogEntry& entry, const std::string& request, int16_t requestNumber) {
    bool byName = !request.empty() && entry.directory.compare(0, request.size(), request) == 0;
    return byName || entry.number == requestNumber;
}

// Scans the catalog for the requested book, listing every entry up to the match when the catalog
// switch is on. Returns the matching entry, or else the only entry of a one-book disc.
std::optional<CatalogEntry> ScanCatalog(FILE* catalog, uint16_t count, const std::string& request) {
    int16_t requestNumber = DecimalToShort(request.c_str());
    std::optional<CatalogEntry> first;
    for (int place = 1; place <= count; ++place) {
        std::optional<CatalogEntry> entry = ReadEntry(catalog, place);
        if (!entry) {
            break;
        }
        if (gSettings.catalogSwitch) {
            WriteListLine(*entry);
        }
        if (Matches(*entry, request, requestNumber)) {
            return entry;
        }
        if (!first) {
            first = entry;
        }
    }
    return count == 1 ? first : std::nullopt;
}

}  // namespace

uint16_t CountBooks(const std::string& drivePath) {
    FILE* catalog = OpenCatalog(drivePath);
    uint16_t count = 0;
    ReadWord(catalog, count);
    fclose(catalog);
    return count;
}

int SelectBook(const std::string& drivePath, std::string& request) {
    FILE* catalog = OpenCatalog(drivePath);
    UpperKey(request);
    uint16_t count = 0;
    ReadWord(catalog, count);
    fseek(catalog, kHeaderSize, SEEK_SET);

    if (count > 1 && request.empty() && !gSettings.catalogSwitch) {
        ErrPrintf("このCD-ROMには以下に示す複数の文献が収録されているので，'-book'オプションでどの文献を参照するか，指定してください．\n");
        gSettings.catalogSwitch = true;
    }
    if (gSettings.catalogSwitch) {
        WriteListHead();
    }
    std::optional<CatalogEntry> chosen = ScanCatalog(catalog, count, request);
    if (gSettings.catalogSwitch) {
        WriteRuleLine();
        ExitProgram(2);
    }
    fclose(catalog);

    bool anyEntry = chosen.has_value() || count > 1;
    if (chosen) {
        gBook.directory = chosen->directory;
        gBook.title = chosen->title;
    } else {
        gBook.directory = request.substr(0, kRequestDirectoryLimit);
        gBook.title.clear();
    }
    gBook.tableName = gSettings.tableName.empty() ? gBook.directory.substr(0, kTableNameLimit) : gSettings.tableName;

    const char* bookFile = gBook.layout == 2 ? "data\\honmon" : "start";
    gBook.file = anyEntry ? OpenDiscFile(drivePath, gBook.directory + "\\" + bookFile) : nullptr;
    if (gBook.file == nullptr) {
        ErrPrintf("%sというディレクトリ名も文献No.も見つからないので，STARTファイルがオープンできません．\n", request.c_str());
        ExitProgram(2);
    }
    return gBook.layout;
}

void CloseBook() {
    if (gBook.file != nullptr) {
        fclose(gBook.file);
        gBook.file = nullptr;
    }
}
