// The prompt of --interactive, driven through a pseudo-terminal as a user at a terminal drives
// it; and without a terminal, a stream of queries on standard input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "terminal.h"

namespace qztest {
namespace {

namespace fs = std::filesystem;

const std::string kPrompt = "qz> ";

// What a terminal shows of a program's output: its line ends without the carriage returns that
// the terminal adds.
std::string Shown(std::string text) {
    std::erase(text, '\r');
    return text;
}

const std::string kBold = "\x1b[1m";
const std::string kNormal = "\x1b[0m";

// An answer at the prompt as plain output writes it: without bold and the numbers of references.
std::string Plain(std::string answer) {
    for (const std::string& mark : {kBold, kNormal, std::string("[1]"), std::string("[2]")}) {
        for (size_t at = answer.find(mark); at != std::string::npos; at = answer.find(mark)) {
            answer.erase(at, mark.size());
        }
    }
    return answer;
}

// The sample disc, a place for the prompt's history, and the prompt on a UTF-8 terminal.
class PromptTest : public testing::Test {
protected:
    std::vector<std::string> Environment(const std::string& pager, const std::string& noColour) const {
        return {"LC_ALL=C.UTF-8", "XDG_STATE_HOME=" + state_.path().string(), "PAGER=" + pager, "NO_COLOR=" + noColour};
    }

    std::unique_ptr<TerminalSession> Start(const std::string& pager = "", int rows = 24,
                                           const std::string& noColour = "") const {
        auto session = std::make_unique<TerminalSession>(QZ_PATH, std::vector<std::string>{"-d", disc_.path(), "--interactive"},
                                                         Environment(pager, noColour), state_.path().string(), rows);
        EXPECT_EQ(session->ReadUntil(kPrompt), kPrompt);
        return session;
    }

