// A book file for the renderers: text stream bytes at a text position of a temporary file, the
// settings of one case, and the units of the stream spelled readably.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/extern.h"
#include "engine/print.h"
#include "format/bookformat.h"
#include "format/sjis.h"
#include "gaiji/gaiji.h"
#include "platform/discfile.h"
#include "search/hitlist.h"
#include "tempdir.h"
#include "text/honmon.h"
#include "text/textsink.h"

namespace booktext {

// Any bytes, for codes a literal cannot hold readably (NUL among them).
inline std::string Bytes(std::initializer_list<int> bytes) {
    std::string text;
    for (int b : bytes) {
        text += static_cast<char>(b);
    }
    return text;
}

// The JIS codes of a Shift-JIS text of two-byte characters (the sources' literals are
// Shift-JIS), as the book stores them.
inline std::string Jis(const std::string& sjis) {
    std::string jis = sjis;
    for (size_t i = 0; i + 1 < jis.size(); i += 2) {
        auto first = static_cast<unsigned char>(jis[i]);
        auto second = static_cast<unsigned char>(jis[i + 1]);
        SjisToJisPair(first, second);
        jis[i] = static_cast<char>(first);
        jis[i + 1] = static_cast<char>(second);
    }
    return jis;
}

inline std::string Esc(int code) { return Bytes({0x1F, code}); }
inline std::string Tab(int p1, int p2) { return Bytes({0x1F, 0x09, p1, p2}); }
inline std::string KeyStart() { return Bytes({0x1F, 0x41, 0x00, 0x00}); }

// The settings a case runs under; everything else keeps its default.
struct Mode {
    bool latex = false;
    int16_t endMarks = 1;
    bool qzg = false;
    bool verbose = false;
};

// Each test gets a fresh book file; a case's mode gives the settings of its run.
class BookTextTest : public ::testing::Test {
protected:
    // A new book file holding `text` from byte (block - 1) * 2048 + offset, NUL bytes before it
    // and nothing after it.
    void PlaceText(const std::string& text, uint32_t block = 1, uint16_t offset = 0) {
        file_.reset();
        std::string bytes(BlockOffset(block) + offset, '\0');
        qztest::WriteFileBytes(dir_ / "book", bytes + text);
        file_ = DiscFile::Open(dir_ / "book");
        ASSERT_NE(file_, nullptr);
    }

    void Use(const Mode& mode) {
        settings_ = Settings();
        settings_.latexSwitch = mode.latex;
        settings_.endMarkCount = mode.endMarks;
        settings_.qzgMode = mode.qzg;
        settings_.verboseSwitch = mode.verbose;
    }

    Trace TraceOf() const { return Trace{settings_.verboseSwitch}; }

    // The sink that the settings' output goes to: LaTeX with -to, else plain text.
    TextSink& Sink() { return settings_.latexSwitch ? static_cast<TextSink&>(latex_) : plain_; }

    // The gaiji output of a book without fonts or table: the bracket forms.
    GaijiOutput Gaiji() const { return GaijiOutput(settings_); }

    // The body text at `at` of the book file, decoded under the settings: plain text by the
    // decoder made for the plain sink, LaTeX by the one for any sink, as the viewer decodes them.
    void Body(Position at) {
        BodyReading reading{settings_.qzgMode, settings_.endMarkCount, TraceOf()};
        if (settings_.latexSwitch) {
            RenderBody(*file_, at, reading, Gaiji(), Sink());
        } else {
            RenderBody(*file_, at, reading, Gaiji(), plain_);
        }
    }

    qztest::TempDir dir_;
    std::unique_ptr<DiscFile> file_;
    Settings settings_;

private:
    PlainSink plain_;
    LatexSink latex_;
};

}  // namespace booktext
