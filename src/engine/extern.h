// extern: the settings of one run of the viewer, the KeyList entry and the messages that several
// modules share.
//
// Every text inside the viewer is Shift-JIS, as on the disc and on a DOS console; the literals
// below are compiled into Shift-JIS from the UTF-8 sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/language.h"

struct AnswerNotes;
class HitReceiver;

// Settings made from the program name, the environment and the command line: those of the whole
// program, or of one query of a query stream.
struct Settings {
    std::string programName;  // name in the usage line and in the prefix of error messages
    std::string drivePath;    // directory (or drive) holding the disc's files
    bool driveGiven = false;  // -d was given (its path may be empty)
    std::vector<std::string> shelfPaths;  // --shelf, else QZSHELF: the discs of a shelf; empty for one disc
    std::string bookRequest;  // book number, directory name or its beginning, or "a" for all
    bool bookGiven = false;   // -b or -bs was given
    std::string skipList;     // books left out of an all-books run, each as ",n,"
    bool catalogSwitch = false;          // -bc: list the books of the disc
    int16_t compoundListNumber = 0;      // -pc: list the items of this compound search
    bool qzgMode = false;                // book texts taken as they are, no Japanese conversions
    bool latexSwitch = false;            // -to: LaTeX output
    bool searchKindListSwitch = false;   // -rc: list the search kinds of the book
    bool copyrightSwitch = false;        // -cr: show the book's copyright text
    bool registerSwitch = false;         // -lg: register gaiji bitmaps with the display
    bool useMapSwitch = true;            // print gaiji as the display codes given to them
    bool tableSwitch = false;            // -tg: print gaiji as texts of a gaiji table file
    std::string tableName;               // -tg argument; empty when none was given
    bool templateSwitch = false;         // -mg: write a gaiji table template
    bool titleSwitch = false;            // -t: print headings only
    int16_t endMarkCount = 1;            // -e: entry ends after which a body text stops
    bool verboseSwitch = false;          // -v: trace output
    bool jsonSwitch = false;             // --json: JSON Lines on standard output
    bool queriesSwitch = false;          // --queries: the lookups are the lines of a stream
    std::string queriesName;             // --queries argument: a file, or "-" for standard input
    size_t queriesAt = 0;                // the word of --queries on the command line
    bool fullTextIndexSwitch = false;    // --fulltext-index: build the full-text index of each chosen book
    bool interactiveSwitch = false;      // --interactive: the lookups are typed at a prompt
    size_t interactiveAt = 0;            // the word of --interactive on the command line
    bool serveSwitch = false;            // --serve: the lookups are the requests of a local web page
    std::string serveAddress;            // --serve argument: [ADDRESS:]PORT
    size_t serveAt = 0;                  // the word of --serve on the command line
    AnswerNotes* answerNotes = nullptr;  // an answer at the prompt's terminal: styled, its references noted
    HitReceiver* hitReceiver = nullptr;  // takes each book's hits in place of the output (the web page)
};

// Search kinds of a KeyList entry (its `ref`).
enum SearchKind : int16_t {
    kAgreementSearch = 1,
    kConditionSearch = 2,
    kCompoundSearch = 3,
    kFullTextSearch = 4,  // --fulltext: `key` is the search text
    kHexDump = 5,
    kStringDump = 6,
};

// Match modes of a keyword (its `inc`).
enum MatchMode : int16_t {
    kWholeWord = 0,
    kBackwardMatch = 1,  // the keyword began with "*"
    kForwardMatch = 2,   // the keyword ended with "*"
};

// One keyword or dump request of the command line.
struct KeyEntry {
    int16_t ref = 0;    // search kind
    int16_t inc = 0;    // match mode
    int16_t lng = 0;    // key class: 0 kana, 1 notation, 2 alphabet
    int16_t sit = 0;    // compound search number
    int16_t con = 0;    // item number within that compound search
    std::string key;    // prepared key; the page number text of a dump
    std::string arg;    // the word as typed (Shift-JIS); the length text of a dump
    std::string seion;  // plain-kana form of key
};

constexpr int kKeyListCapacity = 64;
using KeyList = std::vector<KeyEntry>;

// Messages used by more than one module, translated where they are written.
namespace msg {
inline constexpr char kNoSuchOption[] = N_("'%s'というオプションはありません．\n");
inline constexpr char kBookMissing[] =
    N_("オプション'-book'の後ろにディレクトリー名または本番号がありません．\n");
inline constexpr char kCompoundMissing[] = N_("オプション'-conpound'の後ろに複合検索番号がありません．\n");
inline constexpr char kDriveMissing[] = N_("オプション'-drive'の後ろにCD-ROMのドライブ名がありません．\n");
inline constexpr char kNoKeywordMemory[] = N_("キーワードを保持する為のメモリーが確保できません．\n");
inline constexpr char kNoDrive[] =
    N_("CD-ROMのドライブ名が指定されていません．\n"
       "環境変数'QZDRIVE'かオプション'-drive'で指定してください．\n");
inline constexpr char kNoKeyword[] = N_("キーワードが指定されていません．\n");
inline constexpr char kNoPage[] = N_("ページ番号が指定されていません．\n");
inline constexpr char kNoIndex[] = N_("指定されたインデックスが見つかりません．\n");
inline constexpr char kNoMemory[] = N_("メモリーが足りません．\n");
}  // namespace msg
