// usage: banner, usage line, error line and option list.
#include "cli/usage.h"

#include <string>

#include "cli/programinfo.h"
#include "platform/console.h"
#include "platform/display.h"

namespace {

constexpr const char* kOptionList[] = {
    "      -d <PathName>  | CD-ROMのドライブ名(環境変数QZDRIVEでも可)",
    "        -b <BookNo>  | 本番号指定(環境変数QZNAMEでも可)",
    "        -bs <n,n,..> | スキップ本番号指定(環境変数QZSKIPでも可)",
    "         -e <MaxNo>  | 本文終了マーク数             -qzg | QZgモード",
    "                -lg  | 外字をロードする              -ug | 外字を使用しない",
    "     -tg [FileName]  | 外字テーブルを使用する        -mg | 外字テーブルの作成",
    "                 -t  | 表題モード                    -to | TeX出力モード",
    "",
    "                -ak  | 一致検索キーワード            -ck | 条件検索キーワード",
    "   -pk[No] <ItemNo>  | 複合検索キーワード",
    "",
    "                -bc  | 本カタログ表示                -rc | 検索種類表示",
    "            -pc[No]  | 複合検索種類表示              -cr | 著作権表示",
    "-hd <ページ> [長さ]  | ダンプモード  -sd <ページ> [長さ] | 文字列ダンプモード",
    "                 -v  | バーボーズモード",
};

// The options beyond the DOS program's, listed by --help only: the usage text of a command-line
// error stays the DOS program's.
constexpr const char* kLongOptionList[] = {
    "",
    "             --json  | JSON Lines(UTF-8)出力",
    "   --queries <File>  | ファイルの各行を検索する(-は標準入力)",
    "   --help --version  | 使い方 / 版数表示",
};

}  // namespace

void WriteLongOptions(ConsoleStream stream) {
    for (const char* line : kLongOptionList) {
        ConsolePrintf(stream, "%s\n", line);
    }
}

void WriteUsage(ConsoleStream stream, const std::string& programName, const std::string& message) {
    ConsoleWrite(stream, BannerLine(std::string("QZ.EXE Ver.3.11 (for ") + kBuildName + ")"));
    ConsolePrintf(stream, "使い方: %s [-オプション] <キーワード> [-オプション] [<キーワード> ...]\n",
                  programName.c_str());
    if (!message.empty()) {
        ConsolePrintf(stream, "エラー: %s", message.c_str());
    }
    for (const char* line : kOptionList) {
        ConsolePrintf(stream, "%s\n", line);
    }
}

void WriteVersion(const std::string& programName) {
    ConsoleWrite(kStdout, VersionLine(programName, std::string("3.11 (for ") + kBuildName + ")"));
}
