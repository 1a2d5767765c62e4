// display: what the DOS/V and the PC-9801 builds of the viewer do differently. Each build links
// one of display_dosv.cpp and display_pc98.cpp; nothing else in the viewer differs.
#pragma once

#include <cstdint>

// The build's name in the banner of the usage text.
extern const char kBuildName[];

// The character a UTF-8 console shows for a Shift-JIS code that is one of this build's display
// codes and that code page 932 does not map; 0 for any other code.
char32_t DisplayCodeToUnicode(uint16_t sjisCode);
