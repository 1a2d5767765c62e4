// cmdline: the viewer's command line.
//
// The first word names the program (QZG starts QZG mode). QZNAME and QZSKIP give the book request
// and the skip list; the drive is the last -d, else QZDRIVE or the first CD-ROM, looked for only
// when no -d was given. A shelf of discs (--shelf, or QZSHELF without -d) takes the drive's place. The other words are read left to right against the option table, in its
// order; the first row that matches wins, and any other word is a keyword. Keywords become
// KeyList entries in their prepared search form; -hd and -sd add dump entries. The words of a
// query stream's line come after the command line's own, and may hold only the options that shape
// one lookup.
#include "cli/cmdline.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "cli/programinfo.h"
#include "disc/getdrv.h"
#include "engine/print.h"
#include "format/readnum.h"
#include "format/sjis.h"
#include "format/xlatstr.h"
#include "platform/console.h"
#include "platform/datadirs.h"

namespace {

enum class Option {
    kCatalogList,
    kCompoundList,
    kQzgMode,
    kLatex,
    kSearchKindList,
    kCopyright,
    kLoadGaiji,
    kUnuseGaiji,
    kTableGaiji,
    kMakeGaiji,
    kTitle,
    kAgreement,
    kCondition,
    kCompound,
    kBook,
    kBookSkip,
    kDrive,
    kEndCount,
    kHexDump,
    kStringDump,
    kVerbose,
    kHelp,
    kLongHelp,
    kVersion,
    kJson,
    kQueries,
    kShelf,
    kInteractive,
    kServe,
    kFullText,
    kFullTextIndex,
    kUnknown,
    kKeyword,
};

// A prefix row matches a word that begins with its form, so that a number may follow glued on.
struct OptionRow {
    const char* form;
    bool prefix;
    Option option;
};

constexpr OptionRow kOptionTable[] = {
    {"-bookcat", false, Option::kCatalogList},   {"-bc", false, Option::kCatalogList},
    {"-compcat", true, Option::kCompoundList},   {"-pc", true, Option::kCompoundList},
    {"-QZg", false, Option::kQzgMode},           {"-qzg", false, Option::kQzgMode},
    {"-texout", false, Option::kLatex},          {"-to", false, Option::kLatex},
    {"-refercat", false, Option::kSearchKindList}, {"-rc", false, Option::kSearchKindList},
    {"-copyright", false, Option::kCopyright},   {"-cr", false, Option::kCopyright},
    {"-loadgaiji", false, Option::kLoadGaiji},   {"-lg", false, Option::kLoadGaiji},
    {"-unusegaiji", false, Option::kUnuseGaiji}, {"-ug", false, Option::kUnuseGaiji},
    {"-tablegaiji", false, Option::kTableGaiji}, {"-tg", false, Option::kTableGaiji},
    {"-makegaiji", false, Option::kMakeGaiji},   {"-mg", false, Option::kMakeGaiji},
    {"-title", false, Option::kTitle},           {"-t", false, Option::kTitle},
    {"-agreement", false, Option::kAgreement},   {"-ak", false, Option::kAgreement},
    {"-condition", false, Option::kCondition},   {"-ck", false, Option::kCondition},
    {"-conpound", true, Option::kCompound},      {"-pk", true, Option::kCompound},
    {"-book", false, Option::kBook},             {"-b", false, Option::kBook},
    {"-bookskip", false, Option::kBookSkip},     {"-bs", false, Option::kBookSkip},
    {"-drive", false, Option::kDrive},           {"-d", false, Option::kDrive},
    {"-endcount", false, Option::kEndCount},     {"-e", false, Option::kEndCount},
    {"-dump", false, Option::kHexDump},          {"-hd", false, Option::kHexDump},
    {"-strdump", false, Option::kStringDump},    {"-sd", false, Option::kStringDump},
    {"-verbose", false, Option::kVerbose},       {"-v", false, Option::kVerbose},
    {"-help", false, Option::kHelp},             {"-?", false, Option::kHelp},
    {"--help", false, Option::kLongHelp},        {"--version", false, Option::kVersion},
    {"--json", false, Option::kJson},            {"--queries", false, Option::kQueries},
    {"--shelf", false, Option::kShelf},          {"--interactive", false, Option::kInteractive},
    {"--fulltext", false, Option::kFullText},    {"--fulltext-index", false, Option::kFullTextIndex},
    {"--serve", false, Option::kServe},
};

// The options that a line of a query stream may hold: those that shape one lookup.
constexpr Option kLineOptions[] = {Option::kTitle,    Option::kAgreement, Option::kCondition,
                                   Option::kCompound, Option::kEndCount,  Option::kBook,
                                   Option::kLatex,    Option::kUnuseGaiji, Option::kTableGaiji,
                                   Option::kFullText, Option::kKeyword};

// The options that write something other than entries and listings, which JSON Lines cannot
// carry; each word stands for the option in the message.
struct TextOnlyOption {
    const char* word;
    bool Settings::*setting;
};
constexpr TextOnlyOption kTextOnlyOptions[] = {
    {"-to", &Settings::latexSwitch}, {"-v", &Settings::verboseSwitch}, {"-cr", &Settings::copyrightSwitch},
    {"-mg", &Settings::templateSwitch},
};
constexpr char kNotWithJson[] = N_("オプション'%s'は'--json'と一緒に使えません．\n");

constexpr bool EveryFormBeginsWithADash() {
    for (const OptionRow& row : kOptionTable) {
        if (row.form[0] != '-') {
            return false;
        }
    }
    return true;
}
static_assert(EveryFormBeginsWithADash(), "a word that does not begin with '-' matches no row");

// The first row of the table that `word` matches; `glued` is what follows a prefix form.
Option Classify(const char* word, const char*& glued) {
    if (word[0] != '-') {
        return Option::kKeyword;  // most words of a line, which no row matches
    }
    for (const OptionRow& row : kOptionTable) {
        size_t length = strlen(row.form);
        if (row.prefix ? strncmp(word, row.form, length) == 0 : strcmp(word, row.form) == 0) {
            glued = word + length;
            return row.option;
        }
    }
    return word[0] == '-' ? Option::kUnknown : Option::kKeyword;
}

// The words of the command line and the reading position.
struct Words {
    const std::vector<std::string>& words;
    size_t next;  // index of the next word to read

