// gaiji: the book's gaiji fonts and what is written for a gaiji.
//
// A font block (layout in bookformat.h) begins with a header giving the glyph width and height,
// the book code of the first gaiji and their number; the bitmaps follow from the next block on,
// one after the other, height rows of width / 8 bytes each. Book codes run in rows of 94, as JIS
// codes do. Each gaiji gets the next display code of the build (in JIS form, also in rows of 94)
// until the build's range ends; the map keeps which display code each book code has in which
// width. Bitmaps are read only for -lg (register them), -mg (draw them) and the image of one
// gaiji (ReadGaijiGlyph); bytes that the file does not hold read as blank dots. A glyph registers
// its first 31 rows and the first two bytes of each row, as a half-width glyph (8 dots) from a
// font 8 dots wide or less, else as a full-width one (16 dots).
//
// The template (-mg) draws each glyph and writes the line of its table entry, "A121=". Where
// fonts of both widths have a code (by their headers), the line carries the width's letter,
// "hA121=" or "zA121=", as a line without it gives its text to the gaiji of both widths.
//
// A gaiji is written as the first of: with -tg, its table text (exactly as stored) or the Unicode
// characters of a map line, else that line's text (both UTF-8, written in Shift-JIS on a
// Shift-JIS console when every character has a code); without -ug, its display code in
// Shift-JIS; else its bracket form, "[", "z" in full-width context or "h" in half-width
// context, the two bytes in hexadecimal, "]". A code whose first byte is below 0x10 is no
// character of the book: its bracket form goes to the trace only.
#include "gaiji/gaiji.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/print.h"
#include "format/bookformat.h"
#include "format/xlatstr.h"
#include "gaiji/gaijitable.h"
#include "platform/console.h"
#include "platform/display.h"
#include "text/textsink.h"

