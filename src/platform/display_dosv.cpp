// display_dosv: the DOS/V build.
//
// Its display codes run from JIS 7F21 to 875F; it prints them in their Shift-JIS forms F040 on,
// in the user-defined area that code page 932 maps to the Private Use Area from U+E000, so the
// console needs no mapping of its own for them. A glyph is registered under the code it is
// printed as, at the Private Use Area code point of that code: U+E000-U+E32E.
#include "platform/display.h"

#include "format/sjis.h"
#include "platform/glyphstore.h"

namespace {

constexpr uint8_t kFirstUserLead = 0xF0;  // the user-defined area, F040-F9FC
constexpr uint8_t kLastUserLead = 0xF9;
constexpr char32_t kFirstUserCodePoint = 0xE000;
constexpr int kCodesPerLead = 188;  // trail bytes 40-7E and 80-FC

// The code point of a code of the user-defined area, or 0.
constexpr char32_t UserAreaCodePoint(uint16_t sjisCode) {
    uint8_t lead = sjisCode >> 8;
    uint8_t trail = sjisCode & 0xFF;
    if (lead < kFirstUserLead || lead > kLastUserLead || trail < 0x40 || trail > 0xFC || trail == 0x7F) {
        return 0;
    }
    int cell = trail - 0x40 - (trail > 0x7F ? 1 : 0);
    return kFirstUserCodePoint + (lead - kFirstUserLead) * kCodesPerLead + cell;
}

// The code point of a display code, which is printed in its Shift-JIS form.
constexpr char32_t DisplayCodePoint(uint16_t jisCode) {
    uint8_t high = jisCode >> 8;
    uint8_t low = jisCode & 0xFF;
    JisToSjisPair(high, low);
    return UserAreaCodePoint(static_cast<uint16_t>(high << 8 | low));
}

}  // namespace

const char kBuildName[] = "DOS/V";
const uint16_t kFirstDisplayCode = 0x7F21;
const uint16_t kLastDisplayCode = 0x875F;

char32_t DisplayCodeToUnicode(uint16_t) { return 0; }

const GlyphFont kDisplayGlyphFont{"gaiji-dosv.bdf", DisplayCodePoint(kFirstDisplayCode),
                                  DisplayCodePoint(kLastDisplayCode)};

void DisplayRegister(GlyphStore& store, uint16_t, uint16_t printedCode, int width, const uint8_t* rows,
                     int rowCount) {
    if (char32_t codePoint = UserAreaCodePoint(printedCode)) {
        store.Put(codePoint, width, rows, rowCount);
    }
}