    bool AtEnd() const { return next >= words.size(); }
    bool PeekIsOption() const { return !AtEnd() && words[next][0] == '-'; }
    const char* Take() { return words[next++].c_str(); }
};

// The search kind, compound number and item number in force for the next keyword.
struct Current {
    int16_t kind = 0;
    int16_t compound = 0;
    int16_t item = 0;
};


// The glued number of -pc and -pk: 1 when it is 0 or missing.
int16_t GluedNumber(const char* glued) {
    int16_t number = DecimalToShort(glued);
    return number == 0 ? 1 : number;
}

// The end mark count of -e: a whole number from 1 to 32767 (leading zeros allowed), else a
// command-line error that names the word.
int16_t EndMarkCount(const char* word) {
    char* end = nullptr;
    long count = word[0] >= '0' && word[0] <= '9' ? strtol(word, &end, 10) : 0;
    if (end == nullptr || *end != '\0' || count < 1 || count > INT16_MAX) {
        FailUsageFormatted(Tr("オプション'-endcount'の本文終了マーク数'%s'は1から32767までの整数ではありません．\n"),
                           ConsoleEcho(word).c_str());
    }
    return static_cast<int16_t>(count);
}

// The word an option needs after it, or the usage error `missing` (translated here).
const char* TakeArgument(Words& words, const char* missing) {
    if (words.AtEnd()) {
        FailUsage(Tr(missing));
    }
    return words.Take();
}

void CheckRoom(const KeyList& keyList) {
    if (keyList.size() >= kKeyListCapacity) {
        FailUsage(Tr("キーワードとダンプの指定は合わせて64個までです．\n"));
    }
}

// On a UTF-8 console a keyword is typed in UTF-8; inside it is Shift-JIS.
std::string KeywordFromConsole(const char* typed, bool qzgMode) {
    std::string word = typed;
    char32_t unmappable = 0;
    if (ConsoleIsUtf8() && !ConsoleUtf8ToSjis(word, unmappable)) {
        FailUsageFormatted(Tr("キーワード'%s'にはシフトJISで表せない文字(U+%04X)があります．\n"), word.c_str(),
                           static_cast<unsigned>(unmappable));
    }
    // Typed in UTF-8 on a Shift-JIS console, a keyword would find nothing, silently.
    if (!ConsoleIsUtf8() && !qzgMode && !IsShiftJis(word)) {
        FailUsageFormatted(Tr("キーワード'%s'はシフトJISではありません．UTF-8で入力するときは環境変数QZCONSOLEをutf-8に"
                              "してください．\n"),
                           word.c_str());
    }
    return word;
}

void AddKeyword(KeyList& keyList, const std::string& word, Words& words, Current& current, const Settings& settings,
                std::string& traced) {
    CheckRoom(keyList);
    try {
        KeyEntry entry;
        entry.arg = word;
        if (!word.empty() && word.front() == '*') {
            entry.inc = kBackwardMatch;
            entry.key = word.substr(1);
        } else if (!word.empty() && word.back() == '*') {
            entry.inc = kForwardMatch;
            entry.key = word.substr(0, word.size() - 1);
        } else {
            entry.inc = kWholeWord;
            entry.key = word;
        }
        bool qzgMode = settings.qzgMode;
        UpperKey(entry.key);
        HanToZen(entry.key, qzgMode);
        HiraToKata(entry.key, qzgMode);
        entry.lng = KeyClass(entry.key, qzgMode);
        SeionKey(entry.key, entry.seion, qzgMode);

        // A keyword given without a kind option decides the kind of all that follow: a lone
        // keyword is an agreement search, a run of keywords a condition search.
        if (current.kind == 0) {
            current.kind = words.AtEnd() || words.PeekIsOption() ? kAgreementSearch : kConditionSearch;
        }
        entry.ref = current.kind;
        entry.sit = current.compound;
        entry.con = current.item;
        if (settings.verboseSwitch) {
            traced += Formatted("KeyList[%2d] lng=%d inc=%d ref=%d sit=%d con=%d key=%s\n", static_cast<int>(keyList.size()),
                                entry.lng, entry.inc, entry.ref, entry.sit, entry.con, entry.key.c_str());
        }
        keyList.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        Fail("%s", Tr(msg::kNoKeywordMemory));
    }
}

// Whether the Shift-JIS `text` holds something other than blanks (the ideographic space among them).
bool HoldsTerms(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (IsSjisLeadByte(byte) && i + 1 < text.size()) {
            if (byte != 0x81 || static_cast<unsigned char>(text[i + 1]) != 0x40) {
                return true;
            }
            ++i;
        } else if (!isspace(byte)) {
            return true;
        }
    }
    return false;
}

