// lineeditor: the lines typed at a terminal, with editing and a history kept in a file, read with
// libedit (its emacs bindings). An interrupt (Ctrl-C) abandons the line being typed.
//
// What goes to standard output, the editor's echo and prompt as well as the text given to Hold,
// is held until the editor waits for a key, and then written at once: an answer and the next
// prompt reach the terminal in one write. Each write to a pseudo-terminal wakes the kernel's
// worker that passes it to the other side. The terminal stays in the editor's
// mode from one line to the next, rather than in the terminal's own line editing between them.
//
// The library is not linked but opened when the prompt starts, so that the runs without a prompt
// do not load it, nor libtinfo, libbsd and libmd, which it brings along.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LineEditor {
public:
    // The file name of the library that lines are edited with: the SONAME of the libedit that
    // the programs were built with. It is opened (dlopen) when the first editor is, and kept.
    static const char* const kLibraryName;

    // An editor on standard input and output whose history is read from `historyPath` (when it
    // names a file that can be read) and holds at most `historySize` lines; null when the library
    // cannot be loaded, with `error` saying why in the dynamic linker's words (or, short of memory,
    // when the editor's output cannot be held).
    static std::unique_ptr<LineEditor> Open(const char* programName, std::string historyPath, int historySize,
                                            std::string& error);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // The next line, without its line end, after `prompt`; none at the end of input (Ctrl-D).
    // A line abandoned by an interrupt comes back empty. The terminal is in the editor's mode from
    // before the prompt is written until the end of input: keys typed while a line's answer is
    // made are neither echoed nor edited by the terminal itself but wait for the next line.
    std::optional<std::string> ReadLine(const std::string& prompt);

    // Text for standard output, held with the editor's own output until the editor next waits
    // for a key (an interrupt while it is written stops it there).
    void Hold(std::string_view text);

    // Writes out what is held now: before anything reaches the terminal another way.
    void WriteHeld();

    // Writes `text` to standard error at once, after what is held.
    void WriteError(std::string_view text);

    // What Tab offers for the word before the cursor (the text after the last blank before it):
    // the words that may stand there. One is put in place of the word; of several, what they all
    // begin with, and they are listed below the line.
    using Completer = std::function<std::vector<std::string>(const std::string& word, bool lineStart)>;
    void SetCompleter(Completer completer);

    // Adds `line` to the history, unless it repeats the line before it.
    void Remember(const std::string& line);

    // Writes the history to its file, making the file's directory where it is missing; false
    // when it cannot be written.
    bool SaveHistory();

private:
    struct State;
    explicit LineEditor(std::unique_ptr<State> state);
    // Puts the terminal in the editor's mode: output is written as ever (line ends and all), keys
    // are no longer echoed by the terminal itself.
    void TakeTerminal();
    std::unique_ptr<State> state_;
};
