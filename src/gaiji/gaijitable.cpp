// gaijitable: finds and reads the gaiji table file.
//
// The table name splits into a drive (before its last ":"), a directory (before the last "\" or
// "/" of the rest) and an extension (after the last "." of what remains). A name without an
// extension gets ".EGt" (LaTeX output) or ".EGn" (plain text). A name without drive and
// directory is looked for in the current directory and then in each directory of VAROVU
// (separated by ";" as on DOS, or ":" as in every Linux path list); any other name is opened as
// it is. Both separators stand for "/".
//
// The file is read in pieces of at most 1024 bytes up to and including a line end, each piece a
// line of its own; a CR before the line end is dropped. A line is cut at its first "#". Two
// forms of line are read:
//   [h|z]CODE=text   the text after the first "=" (without the line end) stands for the gaiji
//                    CODE, read as hexadecimal digits and cut to 16 bits: in either width, or,
//                    after the map form's letter h or z (no hexadecimal digit, so the letter is
//                    never taken for a part of the code), in half or full width only; an empty
//                    text or a line without "=" is passed over;
//   hXXXX<TAB>chars[<TAB>text], zXXXX<TAB>chars[<TAB>text]
//                    the map form: a half-width (h) or full-width (z) gaiji XXXX stands for the
//                    Unicode characters `chars` (uXXXX or uXXXXX joined by ",", or "-" for
//                    none), or else for `text`.
// The last line for a code and a width wins.
#include "gaiji/gaijitable.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/print.h"
#include "format/utf8.h"
#include "format/xlatstr.h"
#include "platform/console.h"
#include "platform/datadirs.h"

namespace {

constexpr size_t kLinePiece = 1024;  // bytes of a line read at a time

uint32_t Key(uint16_t code, bool fullWidth) { return static_cast<uint32_t>(code) << 1 | (fullWidth ? 1 : 0); }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The width that a line's first character gives as GaijiTable::Put takes it: the map form's
// letters h (half width, 0) and z (full width, 1); -1 (both widths) for any other character.
int WidthOfLetter(char first) { return first == 'z' ? 1 : first == 'h' ? 0 : -1; }

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The name with the user's separators, as the system opens it.
std::string SystemPath(std::string name) {
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    return name;
}

[[noreturn]] void NotFound(const std::string& fileName) {
    FailUsageFormatted(Tr("%sという外字テーブルファイルは見つかりません．\n"), ConsoleEcho(fileName).c_str());
}

// The file to open for the table name, found as the rules say; empty when it is found nowhere.
std::string FindTableFile(const std::string& tableName, bool latex) {
    size_t colon = tableName.rfind(':');
    bool drive = colon != std::string::npos;
    std::string rest = drive ? tableName.substr(colon + 1) : tableName;
    size_t separator = rest.find_last_of("\\/");
    bool directory = separator != std::string::npos;
    bool extension = rest.find('.', directory ? separator + 1 : 0) != std::string::npos;
    std::string fileName = extension ? tableName : tableName + (latex ? ".EGt" : ".EGn");
    if (drive || directory) {
        return fileName;
    }
    if (IsFile(fileName)) {
        return fileName;
    }
    const char* path = getenv("VAROVU");
    std::string directories = path != nullptr ? path : "";
    for (size_t at = 0; at <= directories.size();) {
        size_t end = directories.find_first_of(";:", at);
        std::string place = directories.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? directories.size() + 1 : end + 1;
        if (place.empty()) {
            continue;
        }
        std::string candidate = place + (place.back() == '/' || place.back() == '\\' ? "" : "/") + fileName;
        if (IsFile(SystemPath(candidate))) {
            return candidate;
        }
    }
    NotFound(fileName);
}

// The characters of a map line ("-", or uXXXX joined by ","), in UTF-8; false when they are
// none of that.
bool ReadCharacters(const std::string& field, std::string& utf8) {
    if (field == "-") {
        return true;
    }
    for (size_t at = 0; at < field.size();) {
        size_t end = field.find(',', at);
        std::string word = field.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? field.size() : end + 1;
        if (word.size() < 5 || word.size() > 7 || word[0] != 'u') {
            return false;
        }
        for (size_t i = 1; i < word.size(); ++i) {
            if (!IsHexDigit(word[i])) {
                return false;
            }
        }
        unsigned long codePoint = strtoul(word.c_str() + 1, nullptr, 16);
        if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        AppendUtf8(utf8, static_cast<char32_t>(codePoint));
    }
    return !utf8.empty();
}

// What reading a table file works with.
struct TableReading {
    GaijiTable& table;
    const Trace& trace;
};

// A line of the map form, "hA121<TAB>u00E0<TAB>a"; false when the line is not of that form.
bool ReadMapLine(TableReading& reading, const std::string& line) {
    if (line.size() < 7 || WidthOfLetter(line[0]) < 0 || line[5] != '\t') {
        return false;
    }
    for (size_t i = 1; i < 5; ++i) {
        if (!IsHexDigit(line[i])) {
            return false;
        }
    }
    std::string rest = line.substr(6);
    size_t tab = rest.find('\t');
    GaijiSubstitute substitute;
    substitute.fromMap = true;
    if (!ReadCharacters(rest.substr(0, tab), substitute.characters)) {
        return false;
    }
    if (tab != std::string::npos) {
        substitute.text = rest.substr(tab + 1);
    }
    auto code = static_cast<uint16_t>(HexToLong(line.c_str() + 1));
    TracePrintf(reading.trace, "%c%04X  '%s'\n", line[0], code, rest.c_str());
    reading.table.Put(code, WidthOfLetter(line[0]), std::move(substitute));
    return true;
}

// A line of the CODE=text form, its code marked with a width or not.
void ReadCodeLine(TableReading& reading, const std::string& line) {
    size_t equals = line.find('=');
    if (equals == std::string::npos || equals + 1 == line.size()) {
        return;
    }
    int width = WidthOfLetter(line[0]);
    int letters = width < 0 ? 0 : 1;
    auto code = static_cast<uint16_t>(HexToLong(line.c_str() + letters));
    GaijiSubstitute substitute;
    substitute.text = line.substr(equals + 1);
    // the trace shows the width's letter where the line has one
    TracePrintf(reading.trace, "%.*s%04X  '%s'\n", letters, line.c_str(), code, substitute.text.c_str());
    reading.table.Put(code, width, std::move(substitute));
}

void ReadLine(TableReading& reading, std::string line) {
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
    line = line.substr(0, line.find('#'));
    if (!ReadMapLine(reading, line)) {
        ReadCodeLine(reading, line);
    }
}

}  // namespace

