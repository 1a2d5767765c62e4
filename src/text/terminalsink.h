// terminalsink: the plain text of an answer at the prompt's terminal: keys (the headings of the
// entries) and emphasis in bold, unless the user asked for no colours (NO_COLOR), and each
// reference numbered ("→[1]さいばし"), its text noted so that typing its number looks it up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/textsink.h"

// What an answer at the prompt noted.
struct AnswerNotes {
    bool styled = true;                   // keys and emphasis in bold
    std::vector<std::string> references;  // the texts of the references, in Shift-JIS, by number from 1
};

// Writes what the plain sink writes, with the marks of the terminal.
class TerminalSink final : public ConsoleSink {
public:
    explicit TerminalSink(AnswerNotes& notes) : notes_(notes) {}

    void Text(std::string_view sjis) override;
    void Character(std::string_view full, std::string_view half) override;
    void Tab(int16_t indent) override { plain_.Tab(indent); }
    void LineEnd() override { plain_.LineEnd(); }
    void Markup(uint8_t code) override;

private:
    AnswerNotes& notes_;
    PlainSink plain_;
    bool inReference_ = false;
};
