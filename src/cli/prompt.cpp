// prompt: the lines are read with the line editor (platform/lineeditor), its history kept in
// $XDG_STATE_HOME/qz/history; each answer goes to the console through an `Answer`, which pages it
// when it is taller than the terminal. The console's streams go through the line editor, so that
// what the terminal shows keeps its order while standard output is held for the next prompt.
// Ctrl-C abandons the line being typed or the answer being written, and the prompt comes back;
// Ctrl-D and :q end it.
#include "cli/prompt.h"

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/answer.h"
#include "cli/cmdline.h"
#include "cli/querystream.h"
#include "cli/stopreport.h"
#include "engine/lookup.h"
#include "engine/print.h"
#include "platform/console.h"
#include "platform/datadirs.h"
#include "platform/interrupt.h"
#include "platform/language.h"
#include "platform/lineeditor.h"
#include "text/jsonout.h"
#include "text/terminalsink.h"

namespace {

constexpr int kHistorySize = 1000;
constexpr size_t kNeighbours = 5;        // the keys shown on either side of a word not found

constexpr const char* kCommands[] = {":books", ":book", ":t", ":json", ":q", ":help"};

constexpr const char* kCommandHelp[] = {
    N_(":books      本棚またはCD-ROMの文献を表示する"),
    N_(":book N     文献を選ぶ(番号、ディスク/ディレクトリ名、a; :bookだけで元に戻す)"),
    N_(":t          表題モードを切り替える"),
    N_(":json       JSON Lines出力を切り替える"),
    N_(":q          終了する(Ctrl-Dでも)"),
    N_(":help       この説明を表示する"),
};

std::string HistoryPath() {
    std::string state = UserStateDirectory();
    return state.empty() ? "" : state + "/qz/history";
}

// What a run writes on a stream that the prompt keeps to itself: the headings that Tab offers.
class Kept : public ConsoleDiversion {
public:
    void Write(const char* data, size_t size) override { text.append(data, size); }
    std::string text;
};

// The words of `words` that begin with `word`.
std::vector<std::string> Beginning(const std::vector<std::string>& words, const std::string& word) {
    std::vector<std::string> found;
    for (const std::string& candidate : words) {
        if (candidate.compare(0, word.size(), word) == 0) {
            found.push_back(candidate);
        }
    }
    return found;
}

// A Shift-JIS text as the console writes it.
std::string InConsole(const std::string& sjis) { return ConsoleIsUtf8() ? ConsoleSjisToUtf8(sjis) : sjis; }

// The headwords of the headings that a run of -t wrote: each heading up to its "【", the source
// lines and blank lines passed over, each once, at most `most`.
std::vector<std::string> Headwords(const std::string& headings, const std::string& source, size_t most) {
    std::vector<std::string> words;
    for (size_t at = 0; at < headings.size() && words.size() < most;) {
        size_t end = headings.find('\n', at);
        std::string line = headings.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? headings.size() : end + 1;
        std::string word = line.substr(0, line.find(InConsole("【")));
        if (!word.empty() && line.rfind(source, 0) != 0 &&
            std::find(words.begin(), words.end(), word) == words.end()) {
            words.push_back(word);
        }
    }
    return words;
}

// A stream of the console at the prompt, through the line editor: standard output held with the
// editor's own output, standard error written at once after it.
class ThroughEditor : public ConsoleDiversion {
public:
    ThroughEditor(LineEditor& editor, ConsoleStream stream) : editor_(editor), stream_(stream) {}

    void Write(const char* data, size_t size) override {
        std::string_view text(data, size);
        if (stream_ == kStdout) {
            editor_.Hold(text);
        } else {
            editor_.WriteError(text);
        }
    }

private:
    LineEditor& editor_;
    ConsoleStream stream_;
};

// Whether the answers are in bold where the book marks keys and emphasis: unless NO_COLOR is set
// and not empty.
bool StyledAnswers() {
    const char* noColour = getenv("NO_COLOR");
    return noColour == nullptr || *noColour == '\0';
}

// What the prompt's commands have set: the options that every lookup at the prompt gets.
struct PromptModes {
    bool headingsOnly = false;  // :t
    bool json = false;          // :json
    std::string book;           // :book N; empty: the command line's choice
};

class Prompt {
public:
    Prompt(Session& session, std::vector<std::string> words, const Settings& settings, ConsoleReporter& reporter,
           LineEditor& editor)
        : session_(session), words_(std::move(words)), settings_(settings), reporter_(reporter), editor_(editor),
          output_(editor, kStdout), errors_(editor, kStderr), styled_(StyledAnswers()) {
        modes_.headingsOnly = settings.titleSwitch;
        modes_.json = settings.jsonSwitch;
        // The modes stand for these words of the command line, which :t and :json turn on and off.
        std::erase_if(words_, [](const std::string& word) {
            return word == "-t" || word == "-title" || word == "--json";
        });
        reporter_.SetPlace(StopPlace{true, ""});
        editor_.SetCompleter([this](const std::string& word, bool lineStart) { return Candidates(word, lineStart); });
        ConsoleDivert(kStdout, &output_);
        ConsoleDivert(kStderr, &errors_);
    }