// --fulltext and its search text, a keyword of its own kind that narrows as the others do.
void AddFullText(KeyList& keyList, Words& words, const Settings& settings) {
    CheckRoom(keyList);
    constexpr char kNoTerms[] = N_("オプション'--fulltext'の後ろに検索する語がありません．\n");
    KeyEntry entry;
    entry.ref = kFullTextSearch;
    entry.arg = KeywordFromConsole(TakeArgument(words, kNoTerms), settings.qzgMode);
    if (!HoldsTerms(entry.arg)) {
        FailUsage(Tr(kNoTerms));
    }
    entry.key = entry.arg;
    keyList.push_back(std::move(entry));
}

void AddDump(KeyList& keyList, int16_t kind, Words& words) {
    CheckRoom(keyList);
    if (words.AtEnd() || words.PeekIsOption()) {
        FailUsage(Tr(msg::kNoPage));
    }
    KeyEntry entry;
    entry.ref = kind;
    entry.key = words.Take();
    entry.arg = !words.AtEnd() && !words.PeekIsOption() ? words.Take() : "1";
    keyList.push_back(std::move(entry));
}

void ReadEnvironment(Settings& settings) {
    if (const char* name = getenv("QZNAME")) {
        settings.bookRequest = name;
    }
    if (const char* skip = getenv("QZSKIP")) {
        settings.skipList = skip;
    }
}

// A line of a query stream shapes one lookup: any other option in it is refused.
void CheckLineOption(Option option, const char* word) {
    for (Option allowed : kLineOptions) {
        if (option == allowed) {
            return;
        }
    }
    if (option == Option::kUnknown) {
        return;  // refused as an unknown option
    }
    FailUsageFormatted(Tr("オプション'%s'は問い合わせの行では使えません．\n"), ConsoleEcho(word).c_str());
}

