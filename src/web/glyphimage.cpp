// glyphimage: a gaiji's glyph as SVG. The ink is one path, each run of inked dots of a row a
// rectangle one dot high in it, so that a glyph of 16 x 16 dots takes a few hundred bytes.
#include "web/glyphimage.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

struct Bitmap {
    const GaijiGlyph& glyph;
    size_t rowBytes;

    bool Inked(size_t row, size_t dot) const {
        size_t at = row * rowBytes + dot / 8;
        return at < glyph.rows.size() && (glyph.rows[at] >> (7 - dot % 8) & 1) != 0;
    }
};

// The rectangles of the runs of inked dots of `row`, as path data.
std::string RowInk(const Bitmap& bitmap, size_t row, size_t width) {
    std::string ink;
    for (size_t dot = 0; dot < width;) {
        if (!bitmap.Inked(row, dot)) {
            ++dot;
            continue;
        }
        size_t run = dot;
        while (run < width && bitmap.Inked(row, run)) {
            ++run;
        }
        std::string length = std::to_string(run - dot);
        ink += "M" + std::to_string(dot) + " " + std::to_string(row) + "h" + length + "v1h-" + length + "z";
        dot = run;
    }
    return ink;
}

}  // namespace

std::string GlyphSvg(const GaijiGlyph& glyph) {
    auto width = static_cast<size_t>(std::max(glyph.width, 0));
    auto height = static_cast<size_t>(std::max(glyph.height, 0));
    Bitmap bitmap{glyph, (width + 7) / 8};
    std::string ink;
    for (size_t row = 0; row < height; ++row) {
        ink += RowInk(bitmap, row, width);
    }
    std::string w = std::to_string(width);
    std::string h = std::to_string(height);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
                      "\" viewBox=\"0 0 " + w + " " + h + "\" shape-rendering=\"crispEdges\">";
    if (!ink.empty()) {
        svg += "<path fill=\"#000\" d=\"" + ink + "\"/>";
    }
    return svg + "</svg>\n";
}