    ~Prompt() {
        ConsoleDivert(kStdout, nullptr);
        ConsoleDivert(kStderr, nullptr);
        editor_.SetCompleter(nullptr);
        reporter_.SetPlace(kOnCommandLine);
    }

    void Run() {
        while (std::optional<std::string> line = editor_.ReadLine(settings_.programName + "> ")) {
            std::string typed = Trimmed(*line);
            editor_.Remember(typed);
            if (typed == ":q") {
                break;
            }
            if (!typed.empty()) {
                Act(typed);
            }
        }
        ConsoleWrite(kStdout, "\n");
        ConsoleFlush(kStdout);
        editor_.SaveHistory();
    }

private:
    static std::string Trimmed(const std::string& line) {
        size_t first = line.find_first_not_of(" \t");
        size_t last = line.find_last_not_of(" \t");
        return first == std::string::npos ? "" : line.substr(first, last - first + 1);
    }

    void Act(const std::string& typed) {
        // The line end of Enter shows before the line's work, which may take its time; what the
        // work writes to standard output is held, to go out with the next prompt.
        editor_.WriteHeld();
        if (typed == ":help") {
            for (const char* line : kCommandHelp) {
                ConsolePrintf(kStdout, "%s\n", Tr(line));
            }
        } else if (typed == ":t") {
            modes_.headingsOnly = !modes_.headingsOnly;
        } else if (typed == ":json") {
            modes_.json = !modes_.json;
        } else if (typed == ":book" || typed.rfind(":book ", 0) == 0) {
            modes_.book = Trimmed(typed.substr(5));
        } else if (typed == ":books") {
            AnswerQuery(Joined({"-bc"}), "");
        } else if (typed.front() == ':') {
            ConsolePrintf(kStderr, Tr("%s: '%s'というコマンドはありません(:helpで一覧)．\n"), settings_.programName.c_str(),
                          ConsoleEcho(typed).c_str());
        } else if (std::optional<std::string> chosen = Chosen(typed)) {
            AnswerQuery(Joined({}), "'" + InConsole(*chosen) + "'");
        } else if (AnswerQuery(Joined({}), typed) == 0) {
            ShowNeighbours(Joined({}), typed);
        }
        ConsoleFlushAll();
        // Cleared after the line's work, not before it: a Ctrl-C typed just after Enter is meant
        // for the answer.
        ClearInterrupt();
    }