// Acts on one word of the command line (and on the words it takes with it).
void ActOnWord(const char* word, bool inLine, Words& words, KeyList& keyList, Current& current, Settings& s,
               std::string& traced) {
    const char* glued = "";
    Option option = Classify(word, glued);
    if (inLine) {
        CheckLineOption(option, word);
    }
    switch (option) {
    case Option::kCatalogList: s.catalogSwitch = true; break;
    case Option::kCompoundList: s.compoundListNumber = GluedNumber(glued); break;
    case Option::kQzgMode: s.qzgMode = true; break;
    case Option::kLatex: s.latexSwitch = true; break;
    case Option::kSearchKindList: s.searchKindListSwitch = true; break;
    case Option::kCopyright: s.copyrightSwitch = true; break;
    case Option::kLoadGaiji: s.registerSwitch = true; break;
    case Option::kUnuseGaiji:
        s.registerSwitch = false;
        s.useMapSwitch = false;
        break;
    case Option::kTableGaiji:
        s.tableSwitch = true;
        s.useMapSwitch = false;
        if (!words.AtEnd()) {
            const char* name = words.Take();
            s.tableName = strcmp(name, "-") == 0 ? "" : name;
        }
        break;
    case Option::kMakeGaiji: s.templateSwitch = true; break;
    case Option::kTitle: s.titleSwitch = true; break;
    case Option::kAgreement: current.kind = kAgreementSearch; break;
    case Option::kCondition: current.kind = kConditionSearch; break;
    case Option::kCompound:
        current.compound = GluedNumber(glued);
        current.item = DecimalToShort(TakeArgument(words, msg::kCompoundMissing));
        current.kind = kCompoundSearch;
        break;
    case Option::kBook:
        s.bookRequest = TakeArgument(words, msg::kBookMissing);
        s.bookGiven = true;
        break;
    case Option::kBookSkip:
        s.skipList = std::string(",") + TakeArgument(words, msg::kBookMissing) + ",";
        s.bookRequest = "a";
        s.bookGiven = true;
        break;
    case Option::kDrive:
        s.drivePath = TakeArgument(words, msg::kDriveMissing);
        s.driveGiven = true;
        break;
    case Option::kEndCount:
        s.endMarkCount = EndMarkCount(TakeArgument(words, N_("オプション'-endcount'の後ろに本文終了マーク数がありません．\n")));
        break;
    case Option::kHexDump: AddDump(keyList, kHexDump, words); break;
    case Option::kStringDump: AddDump(keyList, kStringDump, words); break;
    case Option::kVerbose: s.verboseSwitch = true; break;
    case Option::kJson: s.jsonSwitch = true; break;
    case Option::kQueries:
        s.queriesSwitch = true;
        s.queriesAt = words.next - 1;
        s.queriesName = TakeArgument(words, N_("オプション'--queries'の後ろにファイル名がありません．\n"));
        break;
    case Option::kShelf:
        s.shelfPaths.emplace_back(TakeArgument(words, N_("オプション'--shelf'の後ろにパス名がありません．\n")));
        break;
    case Option::kInteractive:
        s.interactiveSwitch = true;
        s.interactiveAt = words.next - 1;
        break;
    case Option::kServe:
        s.serveSwitch = true;
        s.serveAt = words.next - 1;
        s.serveAddress = TakeArgument(words, N_("オプション'--serve'の後ろにポート番号がありません．\n"));
        break;
    case Option::kFullText: AddFullText(keyList, words, s); break;
    case Option::kFullTextIndex: s.fullTextIndexSwitch = true; break;
    case Option::kHelp: FailUsage("");
    case Option::kLongHelp: throw Stop{Stop::Kind::kHelp, kExitNormal, "", "", false};
    case Option::kVersion: throw Stop{Stop::Kind::kVersion, kExitNormal, "", "", false};
    case Option::kUnknown: FailUsageFormatted(Tr(msg::kNoSuchOption), ConsoleEcho(word).c_str());
    case Option::kKeyword: AddKeyword(keyList, KeywordFromConsole(word, s.qzgMode), words, current, s, traced); break;
    }
}

// JSON Lines carry entries and listings, not LaTeX, traces, dumps or templates.
void CheckJsonCombination(const Settings& s, const KeyList& keyList) {
    if (!s.jsonSwitch) {
        return;
    }
    for (const TextOnlyOption& option : kTextOnlyOptions) {
        if (s.*option.setting) {
            FailUsageFormatted(Tr(kNotWithJson), option.word);
        }
    }
    for (const KeyEntry& entry : keyList) {
        if (entry.ref == kHexDump || entry.ref == kStringDump) {
            FailUsageFormatted(Tr(kNotWithJson), entry.ref == kHexDump ? "-hd" : "-sd");
        }
    }
}

