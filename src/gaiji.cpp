// gaiji: the book's gaiji fonts and what is written for a gaiji.
//
// A font block (layout in bookformat.h) begins with a header giving the glyph width and height,
// the book code of the first gaiji and their number; the bitmaps follow from the next block on,
// one after the other, height rows of width / 8 bytes each. Book codes run in rows of 94, as JIS
// codes do. Each gaiji gets the next display code of the build (in JIS form, also in rows of 94)
// until the build's range ends; the map keeps which display code each book code has in which
// width. Bitmaps are read only for -lg (register them) and -mg (draw them); bytes that the file
// does not hold read as blank dots. A glyph registers its first 31 rows and the first two bytes
// of each row.
//
// A gaiji is written as the first of: with -tg, its table text (exactly as stored) or the Unicode
// characters of a map line, else that line's text (both UTF-8, written in Shift-JIS on a
// Shift-JIS console when every character has a code); without -ug, its display code in
// Shift-JIS; else its bracket form, "[", "z" in full-width context or "h" in half-width
// context, the two bytes in hexadecimal, "]". A code whose first byte is below 0x10 is no
// character of the book: its bracket form goes to the trace only.
#include "gaiji.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "bookformat.h"
#include "catalog.h"
#include "extern.h"
#include "gaijitable.h"
#include "pageent.h"
#include "platform/console.h"
#include "platform/display.h"
#include "print.h"
#include "xlatstr.h"

namespace {

constexpr uint8_t kFirstWrittenByte = 0x10;
constexpr int kGaijiPerTraceLine = 7;
constexpr int kRegisteredRowBytes = 2;

uint16_t gNextDisplayCode = kFirstDisplayCode;         // the display code handed out next
std::unordered_map<uint32_t, uint16_t> gDisplayCodes;  // of the book run, by book code and width

uint32_t Key(uint16_t code, bool fullWidth) { return static_cast<uint32_t>(code) << 1 | (fullWidth ? 1 : 0); }

// The gaiji font's header.
struct FontHeader {
    uint8_t width;
    uint8_t height;
    uint16_t firstCode;
    uint16_t count;
};

FontHeader ReadHeader(DiscFile& file, uint32_t block) {
    unsigned char bytes[kFontHeaderSize] = {};
    file.ReadAt(BlockOffset(block), bytes, sizeof bytes);
    return {bytes[kFontWidthOffset], bytes[kFontHeightOffset], BigEndianWord(bytes + kFontFirstCodeOffset),
            BigEndianWord(bytes + kFontCountOffset)};
}

// Glyph `index` of the font, height rows of width / 8 bytes; bytes past the end of the file read
// as blank dots. Empty when the file holds no byte of it, or when its size is 0.
std::vector<uint8_t> ReadGlyph(DiscFile& file, uint32_t block, const FontHeader& font, uint32_t index) {
    size_t size = GlyphSize(font.width, font.height);
    std::vector<uint8_t> glyph(size, 0);
    if (size == 0 ||
        file.ReadAt(BlockOffset(block) + kBlockSize + static_cast<uint64_t>(index) * size, glyph.data(), size) == 0) {
        return {};
    }
    return glyph;
}

// The glyph drawn as a line of the template per row, then the line its table entry begins. A
// glyph the font does not hold is not drawn: a header's count or size past the file would
// otherwise fill the template with blank drawings.
void DrawGlyph(const std::vector<uint8_t>& glyph, const FontHeader& font, uint16_t code) {
    size_t rowBytes = font.width / 8;
    for (size_t row = 0; !glyph.empty() && row < font.height; ++row) {
        std::string line = "#\t";
        line.reserve(line.size() + rowBytes * 8 * 2 + 1);
        for (size_t i = 0; i < rowBytes; ++i) {
            for (int bit = 7; bit >= 0; --bit) {
                line += (glyph[row * rowBytes + i] >> bit) & 1 ? "●" : "  ";
            }
        }
        ConsoleWrite(kStdout, line + "\n");
    }
    ConsolePrintf(kStdout, "%04X=\n\n", code);
}

void RegisterGlyph(const std::vector<uint8_t>& glyph, const FontHeader& font, uint16_t displayCode) {
    uint8_t rows[kRegisteredRows * kRegisteredRowBytes] = {};
    size_t rowBytes = font.width / 8;
    int rowCount = std::min<int>(font.height, kRegisteredRows);
    // a glyph the font does not hold is registered blank
    for (int row = 0; !glyph.empty() && row < rowCount; ++row) {
        for (size_t i = 0; i < std::min<size_t>(rowBytes, kRegisteredRowBytes); ++i) {
            rows[row * kRegisteredRowBytes + i] = glyph[row * rowBytes + i];
        }
    }
    uint8_t high = displayCode >> 8;
    uint8_t low = displayCode & 0xFF;
    JisToSjisChar(high, low, gSettings.qzgMode);
    DisplayRegister(displayCode, static_cast<uint16_t>(high << 8 | low), rows, rowCount);
}

// Writes the display code that the map gives the gaiji; false when it gives none.
bool WriteDisplayCode(uint16_t code, bool fullWidth) {
    auto found = gDisplayCodes.find(Key(code, fullWidth));
    if (found == gDisplayCodes.end() || found->second == 0) {
        return false;
    }
    uint8_t high = found->second >> 8;
    uint8_t low = found->second & 0xFF;
    JisToSjisChar(high, low, gSettings.qzgMode);
    ConsolePutc(kStdout, static_cast<char>(high));
    ConsolePutc(kStdout, static_cast<char>(low));
    return true;
}

// Writes a map line's UTF-8 text: as it is on a UTF-8 console, else in Shift-JIS; false when a
// character has no Shift-JIS code. A text that is not UTF-8 is taken to be the console's own.
bool WriteMapText(const std::string& utf8) {
    if (ConsoleIsUtf8()) {
        ConsoleWriteAsStored(kStdout, utf8);
        return true;
    }
    std::string sjis = utf8;
    char32_t unmappable;
    if (!ConsoleUtf8ToSjis(sjis, unmappable)) {
        return false;
    }
    ConsoleWrite(kStdout, sjis);
    return true;
}

// Writes what a line of the table gives; false when it gives nothing this console can show.
bool WriteSubstitute(const GaijiSubstitute& substitute) {
    if (!substitute.fromMap) {
        ConsoleWriteAsStored(kStdout, substitute.text);
        return true;
    }
    return (!substitute.characters.empty() && WriteMapText(substitute.characters)) ||
           (!substitute.text.empty() && WriteMapText(substitute.text));
}

void LoadGaijiFile(const char* name) {
    if (std::unique_ptr<DiscFile> file = OpenOnDisc(gSettings.drivePath, gBook.directory + "\\" + name)) {
        GaijiFontLoad(*file, 1);
    }
}

void LoadFontBlock(uint8_t typeCode) {
    if (const BlockEntry* entry = FindEntry(gBlockTable.entries, typeCode, 0)) {
        GaijiFontLoad(*gBook.file, entry->startBlock);
    }
}

}  // namespace

