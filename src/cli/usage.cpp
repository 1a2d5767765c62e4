// usage: banner, usage line, error line and option list, each line translated as a whole so that
// a translation can keep its columns.
#include "cli/usage.h"

#include <string>

#include "cli/programinfo.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/language.h"

namespace {

// Entries carry no line feed, since WriteUsage adds it, and they are translated there when
// written, not here. An empty entry separates two groups of options.
constexpr const char* kOptionList[] = {
    N_("      -d <PathName>  | CD-ROMのドライブ名(環境変数QZDRIVEでも可)"),
    N_("        -b <BookNo>  | 本番号指定(環境変数QZNAMEでも可)"),
    N_("        -bs <n,n,..> | スキップ本番号指定(環境変数QZSKIPでも可)"),
    N_("         -e <MaxNo>  | 本文終了マーク数             -qzg | QZgモード"),
    N_("                -lg  | 外字をロードする              -ug | 外字を使用しない"),
    N_("     -tg [FileName]  | 外字テーブルを使用する        -mg | 外字テーブルの作成"),
    N_("                 -t  | 表題モード                    -to | TeX出力モード"),
    "",
    N_("                -ak  | 一致検索キーワード            -ck | 条件検索キーワード"),
    N_("   -pk[No] <ItemNo>  | 複合検索キーワード"),
    "",
    N_("                -bc  | 本カタログ表示                -rc | 検索種類表示"),
    N_("            -pc[No]  | 複合検索種類表示              -cr | 著作権表示"),
    N_("-hd <ページ> [長さ]  | ダンプモード  -sd <ページ> [長さ] | 文字列ダンプモード"),
    N_("                 -v  | バーボーズモード"),
};

// The options beyond the DOS program's, listed by --help only: the usage text of a command-line
// error stays the DOS program's.
constexpr const char* kLongOptionList[] = {
    "",
    N_("             --json  | JSON Lines(UTF-8)出力"),
    N_("   --queries <File>  | ファイルの各行を検索する(-は標準入力)"),
    N_("     --shelf <Path>  | 本棚の全部の本を検索する(環境変数QZSHELFでも可)"),
    N_("      --interactive  | プロンプトで次々に検索する"),
    N_("  --fulltext <Text>  | 本文にTextの語を全部含む項目を検索する"),
    N_("   --fulltext-index  | 選んだ本の全文索引を作る"),
    N_("  --serve <[Addr:]Port> | ブラウザーで読むページを配る"),
    N_("   --help --version  | 使い方 / 版数表示"),
};

}  // namespace

// For help, ReportStop calls this right after WriteUsage on the same stream, so these lines
// continue the option list.
void WriteLongOptions(ConsoleStream stream) {
    for (const char* line : kLongOptionList) {
        ConsolePrintf(stream, "%s\n", Tr(line));
    }
}

// An empty message leaves the error line out, as for help.
void WriteUsage(ConsoleStream stream, const std::string& programName, const std::string& message) {
    ConsoleWrite(stream, BannerLine(std::string("QZ.EXE Ver.3.11 (for ") + kBuildName + ")"));
    ConsolePrintf(stream, Tr("使い方: %s [-オプション] <キーワード> [-オプション] [<キーワード> ...]\n"),
                  programName.c_str());
    // The message must bring its own line feed, for none is added here. The label is not
    // translated because ReportStop passes a message here only when the language is Japanese.
    if (!message.empty()) {
        ConsolePrintf(stream, "エラー: %s", message.c_str());
    }
    // The text is passed as an argument and not as the format, so a percent sign in a translation
    // is printed as it stands.
    for (const char* line : kOptionList) {
        ConsolePrintf(stream, "%s\n", Tr(line));
    }
}

// The version number is written out both here and in the banner of WriteUsage, so the two must be
// changed together.
void WriteVersion(const std::string& programName) {
    ConsoleWrite(kStdout, VersionLine(programName, std::string("3.11 (for ") + kBuildName + ")"));
}
