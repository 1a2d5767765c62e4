// The viewer's modules depend on each other one way only, from the program entry down to the
// platform layer and the format definitions. Each module has a layer here; a module may include
// the headers of modules on lower layers only (and its own), so the include graph has no cycle.
// A new module needs its place in this table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

const std::filesystem::path kSourceDir = QZ_SOURCE_DIR;

const std::map<std::string, int> kLayers = {
    // definitions of the disc format, of Shift-JIS and of UTF-8, the data of code page 932; where
    // the programs' data lie
    {"format/bookformat", 0}, {"format/sjis", 0}, {"format/utf8", 0}, {"format/cp932table", 0},
    {"platform/datadirs", 0}, {"platform/largeblocks", 0},
    // code page 932, the folded texts of full-text search, and the platform layer
    {"format/cp932", 1}, {"format/textfold", 1}, {"platform/sqlite", 1},
    {"platform/glyphstore", 1}, {"platform/cdrom", 1}, {"platform/isoimage", 1}, {"platform/eject", 1},
    {"platform/filemapping", 1}, {"platform/interrupt", 1}, {"platform/lineeditor", 2},
    {"platform/discfile", 2}, {"platform/display", 2}, {"platform/console", 3}, {"platform/language", 4},
    // the page layout of the page dumps, which pglook shares; what the programs say about themselves
    {"text/pagedump", 4}, {"cli/programinfo", 5},
    // settings, stops and the trace, conversions, the sinks of the text decoders
    {"engine/extern", 5}, {"engine/print", 5}, {"cli/usage", 6}, {"format/readnum", 6}, {"format/chkkey", 6},
    {"format/xlatstr", 6}, {"text/textsink", 6}, {"text/terminalsink", 7}, {"search/hitlist", 6}, {"cli/stopreport", 7},
    // the full-text database, stored keys compared on their codes
    {"search/fulltextindex", 7}, {"format/bookkey", 7},
    // book access
    {"disc/catalog", 7}, {"disc/getdrv", 7}, {"disc/shelf", 8}, {"disc/pageent", 8}, {"search/indexio", 8}, {"gaiji/gaijitable", 8},
    {"disc/indexcpd", 9},
    // gaiji, searches and decoders
    {"gaiji/gaiji", 9}, {"search/indexpre", 9}, {"text/honmon", 10}, {"search/indexagr", 10},
    {"search/indexcon", 10}, {"disc/discbook", 10}, {"text/title", 11}, {"text/dump", 11}, {"cli/cmdline", 11},
    {"search/allentries", 11}, {"engine/fulltext", 12},
    {"search/indexsearch", 12}, {"search/neighbours", 12}, {"text/results", 12}, {"text/jsonout", 12},
    // the engine: a command line's run on a session's disc, and the query stream
    {"engine/lookup", 13}, {"cli/querystream", 14}, {"cli/prompt", 15}, {"cli/answer", 4},
    // the program entry
    {"cli/main", 16}, {"cli/servestart", 6},
    // The web page's server, above the engine: its pieces, the page and the API, the program.
    {"web/reply", 0}, {"web/webassets", 0}, {"web/entryhtml", 13}, {"web/glyphimage", 13},
    {"web/bookservice", 14}, {"web/api", 15}, {"web/page", 16}, {"web/server", 17}, {"web/servemain", 18},
};

// The module a source file belongs to: its path below src/ without the extension; the two
// display files are the two builds of one module.
std::string ModuleOf(const std::filesystem::path& file) {
    std::string module = file.lexically_relative(kSourceDir / "src").replace_extension().generic_string();
    return module.rfind("platform/display_", 0) == 0 ? "platform/display" : module;
}

std::vector<std::string> IncludesOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    static const std::regex include(R"(#include "([^"]+)\.h")");
    std::vector<std::string> headers;
    for (std::sregex_iterator it(source.begin(), source.end(), include), end; it != end; ++it) {
        headers.push_back((*it)[1]);
    }
    return headers;
}

std::vector<std::filesystem::path> SourcesBelow(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
        std::string extension = entry.path().extension().string();
        if (extension == ".h" || extension == ".cpp") {
            files.push_back(entry.path());
        }
    }
    return files;
}

TEST(Layers, EveryViewerModuleIncludesOnlyModulesBelowIt) {
    std::vector<std::filesystem::path> files = SourcesBelow(kSourceDir / "src");
    ASSERT_FALSE(files.empty());
    for (const std::filesystem::path& file : files) {
        std::string module = ModuleOf(file);
        ASSERT_TRUE(kLayers.count(module)) << module << " has no layer";
        for (const std::string& header : IncludesOf(file)) {
            ASSERT_TRUE(kLayers.count(header)) << file << " includes " << header << ", which has no layer";
            if (header != module) {
                EXPECT_LT(kLayers.at(header), kLayers.at(module)) << file << " includes " << header;
            }
        }
    }
}

// The book writer makes its keys with the viewer's conversions, handing them the QZG setting it
// wants; it needs nothing of the viewer's settings.
TEST(Layers, BookWriterLeavesTheViewersSettingsAlone) {
    for (const std::filesystem::path& file : SourcesBelow(kSourceDir / "tools" / "mkbook")) {
        for (const std::string& header : IncludesOf(file)) {
            EXPECT_NE(header, "engine/extern") << file;
        }
    }
}

}  // namespace
