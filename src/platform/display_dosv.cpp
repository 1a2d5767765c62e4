// display_dosv: the DOS/V build.
//
// Its display codes (Shift-JIS F040-F47E) lie in the user-defined area that code page 932 maps to
// the Private Use Area from U+E000, so the console needs no mapping of its own for them.
#include "platform/display.h"

const char kBuildName[] = "DOS/V";

char32_t DisplayCodeToUnicode(uint16_t) { return 0; }