namespace {

constexpr uint8_t kFirstWrittenByte = 0x10;
constexpr int kGaijiPerTraceLine = 7;
constexpr int kRegisteredRowBytes = 2;
constexpr size_t kTableNameLimit = 50;  // the book's directory name as the default table name
constexpr size_t kBookCodes = 0x10000;  // every 16-bit book code

uint32_t Key(uint16_t code, bool fullWidth) { return static_cast<uint32_t>(code) << 1 | (fullWidth ? 1 : 0); }

// The gaiji font's header.
struct FontHeader {
    uint8_t width;
    uint8_t height;
    uint16_t firstCode;
    uint16_t count;
};

bool IsFullWidth(const FontHeader& font) { return font.width > 8; }

// The widths of the fonts that have a book code, as bits.
constexpr uint8_t kInHalfWidthFont = 1;
constexpr uint8_t kInFullWidthFont = 2;
constexpr uint8_t kInBothWidths = kInHalfWidthFont | kInFullWidthFont;

// For every book code, the widths of the fonts among `fonts` that have it: `count` codes from
// the first one on.
std::vector<uint8_t> FontWidthsByCode(const std::vector<FontHeader>& fonts) {
    std::vector<uint8_t> widths(kBookCodes, 0);
    for (const FontHeader& font : fonts) {
        uint8_t width = IsFullWidth(font) ? kInFullWidthFont : kInHalfWidthFont;
        uint16_t code = font.firstCode;
        for (uint32_t n = 0; n < font.count; ++n, code = NextJisCode(code)) {
            widths[code] |= width;
        }
    }
    return widths;
}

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

// The place of `code` among the glyphs of `font`: as many codes come before it from the first one
// on, counted as display codes are given to them; none when the font does not hold it.
std::optional<uint32_t> GlyphIndex(const FontHeader& font, uint16_t code) {
    uint16_t held = font.firstCode;
    for (uint32_t index = 0; index < font.count; ++index, held = NextJisCode(held)) {
        if (held == code) {
            return index;
        }
    }
    return std::nullopt;
}

// How a drawing shows its dots on this console, an inked one as wide as a blank one: a
// Shift-JIS console, as the DOS display, shows "●" in two columns; a UTF-8 terminal shows that
// character of ambiguous width in one, so there an inked dot is two full blocks of one column
// each, written as UTF-8 as they stand (Shift-JIS has no full block).
struct DotForms {
    std::string_view inked;
    std::string_view blank;
    bool utf8;
};

DotForms ConsoleDotForms() {
    if (ConsoleIsUtf8()) {
        return {"\xE2\x96\x88\xE2\x96\x88", "  ", true};  // U+2588 twice
    }
    return {"●", "  ", false};
}

// The glyph drawn as a line of the template per row, then the line its table entry begins,
// marked with the width's letter when `marked`. A glyph the font does not hold is not drawn: a
// header's count or size past the file would otherwise fill the template with blank drawings.
void DrawGlyph(const std::vector<uint8_t>& glyph, const FontHeader& font, uint16_t code, bool marked) {
    DotForms dots = ConsoleDotForms();
    size_t rowBytes = font.width / 8;
    std::string drawing;
    for (size_t row = 0; !glyph.empty() && row < font.height; ++row) {
        drawing += "#\t";
        for (size_t i = 0; i < rowBytes; ++i) {
            for (int bit = 7; bit >= 0; --bit) {
                drawing += (glyph[row * rowBytes + i] >> bit) & 1 ? dots.inked : dots.blank;
            }
        }
        drawing += "\n";
    }
    if (dots.utf8) {
        ConsoleWriteAsStored(kStdout, drawing);
    } else {
        ConsoleWrite(kStdout, drawing);
    }
    ConsolePrintf(kStdout, "%.*s%04X=\n\n", marked ? 1 : 0, IsFullWidth(font) ? "z" : "h", code);
}

void RegisterGlyph(GlyphStore& store, const std::vector<uint8_t>& glyph, const FontHeader& font, uint16_t displayCode,
                   bool qzgMode) {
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
    JisToSjisChar(high, low, qzgMode);
    DisplayRegister(store, displayCode, static_cast<uint16_t>(high << 8 | low),
                    IsFullWidth(font) ? kFullGlyphWidth : kHalfGlyphWidth, rows, rowCount);
}

// A map line's UTF-8 text as this console shows it: as it is on a UTF-8 console, else in
// Shift-JIS; false when a character has no Shift-JIS code. A text that is not UTF-8 is taken to
// be the console's own.
bool MapText(const std::string& utf8, GaijiText& text) {
    if (ConsoleIsUtf8()) {
        text = {utf8, true};
        return true;
    }
    std::string sjis = utf8;
    char32_t unmappable;
    if (!ConsoleUtf8ToSjis(sjis, unmappable)) {
        return false;
    }
    text = {sjis, false};
    return true;
}

// What loading the fonts of a book run works with.
struct FontLoading {
    const Settings& settings;
    const std::string& title;
    GaijiOutput& output;
    uint16_t& nextDisplayCode;
    Reporter& reporter;
    std::vector<uint8_t> fontWidthsByCode;  // for -mg: the widths of the fonts that have a code
};

// Loads the font at `place`, whose header is `font`: gives each gaiji the next display code,
// reading and registering (-lg) or drawing (-mg) its glyph.
void GaijiFontLoad(FontLoading& loading, const FontPlace& place, const FontHeader& font) {
    const Settings& s = loading.settings;
    Trace trace{s.verboseSwitch};
    TracePrintf(trace, "\n■外字のロード\n");
    TracePrintf(trace, "外字種類:%d(W)x%d(H)  先頭コード:%04X  外字数:%d", font.width, font.height, font.firstCode,
                font.count);
    GlyphStore store;
    bool registering = s.registerSwitch && store.Open(kDisplayGlyphFont);
    bool readBitmaps = s.registerSwitch || s.templateSwitch;
    bool fullWidth = IsFullWidth(font);
    uint16_t code = font.firstCode;
    uint16_t& next = loading.nextDisplayCode;
    uint32_t done = 0;
    for (; done < font.count && next <= kLastDisplayCode; ++done) {
        TracePrintf(trace, "%c%04X->%04X", done % kGaijiPerTraceLine == 0 ? '\n' : ' ', code, next);
        if (readBitmaps) {
            std::vector<uint8_t> glyph = ReadGlyph(*place.file, place.block, font, done);
            if (s.templateSwitch) {
                DrawGlyph(glyph, font, code, loading.fontWidthsByCode[code] == kInBothWidths);
            }
            if (registering) {
                RegisterGlyph(store, glyph, font, next, s.qzgMode);
            }
        }
        loading.output.GiveDisplayCode(code, fullWidth, next);
        code = NextJisCode(code);
        next = NextJisCode(next);
    }
    TracePrintf(trace, "\n");
    if (registering) {
        store.Close();
    }
    if (s.registerSwitch) {
        if (done < font.count) {
            loading.reporter.Warn(loading.title, Formatted(Tr("%04Xから%d個の外字がロードできませんでした．\n"), code,
                                                           static_cast<int>(font.count - done)));
        } else {
            TracePrintf(trace, "すべての外字をロードできました．\n");
        }
    }
}

}  // namespace

