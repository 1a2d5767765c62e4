// fixtures: helpers shared by the end-to-end tests.
#include "fixtures.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "source.h"

namespace qztest {

void MakeImage(const std::filesystem::path& directory, const std::filesystem::path& image, ImageKind kind) {
    const std::string genisoimage = "/usr/bin/genisoimage";
    std::vector<std::string> arguments = {"-quiet", "-o", image.string()};
    if (kind == ImageKind::kLevel1) {
        arguments.insert(arguments.end(), {"-iso-level", "1"});
    } else {
        arguments.insert(arguments.end(), {"-J", "-r"});
    }
    arguments.push_back(directory.string());
    RunResult made = RunProgram(genisoimage, arguments);
    // ASSERT_EQ needs a function returning void, and on failure it leaves this function alone: the
    // caller's code goes on, with the failure recorded.
    ASSERT_EQ(made.status, 0) << genisoimage << " is needed to make disc images: " << made.err;
}

// The glyph is 16 by 16 dots: a full row, 14 rows with their two end dots set (row 1 to 14), and a
// full row again.
std::string FramedGlyph(const std::string& code) {
    std::string source = "[gaiji]\nwidth = full\ncode = " + code + "\n> ################\n";
    for (int row = 1; row < 15; ++row) {
        source += "> #..............#\n";
    }
    return source + "> ################\n";
}

std::string UsageText(const Build& build, const std::string& error) {
    std::string banner = std::string("QZ.EXE Ver.3.11 (for ") + build.name + ")";
    banner.resize(32, ' ');
    std::string text = banner + "Copyright (C) 2026 the qz developers; MIT License\n";
    text += std::string("使い方: ") + build.program + " [-オプション] <キーワード> [-オプション] [<キーワード> ...]\n";
    // The error line stands between the usage line and the option table, and must bring its own
    // line end.
    if (!error.empty()) {
        text += "エラー: " + error;
    }
    text +=
        "      -d <PathName>  | CD-ROMのドライブ名(環境変数QZDRIVEでも可)\n"
        "        -b <BookNo>  | 本番号指定(環境変数QZNAMEでも可)\n"
        "        -bs <n,n,..> | スキップ本番号指定(環境変数QZSKIPでも可)\n"
        "         -e <MaxNo>  | 本文終了マーク数             -qzg | QZgモード\n"
        "                -lg  | 外字をロードする              -ug | 外字を使用しない\n"
        "     -tg [FileName]  | 外字テーブルを使用する        -mg | 外字テーブルの作成\n"
        "                 -t  | 表題モード                    -to | TeX出力モード\n"
        "\n"
        "                -ak  | 一致検索キーワード            -ck | 条件検索キーワード\n"
        "   -pk[No] <ItemNo>  | 複合検索キーワード\n"
        "\n"
        "                -bc  | 本カタログ表示                -rc | 検索種類表示\n"
        "            -pc[No]  | 複合検索種類表示              -cr | 著作権表示\n"
        "-hd <ページ> [長さ]  | ダンプモード  -sd <ページ> [長さ] | 文字列ダンプモード\n"
        "                 -v  | バーボーズモード\n";
    return text;
}

RunResult RunQz(const Build& build, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment) {
    RunOptions options;
    // Replaces the default of RunOptions as a whole; a caller that passes a list must include
    // LC_ALL itself if the run depends on it.
    options.environment = environment;
    return RunProgram(build.path, arguments, options);
}

mkbook::DiscBook EmptyBook(int number, const std::string& title, const std::string& directory) {
    mkbook::DiscBook book;
    book.number = number;
    book.title = title;
    book.directory = directory;
    book.bookFile = "";
    return book;
}

mkbook::Disc OneBookDisc(const std::string& bookFile, mkbook::Layout layout) {
    mkbook::Disc disc;
    disc.layout = layout;
    // The entry starts as an empty book with number 1, and the next line gives it its bytes.
    disc.books = {EmptyBook(1, U8(u8"小辞典"), "JITEN")};
    disc.books[0].bookFile = bookFile;
    return disc;
}

mkbook::Disc SampleDisc() {
    std::ifstream in(std::string(QZ_SOURCE_DIR) + "/samples/kitchen.src", std::ios::binary);
    std::ostringstream text;
    // Copies the whole file through its stream buffer, so that blanks and line ends are kept.
    text << in.rdbuf();
    return mkbook::CompileSource(text.str()).disc;
}

// dir_ is constructed before this body runs, so its path can already be written to.
DiscDir::DiscDir(const mkbook::Disc& disc) { mkbook::WriteDisc(disc, dir_.path()); }

// Both numbers are passed whatever the format holds, since printf ignores surplus arguments. The
// conversions must be for unsigned long, such as %lu or %lx, and a result over 255 characters is
// cut.
std::string Format(const char* format, unsigned long a, unsigned long b) {
    char text[256];
    snprintf(text, sizeof text, format, a, b);
    return text;
}

mkbook::Book Words(std::initializer_list<const char8_t*> words) {
    mkbook::Book book;
    for (const char8_t* word : words) {
        // The empty lists leave the entry without the optional parts; the head is its one text.
        mkbook::AddEntry(book, U8(word), {}, {});
    }
    return book;
}

std::string HeadOnlyEntries(const std::string& heads) {
    std::string entries;
    for (char c : heads) {
        entries += c;
        if (c == '\n') {
            // Doubles each line end: "a\nb\n" becomes "a\n\nb\n\n", a head line and then the
            // entry's closing line end.
            entries += '\n';
        }
    }
    return entries;
}

namespace {

mkbook::IndexItem Item(mkbook::ItemKind kind, const char8_t* key, bool newPage) {
    mkbook::IndexItem item;
    item.kind = kind;
    item.key = U8(key);
    item.newPage = newPage;
    return item;
}

// Takes the item by value, fills in where the entry's text and heading lie, and returns the copy,
// so Plain and Member can wrap Item directly.
mkbook::IndexItem Pointing(mkbook::IndexItem item, const mkbook::EntryRecord& entry) {
    item.text = entry.text;
    item.heading = entry.heading;
    return item;
}

}  // namespace

mkbook::IndexItem Plain(const char8_t* key, const mkbook::EntryRecord& entry, bool newPage) {
    return Pointing(Item(mkbook::ItemKind::kPlain, key, newPage), entry);
}

mkbook::IndexItem Member(const char8_t* key, const mkbook::EntryRecord& entry, bool newPage) {
    return Pointing(Item(mkbook::ItemKind::kMember, key, newPage), entry);
}

// A header gets a member count in place of an entry, so its text and heading keep their defaults.
// The count is not compared with the Member items that follow, which lets a test give any number.
mkbook::IndexItem Header(const char8_t* key, uint32_t members, bool newPage) {
    mkbook::IndexItem item = Item(mkbook::ItemKind::kHeader, key, newPage);
    item.memberCount = members;
    return item;
}

mkbook::BookImage WithIndexOfType(mkbook::Book book, uint8_t type, bool grouped, std::vector<mkbook::IndexItem> items) {
    mkbook::BookIndex index;
    index.type = type;
    index.grouped = grouped;
    index.items = std::move(items);
    // Replaces whatever indexes the book had, so the image is built with this one alone. The book
    // was passed by value, and the caller's copy keeps its own.
    book.indexes = {index};
    return mkbook::BuildBook(book);
}

RunResult Search(const mkbook::BookImage& image, std::vector<std::string> arguments) {
    // The disc is a local, so its directory outlives the run: RunQz has returned before the
    // destructor is called.
    DiscDir disc(OneBookDisc(image.bytes));
    // -d goes in front, so the caller's words keep their order and a last option without a value
    // still stands last.
    arguments.insert(arguments.begin(), {"-d", disc.path()});
    return RunQz(kDosV, arguments);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A last line without a line end is kept too, and empty lines count: "a\n\nb" gives "a", ""
    // and "b". Empty text gives no lines.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string LinesStartingWith(const std::string& text, std::string_view prefix) {
    std::istringstream lines(text);
    std::string line;
    std::string kept;
    while (std::getline(lines, line)) {
        // A line shorter than the prefix compares unequal, and an empty prefix keeps every line.
        if (line.compare(0, prefix.size(), prefix) == 0) {
            // The line end is put back even where the last line of the text had none.
            kept += line + "\n";
        }
    }
    return kept;
}

}  // namespace qztest