    // What a run of its own writes for `arguments` on the sample disc, on a UTF-8 console.
    std::string Alone(const std::vector<std::string>& arguments) const {
        std::vector<std::string> words = {"-d", disc_.path()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return RunQz(kDosV, words, {"LC_ALL=C.UTF-8"}).out;
    }

    DiscDir disc_{SampleDisc()};
    TempDir state_;
};

// Types `line` and Enter; what the terminal shows until the next prompt, but for the echoed line.
// (Keys that arrive before the line editor has taken the terminal over are echoed by the
// terminal as well.)
std::string Answer(TerminalSession& session, const std::string& line) {
    session.Type(line + "\r");
    std::string shown = Shown(session.ReadUntil("\n" + kPrompt));
    EXPECT_EQ(shown.rfind(line + "\n", 0), 0u) << shown;
    while (shown.rfind(line + "\n", 0) == 0) {
        shown.erase(0, line.size() + 1);
    }
    return shown;
}

TEST_F(PromptTest, LookupsOneAfterAnotherWithModesAndHistory) {
    const std::string hashi = U8(u8"はし");
    const std::string ka = U8(u8"か*");
    {
        auto session = Start();
        // Keys in bold, references numbered; the number looks the reference up.
        std::string answer = Answer(*session, hashi);
        EXPECT_EQ(Plain(answer), Alone({hashi}) + kPrompt);
        EXPECT_NE(answer.find(kBold + hashi + U8(u8"【箸】") + kNormal), std::string::npos) << answer;
        EXPECT_NE(answer.find(U8(u8"→[1]さいばし")), std::string::npos) << answer;
        EXPECT_EQ(Plain(Answer(*session, "1")), Alone({U8(u8"さいばし")}) + kPrompt);
        EXPECT_EQ(Answer(*session, "-t " + ka), Alone({"-t", ka}) + kPrompt);
        // A word that is not there: the keys next to its place in the index, and a number
        // choosing one of them.
        EXPECT_EQ(Answer(*session, U8(u8"はしら")),
                  U8(u8"見つかりませんでした．索引でその前後にある語:\n  [1] ハシ\n  [2] ハジ\n  [3] バター\n") + kPrompt);
        EXPECT_EQ(Plain(Answer(*session, "3")), Alone({U8(u8"バター")}) + kPrompt);
        EXPECT_EQ(Answer(*session, ":t"), kPrompt);
        EXPECT_EQ(Answer(*session, hashi), Alone({"-t", hashi}) + kPrompt);
        EXPECT_EQ(Answer(*session, ":t"), kPrompt);
        EXPECT_EQ(Answer(*session, ":json"), kPrompt);
        EXPECT_EQ(Answer(*session, hashi), Alone({"--json", hashi}) + kPrompt);
        EXPECT_EQ(Answer(*session, ":json"), kPrompt);
        EXPECT_EQ(Answer(*session, ":books"), Alone({"-bc"}) + kPrompt);
        // Tab lists the headwords that the index has for the beginning typed, in its order, and
        // completes an option or a command that is the only one to begin so.
        session->Type(U8(u8"か") + "\t");
        std::string listed = Shown(session->ReadUntil(kPrompt + U8(u8"か")));
        EXPECT_NE(listed.find(U8(u8"\nかいとう\nかき\nかし\nかじ\nかつおぶし\n")), std::string::npos) << listed;
        session->Type("\x15-ti\t");
        EXPECT_NE(Shown(session->ReadUntil("-title ")).find("-title "), std::string::npos);
        session->Type(U8(u8"はし") + "\r");
        EXPECT_EQ(Shown(session->ReadUntil("\n" + kPrompt)).find(Alone({"-t", U8(u8"はし")})) == std::string::npos, false);
        session->Type(":jso\t");
        EXPECT_NE(Shown(session->ReadUntil(":json ")).find(":json "), std::string::npos);
        session->Type("\x15");
        // Ctrl-C abandons the line being typed; the next line is read as ever.
        session->Type(U8(u8"ないことば"));
        session->ReadUntil(U8(u8"ば"));
        session->Type("\x03");
        EXPECT_EQ(Shown(session->ReadUntil(kPrompt)), "\n" + kPrompt);
        EXPECT_EQ(Plain(Answer(*session, hashi)), Alone({hashi}) + kPrompt);
        std::string unknown = Answer(*session, ":x");
        EXPECT_NE(unknown.find(":x"), std::string::npos) << unknown;
        EXPECT_NE(Answer(*session, ":help").find(":books"), std::string::npos);
        session->Type("\x04");
        session->ReadUntil("\n");
        EXPECT_EQ(session->Wait(), 0);
    }
    // The history was written at the end and is read by the next prompt: Up brings back the last
    // line typed.
    std::ifstream history(state_.path() / "qz/history");
    std::stringstream kept;
    kept << history.rdbuf();
    EXPECT_NE(kept.str().find(ka), std::string::npos) << kept.str();
    auto again = Start();
    again->Type("\x1b[A");
    std::string recalled = Shown(again->ReadUntil(":help"));
    again->Type("\r");
    EXPECT_NE(Shown(again->ReadUntil(kPrompt)).find(":books"), std::string::npos) << recalled;
    again->Type(":q\r");
    again->ReadUntil("\n");
    EXPECT_EQ(again->Wait(), 0);
}

// NO_COLOR leaves the answers without bold; references are still numbered.
TEST_F(PromptTest, NoColourMeansNoBold) {
    auto session = Start("", 24, "1");
    std::string answer = Answer(*session, U8(u8"はし"));
    EXPECT_EQ(answer.find(kBold), std::string::npos) << answer;
    EXPECT_EQ(Plain(answer), Alone({U8(u8"はし")}) + kPrompt);
}

// An answer taller than the terminal goes through the pager; a short one does not.
TEST_F(PromptTest, TallAnswersGoThroughThePager) {
    const fs::path paged = state_.path() / "paged";
    auto session = Start("cat > '" + paged.string() + "'", 8);
    const std::string ka = U8(u8"か*");
    EXPECT_EQ(Answer(*session, "-t " + ka), kPrompt);
    std::ifstream written(paged);
    std::stringstream text;
    text << written.rdbuf();
    EXPECT_EQ(text.str(), Alone({"-t", ka}));
    EXPECT_EQ(Answer(*session, "-t " + U8(u8"はし")), Alone({"-t", U8(u8"はし")}) + kPrompt);
    // Ctrl-C while the pager holds the answer ends the pager and brings the prompt back.
    auto waiting = Start("echo paging; sleep 30", 8);
    waiting->Type("-t " + ka + "\r");
    waiting->ReadUntil("paging");
    waiting->Type("\x03");
    EXPECT_NE(Shown(waiting->ReadUntil(kPrompt)).find(kPrompt), std::string::npos);
    EXPECT_EQ(Answer(*waiting, ":t"), kPrompt);
}

// Keys typed as soon as the prompt shows are the line editor's: the terminal is in its mode by
// then, so that a Ctrl-D typed at once ends the prompt (the terminal's own line editing would take
// it for the end of a line and lose it). The moment between the prompt and the editor's mode
// would be short, so every one of many prompts is looked at as soon as it shows.
TEST_F(PromptTest, TheEditorHasTheKeysOnceThePromptShows) {
    auto session = Start();
    EXPECT_TRUE(session->Editing());
    for (int line = 1; line <= 300; ++line) {
        session->Type("\r");
        session->ReadUntil("\n" + kPrompt);
        ASSERT_TRUE(session->Editing()) << "at the prompt after line " << line;
    }
    session->Type("\x04");
    session->ReadUntil("\n");
    EXPECT_EQ(session->Wait(), 0);
}

// Keys typed before the answer to the line before them has come are not lost: they are the next
// lines, each shown after its prompt, and a Ctrl-D among them ends the prompt once the answers
// before it are out.
TEST_F(PromptTest, KeysTypedAheadOfTheAnswersAreTheNextLines) {
    auto session = Start();
    const std::string hashi = U8(u8"はし");
    const std::string butter = U8(u8"バター");
    session->Type(hashi + "\r" + butter + "\r\x04");
    std::string shown = Shown(session->ReadUntil("\x01"));  // all that is written until the end
    EXPECT_EQ(session->Wait(), 0);
    EXPECT_EQ(Plain(shown),
              hashi + "\n" + Alone({hashi}) + kPrompt + butter + "\n" + Alone({butter}) + kPrompt + "^D\n");
}

// However the prompt ends, the terminal has its own line editing back: after :q, which ends its
// line with Enter, as after Ctrl-D at an empty line or after a lookup.
TEST_F(PromptTest, TheTerminalHasItsLineEditingBackAtTheEnd) {
    for (const std::string& keys : {std::string(":q\r"), std::string("\x04"), U8(u8"はし") + "\r\x04"}) {
        auto session = Start();
        session->Type(keys);
        session->ReadUntil("\x01");  // all that is written until the end
        EXPECT_EQ(session->Wait(), 0) << keys;
        EXPECT_FALSE(session->Editing()) << keys;
    }
}

// Without a terminal the lines of standard input are a query stream.
TEST(PromptStreamTest, WithoutATerminalTheLinesAreAQueryStream) {
    DiscDir disc(SampleDisc());
    TempDir place;
    const fs::path queries = place.path() / "queries.txt";
    std::ofstream(queries) << "はし\n-t か*\n-e x はし\n# a comment\n-t -ck はし\n";
    RunOptions options;
    options.stdinFile = queries;
    RunResult prompt = RunProgram(QZ_PATH, {"-d", disc.path(), "--interactive"}, options);
    RunResult stream = RunQz(kDosV, {"-d", disc.path(), "--queries", queries.string()});
    EXPECT_EQ(prompt.status, stream.status);
    EXPECT_EQ(prompt.out, stream.out);
    std::string err = stream.err;
    for (size_t at = err.find(queries.string()); at != std::string::npos; at = err.find(queries.string())) {
        err.replace(at, queries.string().size(), "-");
    }
    EXPECT_EQ(prompt.err, err);
    RunResult both = RunQz(kDosV, {"-d", disc.path(), "--interactive", "--queries", queries.string()});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, UsageText(kDosV, "オプション'--interactive'と'--queries'は一緒に使えません．\n"));
}

}  // namespace
}  // namespace qztest
