// display_pc98: the PC-9801 build.
//
// Its display codes are the JIS codes 7621-777E (rows 0x76 and 0x77 of the PC-9801's
// user-defined characters), printed in their Shift-JIS forms EB9F-EBFC and EC40-EC9E. Code page
// 932 leaves those unassigned, so a UTF-8 console shows them as the Private Use Area range
// U+E800-U+E8BB, in JIS order: U+E800 + (row - 0x76) * 94 + (cell - 0x21).
#include "platform/display.h"

namespace {

constexpr char32_t kFirstCodePoint = 0xE800;
constexpr int kFirstRow = 0x76;
constexpr int kLastRow = 0x77;

}  // namespace

const char kBuildName[] = "PC-9801";

char32_t DisplayCodeToUnicode(uint16_t sjisCode) {
    int lead = sjisCode >> 8;
    int trail = sjisCode & 0xFF;
    if (lead < 0xE0 || lead > 0xEF || trail < 0x40 || trail > 0xFC || trail == 0x7F) {
        return 0;
    }
    // Shift-JIS to JIS: each lead byte holds an odd row (trail 40-9E) and the even row after it.
    int row = (lead - 0xC1) * 2 + 0x21;
    int cell;
    if (trail >= 0x9F) {
        ++row;
        cell = trail - 0x7E;
    } else {
        cell = trail - (trail > 0x7F ? 0x20 : 0x1F);
    }
    if (row < kFirstRow || row > kLastRow) {
        return 0;
    }
    return kFirstCodePoint + (row - kFirstRow) * 94 + (cell - 0x21);
}
