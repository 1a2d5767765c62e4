// lineeditor: libedit reads the characters through a function of its own here, so that an
// interrupt, which the prompt's handler notes without restarting the read, ends the line at once
// (libedit's own reading would try the read again). It writes to a stream of its own here too,
// whose text is held with the prompt's until that function waits for a key.
#include "platform/lineeditor.h"

#include <dlfcn.h>
#include <histedit.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

#include "platform/interrupt.h"

const char* const LineEditor::kLibraryName = QZ_LIBEDIT_SONAME;

namespace {

// libedit, loaded: the functions that lines are edited with, typed as its header declares them.
struct EditLibrary {
    decltype(&el_init_fd) init;
    decltype(&el_end) end;
    decltype(&el_set) set;
    decltype(&el_wset) wideSet;
    decltype(&el_get) get;
    decltype(&el_gets) gets;
    decltype(&el_reset) reset;
    decltype(&el_line) line;
    decltype(&el_insertstr) insert;
    decltype(&history_init) historyInit;
    decltype(&history_end) historyEnd;
    decltype(&history) record;  // history(): the history's one call
};

template <typename Function>
bool Look(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

// The library, loaded at the first call and kept for the process; null, then and at every later
// call, when it cannot be, with `error` saying why.
const EditLibrary* Library(std::string& error) {
    static std::string failure;
    static const EditLibrary* loaded = [] () -> const EditLibrary* {
        void* handle = dlopen(LineEditor::kLibraryName, RTLD_NOW | RTLD_LOCAL);
        static EditLibrary library;
        if (handle == nullptr || !Look(handle, "el_init_fd", library.init) || !Look(handle, "el_end", library.end) ||
            !Look(handle, "el_set", library.set) || !Look(handle, "el_wset", library.wideSet) || !Look(handle, "el_get", library.get) ||
            !Look(handle, "el_gets", library.gets) || !Look(handle, "el_reset", library.reset) ||
            !Look(handle, "el_line", library.line) || !Look(handle, "el_insertstr", library.insert) ||
            !Look(handle, "history_init", library.historyInit) || !Look(handle, "history_end", library.historyEnd) ||
            !Look(handle, "history", library.record)) {
            const char* why = dlerror();
            failure = why != nullptr ? why : LineEditor::kLibraryName;
            return nullptr;
        }
        return &library;
    }();
    error = failure;
    return loaded;
}

// What the editor's client data points at: the prompt, the completer, and what is held for
// standard output until the editor waits for a key.
struct Client {
    std::string prompt;
    LineEditor::Completer completer;
    std::string held;
};

Client& ClientOf(EditLine* editor) {
    std::string unused;
    void* data = nullptr;
    Library(unused)->get(editor, EL_CLIENTDATA, &data);
    return *static_cast<Client*>(data);
}

char* PromptOf(EditLine* editor) { return const_cast<char*>(ClientOf(editor).prompt.c_str()); }

// What all of `words` begin with.
std::string CommonBeginning(const std::vector<std::string>& words) {
    std::string common = words.front();
    for (const std::string& word : words) {
        size_t n = 0;
        while (n < common.size() && n < word.size() && common[n] == word[n]) {
            ++n;
        }
        common.resize(n);
    }
    return common;
}

// The whole characters of the console's encoding at the start of `text`: a common beginning may
// end inside a character.
std::string WholeCharacters(const std::string& text) {
    mbstate_t state{};
    size_t whole = 0;
    for (size_t at = 0; at < text.size();) {
        size_t length = mbrlen(text.data() + at, text.size() - at, &state);
        if (length == static_cast<size_t>(-2) || length == static_cast<size_t>(-1) || length == 0) {
            break;
        }
        at += length;
        whole = at;
    }
    return text.substr(0, whole);
}

// Tab: the completer's words for the word before the cursor.
unsigned char Complete(EditLine* editor, int) {
    Client& client = ClientOf(editor);
    std::string unused;
    const EditLibrary& library = *Library(unused);
    const LineInfo* line = library.line(editor);
    std::string before(line->buffer, static_cast<size_t>(line->cursor - line->buffer));
    size_t blank = before.find_last_of(" \t");
    std::string word = blank == std::string::npos ? before : before.substr(blank + 1);
    std::vector<std::string> words = client.completer ? client.completer(word, blank == std::string::npos)
                                                      : std::vector<std::string>();
    if (words.empty()) {
        return CC_REFRESH_BEEP;
    }
    std::string common = WholeCharacters(CommonBeginning(words));
    if (common.size() > word.size() && common.compare(0, word.size(), word) == 0) {
        library.insert(editor, (common.substr(word.size()) + (words.size() == 1 ? " " : "")).c_str());
    }
    if (words.size() == 1) {
        return CC_REFRESH;
    }
    std::string listed = "\n";
    for (const std::string& candidate : words) {
        listed += candidate + "\n";
    }
    client.held += listed;
    return CC_REDISPLAY;
}

// Writes `text` to `fd` until an interrupt; false when it was not written whole.
bool WriteWhole(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR && !InterruptRequested()) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Writes out what is held for standard output, dropping what an interrupt stops; false then.
bool WriteOutHeld(std::string& held) {
    bool whole = WriteWhole(STDOUT_FILENO, held);
    held.clear();
    return whole;
}

ssize_t HoldWritten(void* held, const char* data, size_t size) {
    static_cast<std::string*>(held)->append(data, size);
    return static_cast<ssize_t>(size);
}

// A stream whose writes are appended to `held`, unbuffered, so that all of them are there by the
// time the editor waits for a key; null when it cannot be made.
FILE* HoldingStream(std::string& held) {
    FILE* stream = fopencookie(&held, "w", cookie_io_functions_t{nullptr, HoldWritten, nullptr, nullptr});
    if (stream != nullptr) {
        setvbuf(stream, nullptr, _IONBF, 0);
    }
    return stream;
}

// Reads one character of standard input, decoding the console's multibyte characters: 1 for a
// character, 0 at the end of input, -1 for an interrupt or an error.
int ReadKey(wchar_t* character) {
    mbstate_t state{};
    while (true) {
        char byte;
        ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got < 0 && errno == EINTR && !InterruptRequested()) {
            continue;
        }
        if (got <= 0) {
            return got == 0 ? 0 : -1;
        }
        size_t length = mbrtowc(character, &byte, 1, &state);
        if (length == static_cast<size_t>(-2)) {
            continue;  // more bytes of the character follow
        }
        if (length == static_cast<size_t>(-1)) {
            *character = static_cast<unsigned char>(byte);  // a byte of no character stands for itself
        }
        return 1;
    }
}

// The editor's reading of a key. What is held goes out first, in one write: the echo of the keys,
// or an answer and the next prompt. An interrupt that stopped that write,
// or that came after the line before was done with, ends the line at once, as one during the wait
// does.
//
// After a key that ends the line (Enter or Ctrl-J, which the terminal's mode swaps), editing is
// marked off (EL_EDITMODE) until ReadLine begins the next line; libedit leaves the terminal's mode
// alone while it is. So the terminal stays in the editor's mode from one line to the next: the
// keys typed while a line's answer is made wait for the next line, neither echoed nor edited by
// the terminal, and the mode is not given back to the terminal's own line editing at the end of
// each line and taken again for the next, seven calls of the terminal's driver a line.
int ReadCharacter(EditLine* editor, wchar_t* character) {
    if (!WriteOutHeld(ClientOf(editor).held) || InterruptRequested()) {
        return -1;
    }
    int got = ReadKey(character);
    if (got == 1 && (*character == L'\n' || *character == L'\r')) {
        std::string unused;
        Library(unused)->set(editor, EL_EDITMODE, 0);
    }
    return got;
}

// Makes the directories above `path` that are missing, each for the user alone.
void MakeParents(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0700);
    }
}

}  // namespace

