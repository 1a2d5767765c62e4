// webassets: the page's style and script (web/assets/page.css and page.js), built into the
// program so that the server reads no file for them.
#pragma once

extern const char kPageCss[];
extern const char kPageScript[];
