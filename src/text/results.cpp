// results: the source line and the entries of a book's lookup, plain, in a LaTeX frame, or as the
// prompt's terminal shows them.
#include "text/results.h"

#include "disc/discbook.h"
#include "gaiji/gaiji.h"
#include "platform/console.h"
#include "text/honmon.h"
#include "text/terminalsink.h"
#include "text/textsink.h"
#include "text/title.h"

namespace {

// How many hits ahead the text of a hit is asked for: hits whose texts lie far apart in the book
// file then wait for memory together rather than one by one.
constexpr size_t kPrefetchDistance = 16;

// The body text at `at`, to the prompt's terminal when `decorated` is set, in LaTeX when
// `latexSwitch`, else in plain text.
void RenderEntry(DiscFile& file, Position at, const BodyReading& reading, const GaijiOutput& gaiji, bool latexSwitch,
                 PlainSink& plain, LatexSink& latex, TextSink* decorated) {
    if (decorated != nullptr) {
        RenderBody(file, at, reading, gaiji, *decorated);
    } else if (latexSwitch) {
        RenderBody(file, at, reading, gaiji, latex);
    } else {
        RenderBody(file, at, reading, gaiji, plain);
    }
}

}  // namespace

void PrintResults(Book& book, const HitSet& hits, const Settings& settings, const GaijiOutput& gaiji) {
    if (settings.latexSwitch) {
        ConsoleWrite(kStdout, "\\documentstyle[a4j]{jarticle}\n\\begin{document}\n\n");
    }
    ConsolePrintf(kStdout, "『出典：%s』\n\n", book.Title().c_str());
    PlainSink plain;
    LatexSink latex;
    AnswerNotes unused;
    TerminalSink terminal(settings.answerNotes != nullptr ? *settings.answerNotes : unused);
    TextSink* decorated = settings.answerNotes != nullptr && !settings.latexSwitch ? &terminal : nullptr;
    Trace trace{settings.verboseSwitch};
    BodyReading reading{settings.qzgMode, settings.endMarkCount, trace};
    const HitVector& list = hits.Hits();
    for (size_t i = 0; i < list.size(); ++i) {
        if (i + kPrefetchDistance < list.size()) {
            const Hit& later = list[i + kPrefetchDistance];
            book.File().Prefetch(FileOffset(settings.titleSwitch ? hits.Shown(later) : later.text));
        }
        if (settings.titleSwitch) {
            RenderTitle(book.File(), hits.Shown(list[i]), settings.qzgMode, trace, gaiji, plain);
        } else {
            RenderEntry(book.File(), list[i].text, reading, gaiji, settings.latexSwitch, plain, latex, decorated);
        }
    }
    if (settings.latexSwitch) {
        ConsoleWrite(kStdout, "\\end{document}\n\n");
    }
}
