// The gaiji harness: the input's first byte chooses where the fonts lie. Odd: the rest is the
// font file of a book on a disc of the second catalog layout, standing as both its half-width
// and its full-width gaiji file. Even: the rest is the font blocks of a book file of the first
// layout, whose block entry table names them for both fonts. They are read for the display
// codes, registration (-lg) or the table template (-mg).
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    std::string_view rest = fuzz::Bytes(data + 1, size - 1);
    std::string disc;
    if (data[0] & 1) {
        disc = fuzz::PutDisc(2, fuzz::DataFile("HONMON"));
        fuzz::PutFile("disc2/BOOK/GAIJI/GA16HALF", rest);
        fuzz::PutFile("disc2/BOOK/GAIJI/GA16FULL", rest);
    } else {
        disc = fuzz::PutDisc(1, fuzz::DataFile("FONTBOOK") + std::string(rest));
    }
    static const std::vector<std::vector<std::string>> runs = {
        {"-mg"},
        {"-v", "-lg"},
        {"-v", "はし"},
        {"-ug", "はじ"},
    };
    // A template writes each dot as two bytes, so 16 bytes for a byte of a glyph the file holds;
    // the glyph that the file's end cuts is drawn whole, blank past the end, once per font file.
    constexpr size_t kLargestDrawing = 255 * (2 + 31 * 8 * 2 + 1);
    fuzz::RunOne(disc, runs, size, 40, 2 * kLargestDrawing);
    return 0;
}
