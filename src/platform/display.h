// display: what the DOS/V and the PC-9801 builds of the viewer do differently: their names,
// their range of display codes for gaiji, and how a glyph is registered under a display code.
// Each build links one of display_dosv.cpp and display_pc98.cpp; nothing else in the viewer
// differs.
#pragma once

#include <cstdint>

#include "platform/glyphstore.h"

// The build's name in the banner of the usage text.
extern const char kBuildName[];

// The display codes the build hands out to gaiji, in JIS form: the first one, and the highest
// one that may be given.
extern const uint16_t kFirstDisplayCode;
extern const uint16_t kLastDisplayCode;

// The character a UTF-8 console shows for a Shift-JIS code that is one of this build's display
// codes and that code page 932 does not map; 0 for any other code.
char32_t DisplayCodeToUnicode(uint16_t sjisCode);

// The rows of a glyph that the display takes, two bytes each.
inline constexpr int kRegisteredRows = kMaxGlyphRows;

// The build's font of the user-defined character store: its file, and the code points of the
// build's display codes, which are all it takes.
extern const GlyphFont kDisplayGlyphFont;

// Registers in `store`, opened on kDisplayGlyphFont, a glyph `width` dots wide (kHalfGlyphWidth
// or kFullGlyphWidth) of `rowCount` rows (two bytes a row, the left byte first) under the
// display code `jisCode`, which the viewer prints as the two bytes of `printedCode`.
void DisplayRegister(GlyphStore& store, uint16_t jisCode, uint16_t printedCode, int width, const uint8_t* rows,
                     int rowCount);
