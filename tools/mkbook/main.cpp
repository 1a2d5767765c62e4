// mkbook: compiles a book source file (UTF-8) into a disc directory: the catalog at its root and
// one directory per book with its book file ("start", or "data/honmon" and the gaiji files
// "gaiji/ga16half" and "gaiji/ga16full" in the catalogs layout).
//
//   mkbook [-v] SOURCE DISC-DIRECTORY
//
// The options may stand anywhere among the names; after "--" every word is a name.
//
// Exit status 0 when the disc was written, 1 on a fault of the source (the message names its line)
// or of a file, 2 when memory or standard output fails, as for the viewer. A run that fails
// leaves the disc directory as it was.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/programinfo.h"
#include "source.h"

namespace {

const char* gProgram = "mkbook";  // name in messages

// The exit statuses of a run that fails: a fault of the source or of a file; and, as the viewer
// has it, memory that could not be had or standard output that could not be written.
constexpr int kStatusFault = 1;
constexpr int kStatusSystem = 2;

void Usage(FILE* stream) {
    std::fprintf(stream, "usage: %s [-v] SOURCE DISC-DIRECTORY\n", gProgram);
    std::fprintf(stream, "  -v  list the books, their areas and gaiji fonts, the levels of each index and the\n"
                         "      compound searches\n"
                         "  --help     this text\n"
                         "  --version  the version\n");
}

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", gProgram, message.c_str());
    std::exit(kStatusFault);
}

// The source's bytes, read in pieces so that memory running out on the way reaches the caller
// rather than cutting the text short.
std::string ReadSource(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail(std::string("cannot read ") + path + ": " + std::strerror(errno));
    }
    std::string text;
    char piece[65536];
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        text.append(piece, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        Fail(std::string("cannot read ") + path + ": " + std::strerror(errno));
    }
    return text;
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

// What the command line asks for.
struct CommandLine {
    bool verbose = false;
    std::vector<const char*> names;  // the source and the disc directory
};

// Reads the options, wherever they stand among the names, as most commands take them; "--" ends
// them, for names that begin with "-". Returns the exit status when the command line ends the run.
std::optional<int> ReadCommandLine(int argc, char** argv, CommandLine& line) {
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (!options || word[0] != '-') {
            line.names.push_back(word);
        } else if (std::strcmp(word, "--") == 0) {
            options = false;
        } else if (std::strcmp(word, "-v") == 0) {
            line.verbose = true;
        } else if (std::strcmp(word, "-h") == 0 || std::strcmp(word, "--help") == 0) {
            Usage(stdout);
            return 0;
        } else if (std::strcmp(word, "--version") == 0) {
            std::fputs(VersionLine(gProgram, "1.0").c_str(), stdout);
            return 0;
        } else {
            std::fprintf(stderr, "%s: unknown option %s\n", gProgram, word);
            Usage(stderr);
            return kStatusFault;
        }
    }
    if (line.names.size() != 2) {
        Usage(stderr);
        return kStatusFault;
    }
    return std::nullopt;
}

// "SOURCE:LINE: what is wrong", or "SOURCE: what is wrong" for the source as a whole.
std::string SourceMessage(const char* sourcePath, const mkbook::SourceError& error) {
    std::string where = sourcePath;
    if (error.line != mkbook::SourceError::kWholeSource) {
        where += ":" + std::to_string(error.line);
    }
    return where + ": " + error.what();
}

// The command line's run, to its exit status.
int Run(int argc, char** argv) {
    CommandLine line;
    if (std::optional<int> status = ReadCommandLine(argc, argv, line)) {
        return *status;
    }
    const char* sourcePath = line.names[0];
    std::string text = ReadSource(sourcePath);
    mkbook::CompiledSource compiled;
    try {
        compiled = mkbook::CompileSource(text);
    } catch (const mkbook::SourceError& error) {
        Fail(SourceMessage(sourcePath, error));
    }
    try {
        mkbook::WriteDisc(compiled.disc, line.names[1]);
    } catch (const std::bad_alloc&) {
        throw;  // said as memory, not as a file
    } catch (const std::exception& error) {
        Fail(error.what());
    }
    if (line.verbose) {
        for (size_t i = 0; i < compiled.books.size(); ++i) {
            ListBook(compiled.disc.books[i], compiled.books[i]);
        }
    }
    return 0;
}

// Standard output that could not be written out ends the run with status 2, as the viewer's does.
int FinishOutput(int status) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) {
        return status;
    }
    int error = errno;
    std::fprintf(stderr, "%s: cannot write the standard output%s%s\n", gProgram, error != 0 ? ": " : "",
                 error != 0 ? std::strerror(error) : "");
    return kStatusSystem;
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit (ulimit -f) fails a write instead of ending the program, so that the run
    // says which file it could not write and removes what it wrote.
    std::signal(SIGXFSZ, SIG_IGN);
    int status = kStatusSystem;
    try {
        status = Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: not enough memory\n", gProgram);
    }
    return FinishOutput(status);
}
