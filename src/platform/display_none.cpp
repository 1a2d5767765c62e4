// display_none: the display of pglook and trayout, which hand out no display codes: every
// Shift-JIS code they write is converted as code page 932 maps it.
#include "platform/display.h"

char32_t DisplayCodeToUnicode(uint16_t) { return 0; }