struct LineEditor::State {
    explicit State(const EditLibrary& loaded) : library(loaded) {}
    const EditLibrary& library;
    EditLine* editor = nullptr;
    History* history = nullptr;
    std::string historyPath;
    Client client;
    FILE* output = nullptr;  // the editor's output, held in client.held
    std::string last;        // the line remembered last
};

std::unique_ptr<LineEditor> LineEditor::Open(const char* programName, std::string historyPath, int historySize,
                                             std::string& error) {
    const EditLibrary* library = Library(error);
    if (library == nullptr) {
        return nullptr;
    }
    auto state = std::unique_ptr<State>(new State(*library));
    state->output = HoldingStream(state->client.held);
    if (state->output == nullptr) {
        error = strerror(errno);
        return nullptr;
    }
    state->historyPath = std::move(historyPath);
    HistEvent event;
    state->history = library->historyInit();
    library->record(state->history, &event, H_SETSIZE, historySize);
    library->record(state->history, &event, H_LOAD, state->historyPath.c_str());
    // The terminal's modes and size are set and asked on the standard descriptors.
    state->editor =
        library->init(programName, stdin, state->output, stderr, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
    library->set(state->editor, EL_CLIENTDATA, &state->client);
    library->set(state->editor, EL_PROMPT, PromptOf);
    library->set(state->editor, EL_EDITOR, "emacs");  // before the binding, which it would undo
    // Added by its wide names, which the editor keeps as they are (the narrow call copies them and
    // never frees the copies).
    library->wideSet(state->editor, EL_ADDFN, L"qz-complete", L"complete the word", Complete);
    library->set(state->editor, EL_BIND, "^I", "qz-complete", nullptr);
    library->set(state->editor, EL_HIST, library->record, state->history);
    library->set(state->editor, EL_GETCFN, ReadCharacter);
    return std::unique_ptr<LineEditor>(new LineEditor(std::move(state)));
}

LineEditor::LineEditor(std::unique_ptr<State> state) : state_(std::move(state)) {}

LineEditor::~LineEditor() {
    WriteHeld();
    // libedit gives the terminal its modes from before back at its end only with editing marked on.
    state_->library.set(state_->editor, EL_EDITMODE, 1);
    state_->library.end(state_->editor);
    state_->library.historyEnd(state_->history);
    fclose(state_->output);
}

std::optional<std::string> LineEditor::ReadLine(const std::string& prompt) {
    state_->client.prompt = prompt;
    state_->library.set(state_->editor, EL_EDITMODE, 1);  // marked off at the end of the line before
    // The terminal in the editor's mode before the prompt is written (libedit would set it after):
    // a key typed as soon as the prompt shows is the editor's, not the terminal's own line
    // editing's, which would take Ctrl-D for the end of a line and lose it.
    TakeTerminal();
    int count = 0;
    const char* line = state_->library.gets(state_->editor, &count);
    if (line == nullptr && InterruptRequested()) {
        ClearInterrupt();
        state_->library.reset(state_->editor);  // which gives the terminal back to its own editing
        TakeTerminal();
        state_->client.held += '\n';
        return std::string();
    }
    if (line == nullptr || count <= 0) {
        return std::nullopt;
    }
    std::string text(line, static_cast<size_t>(count));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

void LineEditor::Hold(std::string_view text) { state_->client.held.append(text); }

void LineEditor::WriteHeld() { WriteOutHeld(state_->client.held); }

void LineEditor::WriteError(std::string_view text) {
    WriteHeld();
    WriteWhole(STDERR_FILENO, text);
}

void LineEditor::TakeTerminal() { state_->library.set(state_->editor, EL_PREP_TERM, 1); }

void LineEditor::SetCompleter(Completer completer) { state_->client.completer = std::move(completer); }

void LineEditor::Remember(const std::string& line) {
    if (line.empty() || line == state_->last) {
        return;
    }
    HistEvent event;
    state_->library.record(state_->history, &event, H_ENTER, line.c_str());
    state_->last = line;
}

bool LineEditor::SaveHistory() {
    if (state_->historyPath.empty()) {
        return false;
    }
    MakeParents(state_->historyPath);
    HistEvent event;
    return state_->library.record(state_->history, &event, H_SAVE, state_->historyPath.c_str()) >= 0;
}
