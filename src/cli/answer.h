// answer: an answer of the prompt, on its way to the terminal. It is kept (the console diverted
// into it) until it is known whether it is taller than the terminal: then it goes through the
// user's pager ($PAGER, run by the shell; set empty: none; else less -R where less is on the
// path), else at its end to the line editor's output, written with the next prompt. An answer
// longer than 1 MiB goes to the pager at once, or without one to the terminal as it comes, so
// that it is never held whole. An interrupt stops its writing; one that comes while the pager
// holds it ends the pager.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/console.h"

class LineEditor;
class Pager;

// The lines of the terminal on standard output; 24 where it does not say.
int TerminalRows();

class Answer : public ConsoleDiversion {
public:
    // An answer for the terminal whose output `editor` holds.
    explicit Answer(LineEditor& editor);
    ~Answer() override;

    void Write(const char* data, size_t size) override;

    // Writes out what is kept, through the pager when it is taller than the terminal.
    void Finish();

private:
    int Lines() const;
    // Sends what is kept and what follows to the pager, or without one to the terminal.
    void Page();

    LineEditor& editor_;
    std::string kept_;
    std::unique_ptr<Pager> pager_;
    bool direct_ = false;  // no pager could be started: written to the terminal as it comes
};