int GaijiOut(uint8_t first, uint8_t second, int fullWidth) {
    auto code = static_cast<uint16_t>(first << 8 | second);
    if (gSettings.tableSwitch) {
        if (const GaijiSubstitute* substitute = GaijiTableFind(code, fullWidth != 0)) {
            if (WriteSubstitute(*substitute)) {
                return 1;
            }
        }
    } else if (gSettings.useMapSwitch && WriteDisplayCode(code, fullWidth != 0)) {
        return 1;
    }
    char letter = fullWidth ? 'z' : 'h';
    if (first >= kFirstWrittenByte) {
        ConsolePrintf(kStdout, "[%c%02X%02X]", letter, first, second);
    } else {
        TracePrintf("[%c%02X%02X]", letter, first, second);
    }
    return 0;
}

void GaijiRestart() {
    gDisplayCodes.clear();
    gNextDisplayCode = kFirstDisplayCode;
}

void GaijiSetup() {
    gDisplayCodes.clear();
    GaijiTableClear();
    if (gSettings.templateSwitch) {
        ConsolePrintf(kStdout, "# 「%s」用外字テーブル for QZ.EXE\n\n", gBook.title.c_str());
    }
    if (gSettings.tableSwitch) {
        GaijiTableLoad();
    }
    if (gBook.layout == 2) {
        LoadGaijiFile(kHalfWidthGaijiName);
        LoadGaijiFile(kFullWidthGaijiName);
    } else {
        LoadFontBlock(kHalfWidthFontType);
        LoadFontBlock(kFullWidthFontType);
    }
}

void GaijiFontLoad(DiscFile& file, uint32_t block) {
    if (!gSettings.useMapSwitch && !gSettings.templateSwitch) {
        return;
    }
    FontHeader font = ReadHeader(file, block);
    TracePrintf("\n■外字のロード\n");
    TracePrintf("外字種類:%d(W)x%d(H)  先頭コード:%04X  外字数:%d", font.width, font.height, font.firstCode, font.count);
    bool registering = gSettings.registerSwitch && DisplayBeginRegistration();
    bool readBitmaps = gSettings.registerSwitch || gSettings.templateSwitch;
    bool fullWidth = font.width > 8;
    uint16_t code = font.firstCode;
    uint32_t done = 0;
    for (; done < font.count && gNextDisplayCode <= kLastDisplayCode; ++done) {
        TracePrintf("%c%04X->%04X", done % kGaijiPerTraceLine == 0 ? '\n' : ' ', code, gNextDisplayCode);
        if (readBitmaps) {
            std::vector<uint8_t> glyph = ReadGlyph(file, block, font, done);
            if (gSettings.templateSwitch) {
                DrawGlyph(glyph, font, code);
            }
            if (registering) {
                RegisterGlyph(glyph, font, gNextDisplayCode);
            }
        }
        gDisplayCodes.emplace(Key(code, fullWidth), gNextDisplayCode);
        code = NextJisCode(code);
        gNextDisplayCode = NextJisCode(gNextDisplayCode);
    }
    TracePrintf("\n");
    if (registering) {
        DisplayEndRegistration();
    }
    if (gSettings.registerSwitch) {
        if (done < font.count) {
            ErrPrintf("%04Xから%d個の外字がロードできませんでした．\n", code, static_cast<int>(font.count - done));
        } else {
            TracePrintf("すべての外字をロードできました．\n");
        }
    }
}
