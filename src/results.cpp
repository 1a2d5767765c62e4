// results: the source line and the entries of a book run, plain or in a LaTeX frame.
#include "results.h"

#include "catalog.h"
#include "extern.h"
#include "honmon.h"
#include "platform/console.h"
#include "title.h"

void PrintResults(const HitList& list) {
    if (gSettings.latexSwitch) {
        ConsoleWrite(kStdout, "\\documentstyle[a4j]{jarticle}\n\\begin{document}\n\n");
    }
    ConsolePrintf(kStdout, "『出典：%s』\n\n", gBook.title.c_str());
    for (const Hit& hit : list.hits) {
        if (gSettings.titleSwitch) {
            RenderTitle(hit.block, hit.offset);
        } else {
            RenderBody(hit.block, hit.offset);
        }
    }
    if (gSettings.latexSwitch) {
        ConsoleWrite(kStdout, "\\end{document}\n\n");
    }
}