// The discs of the run: a shelf (--shelf; else, without -d, QZSHELF), on which every book is the
// default and QZNAME and QZSKIP, which name books of one disc, are not read; else the drive.
void ChooseDiscs(Settings& settings) {
    if (!settings.shelfPaths.empty() && settings.driveGiven) {
        FailUsage(Tr("オプション'-d'と'--shelf'は一緒に使えません．\n"));
    }
    if (settings.shelfPaths.empty() && !settings.driveGiven) {
        const char* shelf = getenv("QZSHELF");
        settings.shelfPaths = SplitPathList(shelf != nullptr ? shelf : "");
    }
    if (!settings.shelfPaths.empty()) {
        if (!settings.bookGiven) {
            settings.bookRequest = "a";
            settings.skipList.clear();
        }
        return;
    }
    if (settings.fullTextIndexSwitch && !settings.bookGiven) {
        settings.bookRequest = "a";  // the full-text indexes of every book of the disc
    }
    // Without -d (and without the drive a stream's command line found) the drive comes from
    // QZDRIVE or the mount table, which is read only then.
    if (!settings.driveGiven && settings.drivePath.empty()) {
        GetDrv(settings.drivePath);
    }
    if (settings.drivePath.empty()) {
        FailUsage(Tr(msg::kNoDrive));
    }
}

bool AnythingToList(const Settings& s) {
    return s.catalogSwitch || s.compoundListNumber != 0 || s.searchKindListSwitch || s.copyrightSwitch ||
           s.registerSwitch || s.templateSwitch;
}

}  // namespace

// The first word from the character after its last "\" or "/" (or else its last ":"), cut at
// its first ".".
std::string ProgramName(const std::string& word) {
    std::string_view firstWord = word;
    size_t separator = firstWord.find_last_of("\\/");
    if (separator == std::string_view::npos) {
        separator = firstWord.rfind(':');
    }
    std::string_view name = separator == std::string_view::npos ? firstWord : firstWord.substr(separator + 1);
    return std::string(name.substr(0, name.find('.')));
}

std::vector<std::string> WordsWithout(const std::vector<std::string>& words, size_t at, size_t count) {
    std::vector<std::string> rest = words;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(at), rest.begin() + static_cast<std::ptrdiff_t>(at + count));
    return rest;
}

std::vector<std::string> LineOptionWords() {
    std::vector<std::string> forms;
    for (const OptionRow& row : kOptionTable) {
        if (std::find(std::begin(kLineOptions), std::end(kLineOptions), row.option) != std::end(kLineOptions)) {
            forms.emplace_back(row.form);
        }
    }
    return forms;
}

void ParseCmdLine(const std::vector<std::string>& words, size_t lineStart, Settings& settings, KeyList& keyList) {
    settings.programName = ProgramName(words.empty() ? "" : words[0]);
    if (settings.programName == "QZG") {
        settings.qzgMode = true;
    }
    if (const char* choice = ConsoleUnknownChoice()) {
        FailUsageFormatted(Tr(kUnknownConsoleChoice), ConsoleEcho(choice).c_str());
    }
    ReadEnvironment(settings);

    // The keywords are traced once the command line is known to be one that writes a trace:
    // a JSON run writes nothing of it, but a command-line error after them does not undo it.
    std::string traced;
    try {
        Words reading{words, 1};
        Current current;
        while (!reading.AtEnd()) {
            bool inLine = reading.next >= lineStart;
            const char* word = reading.Take();
            ActOnWord(word, inLine, reading, keyList, current, settings, traced);
        }
        ChooseDiscs(settings);
    } catch (const Stop&) {
        TraceWrite("%s", traced.c_str());
        throw;
    }
    CheckJsonCombination(settings, keyList);
    if (settings.interactiveSwitch && settings.queriesSwitch) {
        FailUsage(Tr("オプション'--interactive'と'--queries'は一緒に使えません．\n"));
    }
    if (settings.serveSwitch && (settings.queriesSwitch || settings.interactiveSwitch)) {
        FailUsage(Tr("オプション'--serve'は'--queries'とも'--interactive'とも一緒に使えません．\n"));
    }
    TraceWrite("%s", traced.c_str());
    if (keyList.empty() && !AnythingToList(settings) && !settings.queriesSwitch && !settings.interactiveSwitch &&
        !settings.fullTextIndexSwitch && !settings.serveSwitch) {
        FailUsage(Tr(msg::kNoKeyword));
    }
}
