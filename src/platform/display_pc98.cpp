// display_pc98: the PC-9801 build.
//
// Its display codes are the JIS codes 7621-777E (rows 0x76 and 0x77 of the PC-9801's
// user-defined characters), printed in their Shift-JIS forms EB9F-EBFC and EC40-EC9E. Code page
// 932 leaves those unassigned, so a UTF-8 console shows them as the Private Use Area range
// U+E800-U+E8BB, in JIS order: U+E800 + (row - 0x76) * 94 + (cell - 0x21). A glyph is
// registered under its JIS code, at that code point.
#include "platform/display.h"

#include "format/sjis.h"
#include "platform/glyphstore.h"

namespace {

constexpr char32_t kFirstCodePoint = 0xE800;
constexpr int kFirstRow = 0x76;
constexpr int kLastRow = 0x77;

constexpr char32_t JisCodePoint(uint8_t row, uint8_t cell) {
    if (row < kFirstRow || row > kLastRow || cell < 0x21 || cell > 0x7E) {
        return 0;
    }
    return kFirstCodePoint + (row - kFirstRow) * 94 + (cell - 0x21);
}

}  // namespace

const char kBuildName[] = "PC-9801";
const uint16_t kFirstDisplayCode = 0x7621;
const uint16_t kLastDisplayCode = 0x777F;

char32_t DisplayCodeToUnicode(uint16_t sjisCode) {
    uint8_t row = sjisCode >> 8;
    uint8_t cell = sjisCode & 0xFF;
    if (row < 0xE0 || row > 0xEF || !IsSjisTrailByte(cell)) {
        return 0;
    }
    SjisToJisPair(row, cell);
    return JisCodePoint(row, cell);
}

const GlyphFont kDisplayGlyphFont{"gaiji-pc98.bdf", JisCodePoint(kFirstRow, 0x21), JisCodePoint(kLastRow, 0x7E)};

void DisplayRegister(GlyphStore& store, uint16_t jisCode, uint16_t, int width, const uint8_t* rows, int rowCount) {
    if (char32_t codePoint = JisCodePoint(jisCode >> 8, jisCode & 0xFF)) {
        store.Put(codePoint, width, rows, rowCount);
    }
}
