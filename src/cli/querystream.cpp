// querystream: each query is run as a command line of its own: the same parse, the same run, the
// same output, so that a stream writes exactly what the separate runs write one after the other.
#include "cli/querystream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "cli/cmdline.h"
#include "cli/stopreport.h"
#include "engine/lookup.h"
#include "engine/print.h"
#include "format/sjis.h"
#include "platform/console.h"
#include "text/jsonout.h"

namespace {

// A carriage return counts as blank, so a CR LF ending adds nothing to the last unquoted word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Whether the line holds no query: nothing but blanks, or a comment.
bool PassedOver(const std::string& line) {
    // "  # note" is passed over, but in "word # note" the mark is an ordinary word of the query.
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) {
        ++first;
    }
    return first == line.size() || line[first] == '#';
}

// The stream's lines, from its file or from standard input, without their line feeds.
class LineSource {
public:
    explicit LineSource(const std::string& name) : file_(name == "-" ? stdin : fopen(name.c_str(), "rb")) {
        if (file_ == nullptr) {
            Fail(Tr("問い合わせのファイル%sが開けません．\n"), ConsoleEcho(name).c_str());
        }
    }
    ~LineSource() {
        // The buffer is the one getline allocated, or null if no line was read, which free
        // accepts.
        free(buffer_);
        if (file_ != nullptr && file_ != stdin) {
            fclose(file_);
        }
    }
    LineSource(const LineSource&) = delete;
    LineSource& operator=(const LineSource&) = delete;

    // getline reuses buffer_ and enlarges it as needed. A negative length ends the stream; a last
    // line without a line feed is still returned.
    bool Next(std::string& line) {
        ssize_t length = getline(&buffer_, &capacity_, file_);
        if (length < 0) {
            return false;
        }
        line.assign(buffer_, static_cast<size_t>(length));
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        return true;
    }

private:
    FILE* file_;
    char* buffer_ = nullptr;
    size_t capacity_ = 0;
};

}  // namespace

// Walks the line once with two states: quote holds the open quote character or 0, and inWord tells
// whether a word has begun. The text alone could not tell that, since a pair of quotes with
// nothing between them makes an empty word. Words are appended to what the vector already holds,
// and they stay there when false is returned.
bool SplitQueryLine(const std::string& line, bool shiftJis, std::vector<std::string>& words) {
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        // A two-byte character is taken whole: its trail byte may be that of a backslash.
        if (shiftJis && i + 1 < line.size() && IsSjisLeadByte(static_cast<uint8_t>(c)) &&
            IsSjisTrailByte(static_cast<uint8_t>(line[i + 1]))) {
            // In 0x95 0x5C the second byte would otherwise be read as a backslash and take the
            // next character with it.
            word.append(line, i, 2);
            inWord = true;
            ++i;
            continue;
        }
        if (quote == '\'') {
            quote = c == '\'' ? 0 : quote;
            if (c != '\'') {
                word += c;
            }
        } else if (quote == '"') {
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                // Steps onto the escaped character and keeps it without its backslash; before any
                // other character the backslash stays as text.
                word += line[++i];
            } else if (c == '"') {
                quote = 0;
            } else {
                word += c;
            }
        } else if (IsBlank(c)) {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            // Quotes do not end a word, so ab'c d'e is the single word "abc de".
            inWord = true;
            if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '\\' && i + 1 < line.size()) {
                word += line[++i];
            } else {
                word += c;
            }
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return quote == 0;
}

void ParseQueryLine(const std::vector<std::string>& words, const std::string& line, const Settings& command,
                    Settings& settings, KeyList& keyList) {
    // The split appends to this copy, so words.size() below is the index of the line's first word:
    // 2 after two command words.
    std::vector<std::string> query = words;
    if (!SplitQueryLine(line, !ConsoleIsUtf8(), query)) {
        FailUsage(Tr("問い合わせの行の引用符が閉じていません．\n"));
    }
    // Only these two fields are carried over from the command's settings; the rest depends on its
    // words being parsed again with each line.
    settings.drivePath = command.drivePath;
    settings.answerNotes = command.answerNotes;
    ParseCmdLine(query, words.size(), settings, keyList);
}

int RunQueryLine(Session& session, const std::vector<std::string>& words, const std::string& line,
                 const Settings& command, JsonLines* json, const StopPlace& place, size_t& hits) {
    int status = kExitNormal;
    try {
        Settings settings;
        KeyList keyList;
        ParseQueryLine(words, line, command, settings, keyList);
        RunLookup(session, settings, keyList, json, hits);
    } catch (const Stop& stop) {
        // Lines gathered before the stop are written out ahead of its message.
        if (json != nullptr) {
            json->Flush();
        }
        ReportStop(stop, command.programName, place);
        status = stop.status;
    } catch (const std::bad_alloc&) {
        Stop stop;
        stop.message = Tr(msg::kNoMemory);
        ReportStop(stop, command.programName, place);
        status = kExitFailure;
    }
    return status;
}

int RunQueryStream(Session& session, const std::vector<std::string>& words, const Settings& settings,
                   ConsoleReporter& reporter) {
    LineSource source(settings.queriesName);
    std::unique_ptr<JsonLines> json = settings.jsonSwitch ? std::make_unique<JsonLines>() : nullptr;
    int highest = kExitNormal;
    std::string line;
    for (int number = 1; source.Next(line); ++number) {
        if (PassedOver(line)) {
            continue;
        }
        std::string where = settings.queriesName + ":" + std::to_string(number);
        // Warnings raised during the lookup go through the reporter, which must know the line
        // before the query runs.
        reporter.SetPlace(StopPlace{true, where});
        if (json != nullptr) {
            json->SetQuery(number);
        }
        size_t hits = 0;
        int status = RunQueryLine(session, words, line, settings, json.get(), StopPlace{true, where}, hits);
        if (json != nullptr) {
            // Written for a stopped query as well, with its status and the hits counted up to
            // then.
            WriteJsonSummary(*json, status, hits);
            json->Flush();
        }
        highest = std::max(highest, status);
    }
    // The reporter outlives the stream, so later warnings must not name its last line.
    reporter.SetPlace(kOnCommandLine);
    return highest;
}