    // The text of the reference numbered `typed` in the answer before, if it is such a number.
    std::optional<std::string> Chosen(const std::string& typed) const {
        if (typed.size() > 4 || typed.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        size_t number = std::stoul(typed);
        if (number < 1 || number > choices_.size()) {
            return std::nullopt;
        }
        return choices_[number - 1];
    }

    // What Tab offers for `word`: after "-" the options a line may hold, at the start of the line
    // after ":" the prompt's commands, else the headwords of the chosen books that begin with the
    // word, in index order, as many as the terminal shows.
    std::vector<std::string> Candidates(const std::string& word, bool lineStart) {
        if (word.empty()) {
            return {};
        }
        if (word.front() == '-') {
            return Beginning(LineOptionWords(), word);
        }
        if (word.front() == ':') {
            return lineStart ? Beginning(std::vector<std::string>(std::begin(kCommands), std::end(kCommands)), word)
                             : std::vector<std::string>();
        }
        Kept headings, messages;
        ConsoleDivert(kStdout, &headings);
        ConsoleDivert(kStderr, &messages);
        size_t hits = 0;
        try {
            std::vector<std::string> words = Joined({"-t"});
            RunQueryLine(session_, words, "'" + word + "*'", settings_, nullptr, StopPlace{true, ""}, hits);
            ConsoleFlushAll();
        } catch (const ConsoleInterrupted&) {
            ClearInterrupt();
        }
        ConsoleDivert(kStdout, &output_);
        ConsoleDivert(kStderr, &errors_);
        return Headwords(headings.text, InConsole("『出典："), static_cast<size_t>(TerminalRows() - 2));
    }

    // The command line of a lookup: the program's words, the modes, and `more`.
    std::vector<std::string> Joined(std::vector<std::string> more) const {
        std::vector<std::string> words = words_;
        if (modes_.headingsOnly) {
            words.push_back("-t");
        }
        if (modes_.json) {
            words.push_back("--json");
        }
        if (!modes_.book.empty()) {
            words.insert(words.end(), {"-b", modes_.book});
        }
        words.insert(words.end(), more.begin(), more.end());
        return words;
    }

    // After a lookup of `line` that found nothing: the keys next to where its word would stand in
    // the index, numbered, so that typing a number looks one up.
    void ShowNeighbours(const std::vector<std::string>& words, const std::string& line) {
        std::vector<std::string> keys;
        try {
            Settings settings;
            KeyList keyList;
            ParseQueryLine(words, line, settings_, settings, keyList);
            if (!settings.jsonSwitch) {
                keys = KeysNear(session_, settings, keyList, kNeighbours);
            }
        } catch (const Stop&) {
            return;  // the lookup has said what was wrong
        }
        if (keys.empty()) {
            return;
        }
        ConsoleWrite(kStdout, Tr("見つかりませんでした．索引でその前後にある語:\n"));
        for (size_t i = 0; i < keys.size(); ++i) {
            ConsolePrintf(kStdout, "  [%zu] %s\n", i + 1, keys[i].c_str());
        }
        ConsoleFlush(kStdout);
        choices_ = std::move(keys);
    }

    // Runs the lookup of `line` after `words`, its answer kept and paged; returns the hits it
    // found, or -1 when it stopped or was interrupted.
    long AnswerQuery(const std::vector<std::string>& words, const std::string& line) {
        Answer answer(editor_);
        ConsoleDivert(kStdout, &answer);
        JsonLines json;
        AnswerNotes notes;
        notes.styled = styled_;
        Settings command = settings_;
        command.answerNotes = &notes;
        size_t hits = 0;
        int status = kExitFailure;
        try {
            status = RunQueryLine(session_, words, line, command, modes_.json ? &json : nullptr, StopPlace{true, ""}, hits);
            json.Flush();
            ConsoleFlush(kStdout);
        } catch (const ConsoleInterrupted&) {
            // the answer is abandoned: what it wrote so far is dropped with it
        }
        ConsoleDivert(kStdout, &output_);
        if (InterruptRequested()) {
            ClearInterrupt();
            ConsoleWrite(kStdout, "\n");
            return -1;
        }
        answer.Finish();
        ClearInterrupt();
        if (!notes.references.empty()) {
            choices_ = std::move(notes.references);
        }
        return status == kExitNormal ? static_cast<long>(hits) : -1;
    }

    Session& session_;
    std::vector<std::string> words_;
    const Settings& settings_;
    ConsoleReporter& reporter_;
    LineEditor& editor_;
    ThroughEditor output_, errors_;
    const bool styled_;
    PromptModes modes_;
    // The texts that a number typed looks up: the last answer's references, or the keys next to a
    // word not found.
    std::vector<std::string> choices_;
};

}  // namespace

int RunPrompt(Session& session, const std::vector<std::string>& words, const Settings& settings,
              ConsoleReporter& reporter) {
    if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) {
        Settings stream = settings;
        stream.queriesName.assign(1, '-');  // standard input (assigned so, GCC 12 warns of a literal here wrongly)
        return RunQueryStream(session, words, stream, reporter);
    }
    // The line editor reads the terminal's characters in the locale's encoding.
    setlocale(LC_CTYPE, "");
    std::string error;
    std::unique_ptr<LineEditor> editor = LineEditor::Open(settings.programName.c_str(), HistoryPath(), kHistorySize, error);
    if (editor == nullptr) {
        Fail(Tr("行を編集するライブラリ%sを読み込めません(%s)．\n"), LineEditor::kLibraryName, ConsoleEcho(error).c_str());
    }
    CatchInterrupt();
    struct sigaction ignore = {}, before;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);  // a pager the user leaves early takes no more
    Prompt(session, words, settings, reporter, *editor).Run();
    sigaction(SIGPIPE, &before, nullptr);
    RestoreInterrupt();
    return kExitNormal;
}
