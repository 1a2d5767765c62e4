// mkbook: compiles a book source file (UTF-8) into a disc directory: the catalog at its root and
// one directory per book with its book file ("start", or "data/honmon" and the gaiji files
// "gaiji/ga16half" and "gaiji/ga16full" in the catalogs layout).
//
//   mkbook [-v] SOURCE DISC-DIRECTORY
//
// Exit status 0 when the disc was written, 1 on any error (the message names the source line).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "cli/programinfo.h"
#include "source.h"

namespace {

const char* gProgram = "mkbook";  // name in messages

void Usage(FILE* stream) {
    std::fprintf(stream, "usage: %s [-v] SOURCE DISC-DIRECTORY\n", gProgram);
    std::fprintf(stream, "  -v  list the books, their areas and gaiji fonts, the levels of each index and the\n"
                         "      compound searches\n"
                         "  --help     this text\n"
                         "  --version  the version\n");
}

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", gProgram, message.c_str());
    std::exit(1);
}

std::string ReadSource(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail(std::string("cannot read ") + path + ": " + std::strerror(errno));
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ListIndex(const char* indent, const mkbook::IndexLayout& index) {
    std::printf("%sindex %02X: block %u, %u blocks, %zu levels:", indent, index.type, index.startBlock,
                index.blockCount, index.levels.size());
    for (const mkbook::LevelLayout& level : index.levels) {
        std::printf(" %u", level.blockCount);
    }
    std::printf(" pages\n");
}

// A font's codes, and its area in the book file or else its gaiji file.
void ListFont(const char* width, const std::optional<mkbook::GaijiFont>& font,
              const std::optional<mkbook::AreaLayout>& area) {
    if (!font) {
        return;
    }
    std::printf("  %s gaiji %04X-%04X: ", width, font->firstCode,
                mkbook::NthGaijiCode(font->firstCode, font->glyphs.size() - 1));
    if (area) {
        std::printf("area %02X, block %u, %u blocks\n", area->type, area->startBlock, area->blockCount);
    } else {
        std::printf("gaiji file\n");
    }
}

void ListBook(const mkbook::DiscBook& disc, const mkbook::CompiledBook& book) {
    std::printf("book %d %s: %zu entries, %zu bytes\n", disc.number, disc.directory.c_str(), book.book.entries.size(),
                book.image.bytes.size());
    for (const mkbook::AreaLayout& area : book.image.areas) {
        if (area.listed) {
            std::printf("  area %02X: block %u, %u blocks\n", area.type, area.startBlock, area.blockCount);
        }
    }
    ListFont("full-width", book.fonts.fullWidth, book.image.fullWidthFont);
    ListFont("half-width", book.fonts.halfWidth, book.image.halfWidthFont);
    for (const mkbook::IndexLayout& index : book.image.indexes) {
        ListIndex("  ", index);
    }
    for (size_t s = 0; s < book.image.compounds.size(); ++s) {
        const mkbook::CompoundLayout& compound = book.image.compounds[s];
        std::printf("  compound search %zu: block %u, %u blocks, %zu items\n", s + 1, compound.startBlock,
                    compound.blockCount, compound.items.size());
        for (size_t i = 0; i < compound.items.size(); ++i) {
            std::printf("    item %zu %s\n", i + 1, book.book.compounds[s].items[i].name.c_str());
            for (const mkbook::IndexLayout& index : compound.items[i]) {
                ListIndex("      ", index);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool verbose = false;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "-v") == 0) {
            verbose = true;
        } else if (std::strcmp(argv[first], "-h") == 0 || std::strcmp(argv[first], "--help") == 0) {
            Usage(stdout);
            return 0;
        } else if (std::strcmp(argv[first], "--version") == 0) {
            std::fputs(VersionLine(gProgram, "1.0").c_str(), stdout);
            return 0;
        } else {
            std::fprintf(stderr, "%s: unknown option %s\n", gProgram, argv[first]);
            Usage(stderr);
            return 1;
        }
    }
    if (argc - first != 2) {
        Usage(stderr);
        return 1;
    }
    const char* sourcePath = argv[first];
    std::string text = ReadSource(sourcePath);
    mkbook::CompiledSource compiled;
    try {
        compiled = mkbook::CompileSource(text);
    } catch (const mkbook::SourceError& error) {
        Fail(std::string(sourcePath) + ":" + std::to_string(error.line) + ": " + error.what());
    }
    try {
        mkbook::WriteDisc(compiled.disc, argv[first + 1]);
    } catch (const std::exception& error) {
        Fail(error.what());
    }
    if (verbose) {
        for (size_t i = 0; i < compiled.books.size(); ++i) {
            ListBook(compiled.disc.books[i], compiled.books[i]);
        }
    }
    return 0;
}
