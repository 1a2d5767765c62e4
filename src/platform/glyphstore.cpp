// glyphstore: the user-defined characters as a BDF font (Glyph Bitmap Distribution Format 2.1).
//
// The file holds a header, one STARTCHAR ... ENDCHAR block per glyph (its ENCODING is the code
// point, its BBX 16 dots by its rows, its BITMAP one line of four hexadecimal digits a row) and
// ENDFONT. Reading takes the glyphs of a file this module wrote; a file it cannot read as such
// is replaced.
#include "platform/glyphstore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kCellWidth = 16;
constexpr int kAscent = 14;  // of 16 rows
constexpr int kDescent = 2;

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

std::string gPath;                                  // the open font's file; empty: no store
std::map<char32_t, std::vector<uint16_t>> gGlyphs;  // the font's glyphs by code point

// $XDG_DATA_HOME/qz, else ~/.local/share/qz; empty when neither can be named.
std::string StoreDirectory() {
    if (const char* data = getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
        return std::string(data) + "/qz";
    }
    if (const char* home = getenv("HOME"); home != nullptr && *home != '\0') {
        return std::string(home) + "/.local/share/qz";
    }
    return "";
}

// Makes `path` and the directories above it.
bool MakeDirectories(const std::string& path) {
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
        if (at == std::string::npos) {
            return true;
        }
    }
}

bool StartsWith(const char* line, const char* word) { return strncmp(line, word, strlen(word)) == 0; }

// The glyphs of a font this module wrote. (Read with the C library, which does not take a failed
// allocation for the end of the file and so never makes a store lose its glyphs.)
void ReadGlyphs(FILE* file) {
    char line[256];
    long encoding = -1;
    bool inBitmap = false;
    std::vector<uint16_t> rows;
    while (fgets(line, sizeof line, file) != nullptr) {
        if (StartsWith(line, "ENCODING ")) {
            encoding = strtol(line + 9, nullptr, 10);
        } else if (StartsWith(line, "BITMAP")) {
            inBitmap = true;
            rows.clear();
        } else if (StartsWith(line, "ENDCHAR")) {
            if (encoding >= 0 && !rows.empty() && rows.size() <= kMaxGlyphRows) {
                gGlyphs[static_cast<char32_t>(encoding)] = rows;
            }
            encoding = -1;
            inBitmap = false;
        } else if (inBitmap) {
            rows.push_back(static_cast<uint16_t>(strtoul(line, nullptr, 16)));
        }
    }
}

bool WriteFont(FILE* out) {
    fprintf(out,
            "STARTFONT 2.1\n"
            "FONT -qz-gaiji-medium-r-normal--16-160-75-75-c-160-iso10646-1\n"
            "SIZE 16 75 75\n"
            "FONTBOUNDINGBOX %d %d 0 %d\n"
            "STARTPROPERTIES 4\n"
            "FONT_ASCENT %d\n"
            "FONT_DESCENT %d\n"
            "CHARSET_REGISTRY \"ISO10646\"\n"
            "CHARSET_ENCODING \"1\"\n"
            "ENDPROPERTIES\n"
            "CHARS %zu\n",
            kCellWidth, kMaxGlyphRows, -kDescent, kAscent, kDescent, gGlyphs.size());
    for (const auto& [codePoint, rows] : gGlyphs) {
        auto code = static_cast<unsigned long>(codePoint);
        fprintf(out, "STARTCHAR uni%04lX\nENCODING %lu\nSWIDTH 1000 0\nDWIDTH %d 0\nBBX %d %zu 0 %d\nBITMAP\n", code,
                code, kCellWidth, kCellWidth, rows.size(), -kDescent);
        for (uint16_t row : rows) {
            fprintf(out, "%04X\n", row);
        }
        fprintf(out, "ENDCHAR\n");
    }
    fprintf(out, "ENDFONT\n");
    return fflush(out) == 0 && !ferror(out);
}

}  // namespace

bool GlyphStoreOpen(const std::string& fileName) {
    gPath.clear();
    gGlyphs.clear();
    std::string directory = StoreDirectory();
    if (directory.empty() || !MakeDirectories(directory) || access(directory.c_str(), W_OK) != 0) {
        return false;
    }
    gPath = directory + "/" + fileName;
    if (File in(fopen(gPath.c_str(), "r"), fclose); in != nullptr) {
        ReadGlyphs(in.get());
    }
    return true;
}

void GlyphStorePut(char32_t codePoint, const uint8_t* rows, int rowCount) {
    if (gPath.empty() || rowCount <= 0) {
        return;
    }
    std::vector<uint16_t> glyph;
    for (int row = 0; row < rowCount && row < kMaxGlyphRows; ++row) {
        glyph.push_back(static_cast<uint16_t>(rows[2 * row] << 8 | rows[2 * row + 1]));
    }
    gGlyphs[codePoint] = glyph;
}

void GlyphStoreClose() {
    if (gPath.empty()) {
        return;
    }
    std::string temporary = gPath + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        gPath.clear();
        gGlyphs.clear();
        return;
    }
    fchmod(fd, 0644);
    bool written = false;
    if (File out(fdopen(fd, "w"), fclose); out != nullptr) {
        written = WriteFont(out.get());
    } else {
        close(fd);
    }
    if (!written || rename(temporary.c_str(), gPath.c_str()) != 0) {
        unlink(temporary.c_str());
    }
    gPath.clear();
    gGlyphs.clear();
}