void GaijiTable::Put(uint16_t code, int width, GaijiSubstitute substitute) {
    substitutes_.push_back(std::move(substitute));
    for (bool fullWidth : {false, true}) {
        if (width < 0 || width == (fullWidth ? 1 : 0)) {
            byCodeAndWidth_[Key(code, fullWidth)] = substitutes_.size() - 1;
        }
    }
}

const GaijiSubstitute* GaijiTable::Find(uint16_t code, bool fullWidth) const {
    auto found = byCodeAndWidth_.find(Key(code, fullWidth));
    return found == byCodeAndWidth_.end() ? nullptr : &substitutes_[found->second];
}

namespace {

// Reads the table of the file `fileName`, open as `file`.
GaijiTable ReadTableFile(const std::string& fileName, FILE* file, const Trace& trace) {
    TracePrintf(trace, "外字テーブルファイル名:%s\n", fileName.c_str());
    TracePrintf(trace, "CODE  対応文字列\n");
    GaijiTable table;
    try {
        TableReading reading{table, trace};
        char piece[kLinePiece + 1];
        while (fgets(piece, sizeof piece, file) != nullptr) {
            ReadLine(reading, piece);
        }
    } catch (const std::bad_alloc&) {
        Fail(Tr("外字テーブル用メモリが確保できません．\n"));
    }
    return table;
}

// The map named `name` (compared without regard to case) in the directory `directory`.
std::optional<std::string> FindInDirectory(const std::string& directory, const std::string& name) {
    std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir);
    if (listing == nullptr) {
        return std::nullopt;
    }
    while (const dirent* entry = readdir(listing.get())) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && IsFile(directory + "/" + entry->d_name)) {
            return directory + "/" + entry->d_name;
        }
    }
    return std::nullopt;
}

}  // namespace

GaijiTable LoadGaijiTable(const std::string& tableName, bool latex, const Trace& trace) {
    TracePrintf(trace, "\n■外字テーブルのロード\n");
    std::string fileName = FindTableFile(tableName, latex);
    std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(SystemPath(fileName).c_str(), "r"), fclose);
    if (file == nullptr) {
        NotFound(fileName);
    }
    return ReadTableFile(fileName, file.get(), trace);
}

std::optional<std::string> FindBookMap(const std::string& directory, const std::string& discPath) {
    for (const std::string& data : DataDirectories()) {
        if (auto map = FindInDirectory(data + "/qz/maps", directory + ".map")) {
            return map;
        }
    }
    if (!IsFile(discPath)) {
        return std::nullopt;  // a disc directory has no image to stand beside
    }
    size_t slash = discPath.rfind('/');
    size_t dot = discPath.rfind('.');
    bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    std::string beside = (extension ? discPath.substr(0, dot) : discPath) + ".map";
    return IsFile(beside) ? std::optional<std::string>(beside) : std::nullopt;
}

std::optional<GaijiTable> LoadGaijiMap(const std::string& path, const Trace& trace) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "r"), fclose);
    if (file == nullptr) {
        return std::nullopt;
    }
    TracePrintf(trace, "\n■外字マップのロード\n");
    return ReadTableFile(path, file.get(), trace);
}
