// results: the source line and the entries of a book's lookup, plain or in a LaTeX frame.
#include "text/results.h"

#include "disc/discbook.h"
#include "gaiji/gaiji.h"
#include "platform/console.h"
#include "text/honmon.h"
#include "text/textsink.h"
#include "text/title.h"

void PrintResults(Book& book, const HitSet& hits, const Settings& settings, const GaijiOutput& gaiji) {
    if (settings.latexSwitch) {
        ConsoleWrite(kStdout, "\\documentstyle[a4j]{jarticle}\n\\begin{document}\n\n");
    }
    ConsolePrintf(kStdout, "『出典：%s』\n\n", book.Title().c_str());
    PlainSink plain;
    LatexSink latex;
    TextSink& body = settings.latexSwitch ? static_cast<TextSink&>(latex) : plain;
    Trace trace{settings.verboseSwitch};
    BodyReading reading{settings.qzgMode, settings.endMarkCount, trace};
    for (const Hit& hit : hits.Hits()) {
        if (settings.titleSwitch) {
            RenderTitle(book.File(), hits.Shown(hit), settings.qzgMode, trace, gaiji, plain);
        } else {
            RenderBody(book.File(), hit.text, reading, gaiji, body);
        }
    }
    if (settings.latexSwitch) {
        ConsoleWrite(kStdout, "\\end{document}\n\n");
    }
}