// The first font of the width that holds the code is the one whose glyph gets its display code.
std::optional<GaijiGlyph> ReadGaijiGlyph(const std::vector<FontPlace>& fonts, uint16_t code, bool fullWidth) {
    for (const FontPlace& place : fonts) {
        FontHeader font = ReadHeader(*place.file, place.block);
        std::optional<uint32_t> index = IsFullWidth(font) == fullWidth ? GlyphIndex(font, code) : std::nullopt;
        if (!index) {
            continue;
        }
        std::vector<uint8_t> rows = ReadGlyph(*place.file, place.block, font, *index);
        if (rows.empty()) {
            return std::nullopt;
        }
        return GaijiGlyph{font.width / 8 * 8, font.height, std::move(rows)};
    }
    return std::nullopt;
}

GaijiOutput::GaijiOutput(const Settings& settings)
    : qzgMode_(settings.qzgMode),
      tableSwitch_(settings.tableSwitch),
      useMapSwitch_(settings.useMapSwitch),
      trace_{settings.verboseSwitch} {}

void GaijiOutput::GiveDisplayCode(uint16_t code, bool fullWidth, uint16_t displayCode) {
    displayCodes_.emplace(Key(code, fullWidth), displayCode);
}

// What a line of the table gives; false when it gives nothing this console can show.
bool GaijiOutput::Substitute(uint16_t code, bool fullWidth, GaijiText& text) const {
    const GaijiSubstitute* substitute = table_ ? table_->Find(code, fullWidth) : nullptr;
    if (substitute == nullptr) {
        return false;
    }
    if (!substitute->fromMap) {
        text = {substitute->text, true};
        return true;
    }
    return (!substitute->characters.empty() && MapText(substitute->characters, text)) ||
           (!substitute->text.empty() && MapText(substitute->text, text));
}

// The display code that the map gives the gaiji, in Shift-JIS; false when it gives none.
bool GaijiOutput::DisplayCode(uint16_t code, bool fullWidth, GaijiText& text) const {
    auto found = displayCodes_.find(Key(code, fullWidth));
    if (found == displayCodes_.end() || found->second == 0) {
        return false;
    }
    uint8_t high = found->second >> 8;
    uint8_t low = found->second & 0xFF;
    JisToSjisChar(high, low, qzgMode_);
    text = {std::string{static_cast<char>(high), static_cast<char>(low)}, false};
    return true;
}

void GaijiOutput::Write(uint8_t first, uint8_t second, bool fullWidth, TextSink& sink) const {
    auto code = static_cast<uint16_t>(first << 8 | second);
    GaijiText text;
    // A map the book found by itself gives what it gives; the display codes stand for the rest.
    if (tableSwitch_ ? Substitute(code, fullWidth, text)
                     : useMapSwitch_ && (Substitute(code, fullWidth, text) || DisplayCode(code, fullWidth, text))) {
        sink.Gaiji(code, fullWidth, text);
        return;
    }
    char letter = fullWidth ? 'z' : 'h';
    if (first >= kFirstWrittenByte) {
        sink.Gaiji(code, fullWidth, {Formatted("[%c%02X%02X]", letter, first, second), false});
    } else {
        TracePrintf(trace_, "[%c%02X%02X]", letter, first, second);
    }
}

GaijiOutput GaijiSetup(const Settings& settings, const BookPlace& place, const std::vector<FontPlace>& fonts,
                       uint16_t& nextDisplayCode, Reporter& reporter) {
    const std::string& title = place.title;
    const std::string& directory = place.directory;
    GaijiOutput output(settings);
    if (settings.templateSwitch) {
        ConsolePrintf(kStdout, "# 「%s」用外字テーブル for QZ.EXE\n\n", title.c_str());
    }
    if (settings.tableSwitch) {
        std::string tableName = settings.tableName.empty() ? directory.substr(0, kTableNameLimit) : settings.tableName;
        output.UseTable(LoadGaijiTable(tableName, settings.latexSwitch, Trace{settings.verboseSwitch}));
    } else if (settings.useMapSwitch && ConsoleIsUtf8()) {
        // A Shift-JIS console writes the display codes, as the DOS programs did.
        if (const std::optional<std::string>& map = place.map()) {
            if (std::optional<GaijiTable> table = LoadGaijiMap(*map, Trace{settings.verboseSwitch})) {
                output.UseTable(std::move(*table));
            }
        }
    }
    if (!settings.useMapSwitch && !settings.templateSwitch) {
        return output;
    }
    std::vector<FontHeader> headers;
    for (const FontPlace& font : fonts) {
        headers.push_back(ReadHeader(*font.file, font.block));
    }
    FontLoading loading{settings, title, output, nextDisplayCode, reporter,
                        settings.templateSwitch ? FontWidthsByCode(headers) : std::vector<uint8_t>{}};
    for (size_t i = 0; i < fonts.size(); ++i) {
        GaijiFontLoad(loading, fonts[i], headers[i]);
    }
    return output;
}
