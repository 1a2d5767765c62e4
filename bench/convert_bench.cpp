// convert_bench: the UTF-8 console's conversion of Shift-JIS by code page 932 in tables
// (ConsoleSjisToUtf8), against the C library's iconv as the console once used it.
//
// Makes a text as the viewer writes it for many hits, about 4 MB: for each hit a heading and a
// few body lines of kanji and kana words with punctuation, ASCII words and numbers among them,
// a blank line after it. Then converts the whole text kRounds times, in turns with iconv (into
// a buffer of 4 KiB, appended to a string) and with the tables, checks that both give the same
// bytes, and prints the seconds of each round, the middle of each and their ratio.
// Usage: convert_bench
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "figures.h"
#include "platform/console.h"
#include "spawn.h"

namespace {

using bench::Middle;
using bench::Now;

constexpr size_t kTextSize = 4 << 20;
constexpr int kRounds = 7;

// Words of the text, in Shift-JIS.
const char* const kJapaneseWords[] = {
    "辞典", "検索", "見出し", "本文", "言葉", "意味", "使い方", "例文", "漢字", "読み方", "として", "の", "を", "に",
    "は", "が", "です", "ます", "られる", "こと", "もの", "ため", "日本語", "外来語", "カタカナ", "ひらがな",
    "コンピューター", "データ", "ファイル", "、", "。", "「", "」", "（", "）", "・", "国語", "百科", "項目", "参照",
    "→", "同義語", "対義語", "古語", "方言", "季語", "俳句", "和歌", "歴史", "地名", "人名", "東京", "京都",
    "明治", "大正", "昭和", "年", "月", "日", "世紀", "以上", "以下", "魑魅魍魎", "鬱蒼", "薔薇", "ｶﾀｶﾅ", "①",
    "㈱", "Ⅲ", "ー", "〜", "〓",
};
const char* const kAsciiWords[] = {"CD-ROM", "ISBN", "p.", "No.", "1995", "(1)", "A", "JIS", "X 0208", "12", " "};
const char* const kHeadings[] = {"あいさつ【挨拶】", "けんさく【検索】", "じてん【辞典】", "ことば【言葉】",
                                 "でんし【電子】", "ほん【本】"};

// The viewer's output for hits, about `size` bytes.
std::string HitText(size_t size) {
    std::mt19937 random(932);
    auto pick = [&random](const auto& words) { return words[random() % std::size(words)]; };
    std::string text;
    while (text.size() < size) {
        text += pick(kHeadings) + std::to_string(random() % 1000) + "\n";
        for (int lines = 1 + random() % 4; lines > 0; --lines) {
            for (int words = 10 + random() % 30; words > 0; --words) {
                text += random() % 7 == 0 ? pick(kAsciiWords) : pick(kJapaneseWords);
            }
            text += "\n";
        }
        text += "\n";
    }
    return text;
}

// The text through iconv as the console converted it: a buffer of 4 KiB at a time, appended.
std::string ThroughIconv(iconv_t cd, const std::string& sjis) {
    std::string in = sjis;
    std::string out;
    out.reserve(in.size() * 3 / 2 + 8);
    char buffer[4096];
    char* from = in.data();
    size_t fromLeft = in.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (fromLeft > 0) {
        char* to = buffer;
        size_t toLeft = sizeof buffer;
        size_t done = iconv(cd, &from, &fromLeft, &to, &toLeft);
        out.append(buffer, to - buffer);
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            printf("iconv refuses a code of the text at byte %zu\n", in.size() - fromLeft);
            exit(1);
        }
    }
    return out;
}

}  // namespace

int main() {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == (iconv_t)-1) {
        perror("iconv_open");
        return 1;
    }
    std::string text = HitText(kTextSize);
    printf("%zu bytes of Shift-JIS, converted %d times in turns\n\n", text.size(), kRounds);
    printf("| %5s | %10s | %10s | %8s | %-9s |\n", "round", "iconv (s)", "tables (s)", "ratio", "outputs");
    printf("|-------|------------|------------|----------|-----------|\n");
    std::vector<double> withIconv, withTables;
    bool same = true;
    for (int round = 1; round <= kRounds; ++round) {
        double start = Now();
        std::string byIconv = ThroughIconv(cd, text);
        withIconv.push_back(Now() - start);
        start = Now();
        std::string byTables = ConsoleSjisToUtf8(text);
        withTables.push_back(Now() - start);
        bool equal = byIconv == byTables;
        same = same && equal;
        printf("| %5d | %10.4f | %10.4f | %8.1f | %-9s |\n", round, withIconv.back(), withTables.back(),
               withIconv.back() / withTables.back(), equal ? "equal" : "DIFFERENT");
    }
    double iconvMiddle = Middle(withIconv), tablesMiddle = Middle(withTables);
    printf("\nmiddle of %d rounds: iconv %.4f s (%.0f MB/s), tables %.4f s (%.0f MB/s)\n", kRounds, iconvMiddle,
           text.size() / iconvMiddle / 1e6, tablesMiddle, text.size() / tablesMiddle / 1e6);
    if (!same) {
        printf("no ratio: the tables wrote other bytes than iconv\n");
        return 1;
    }
    printf("ratio iconv/tables %.1f\n", iconvMiddle / tablesMiddle);
    iconv_close(cd);
    return 0;
}
