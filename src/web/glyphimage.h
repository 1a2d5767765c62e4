// glyphimage: the glyph of a gaiji as an image for the local web page.
#pragma once

#include <string>

#include "gaiji/gaiji.h"

// `glyph` as a standalone SVG document of its size in dots: black ink on a transparent ground,
// drawn dot for dot (crisp edges), a rectangle for each run of inked dots in a row. Bytes that
// the glyph's rows lack are blank dots.
std::string GlyphSvg(const GaijiGlyph& glyph);
