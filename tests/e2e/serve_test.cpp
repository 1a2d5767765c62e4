// The local web page over the loopback: the API's search answers exactly the objects that --json
// writes, a book's texts are escaped wherever the page or the API writes them, requests that are
// no request of the page get a 4xx answer and the server goes on, and SIGTERM ends it with status 0.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "jsonlines.h"
#include "source.h"

namespace qztest {
namespace {

// A book whose text and title hold what HTML and JSON must escape: the text in half-width
// characters, the title in bytes that a QZG-mode run takes as they are (GiveHostileTitle).
const char8_t kHostileSource[] = u8R"([disc]
layout = catalog

[book]
number = 1
title = TITLE
directory = HOSTILE
index = forward-kana grouped
[entry]
head = {half}<b>{/half}なべ
kana = なべ
> {half}"quoted" & <i>tagged '{/half}
)";

// Eleven bytes, one more than the ten of the full-width TITLE they replace, so the write in
// GiveHostileTitle also covers the byte after the title.
constexpr char kHostileTitle[] = "<script>\"&'";

// The catalog of `disc` with the book writer's title TITLE made the bytes of kHostileTitle.
void GiveHostileTitle(const std::filesystem::path& disc) {
    // Opening for both reading and writing without truncation keeps the rest of the catalog, so
    // the title can be overwritten in place.
    std::fstream catalog(disc / "CATALOG", std::ios::in | std::ios::out | std::ios::binary);
    // The iterators read through the stream's buffer and set no end-of-file state on the stream
    // itself, so the seek and the write below still work.
    std::string bytes((std::istreambuf_iterator<char>(catalog)), std::istreambuf_iterator<char>());
    size_t at = bytes.find("\x23\x54\x23\x49\x23\x54\x23\x4C\x23\x45");  // TITLE, full width in JIS
    // In a helper a fatal assertion returns from the helper alone, and only a void function may
    // hold one; the calling test goes on.
    ASSERT_NE(at, std::string::npos);
    catalog.seekp(static_cast<std::streamoff>(at));
    catalog.write(kHostileTitle, sizeof kHostileTitle - 1);
}

// Percent-encodes each byte that is no ASCII letter or digit: な is E3 81 AA in UTF-8 and becomes
// %E3%81%AA, a space becomes %20. The unsigned char keeps bytes from 0x80 up valid for isalnum and
// two digits long in the output.
std::string Encoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        char escape[4];
        snprintf(escape, sizeof escape, "%%%02X", c);
        out += isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(escape);
    }
    return out;
}

// `qz WORDS --serve 0`, its URL read from its first line of output, ended by SIGTERM.
class Server {
public:
    // Takes the words by value because the child adds to them and passes pointers into them. If
    // the pipe or the fork fails, the port stays or becomes -1, which callers check through
    // Port().
    Server(std::vector<std::string> words, const std::filesystem::path& home) {
        int output[2];
        if (pipe(output) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(output[1], STDOUT_FILENO);
            close(output[0]);
            // The first word is the program's own path, as argv[0] must be. With port 0 the real
            // port is known only from the URL that the server writes.
            words.insert(words.begin(), QZ_PATH);
            words.insert(words.end(), {"--serve", "0"});
            std::vector<char*> argv;
            // The pointers lead into the strings of words, so words must not change from here
            // until execve, which also needs the null at the end.
            for (std::string& word : words) {
                argv.push_back(word.data());
            }
            argv.push_back(nullptr);
            std::string cache = "XDG_CACHE_HOME=" + (home / "cache").string();
            std::string data = "XDG_DATA_HOME=" + (home / "data").string();
            // This is the whole environment of the server; nothing is inherited. JsonRun names the
            // same cache and data directories, so a command-line run works under the same
            // conditions as the suite's server.
            char* environment[] = {const_cast<char*>("LC_ALL=C.UTF-8"), cache.data(), data.data(), nullptr};
            execve(QZ_PATH, argv.data(), environment);
            // Reached only if execve fails. _exit leaves without running the exit handlers or
            // flushing the output buffers that the child copied from the test process.
            _exit(127);
        }
        // The parent must give up its write end: otherwise a server that dies before writing its
        // URL would give no end of file, and ReadPort would wait out its timeout.
        close(output[1]);
        port_ = ReadPort(output[0]);
        close(output[0]);
    }

    // Ends the server; its exit status.
    int Stop() {
        // This value does not count as a normal exit, so Stop returns -1 when there is no process
        // to end. A server killed by the signal gives -1 too; 0 means that it handled SIGTERM and
        // exited by itself.
        int status = -1;
        // The check matters beyond a failed fork: kill with -1 would signal every process the user
        // may signal. Resetting pid_ below makes a second call harmless, such as the destructor's
        // after an explicit Stop.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Server() { Stop(); }

    int Port() const { return port_; }

    // Each request has a client of its own. The result holds no response if the connection failed,
    // so tests check it before reading from it where that could be in doubt.
    httplib::Result Get(const std::string& target, const httplib::Headers& headers = {}) const {
        httplib::Client client("127.0.0.1", port_);
        return client.Get(target.c_str(), headers);
    }

private:
    // The port of the URL the server writes first ("http://127.0.0.1:PORT/").
    static int ReadPort(int fd) {
        std::string line;
        char c;
        pollfd waiting{fd, POLLIN, 0};
        // Reads byte by byte up to the line end. The ten seconds apply to each byte, not to the
        // line; a timeout, an error or end of file also ends the loop, and what was read so far is
        // then parsed.
        while (poll(&waiting, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        int port = 0;
        return sscanf(line.c_str(), "http://127.0.0.1:%d/", &port) == 1 ? port : -1;
    }

    pid_t pid_ = -1;
    int port_ = -1;
};

// One server for the suite, on a shelf of the sample disc and the hostile one.
class ServeTest : public ::testing::Test {
protected:
    // The discs are written before the server starts on them. Their order on the shelf matters:
    // the tests address the sample disc as book 1 and the hostile one as book 2.
    static void SetUpTestSuite() {
        dir_ = new TempDir();
        mkbook::WriteDisc(SampleDisc(), dir_->path() / "kitchen");
        mkbook::WriteDisc(mkbook::CompileSource(U8(kHostileSource)).disc, dir_->path() / "hostile");
        shelf_ = {"--shelf", (dir_->path() / "kitchen").string(), "--shelf", (dir_->path() / "hostile").string()};
        server_ = new Server(shelf_, dir_->path());
        ASSERT_GT(server_->Port(), 0);
    }

    static void TearDownTestSuite() {
        // Stopping here rather than in the destructor lets the exit status be checked, and the
        // server has ended before its directory object is deleted.
        EXPECT_EQ(server_->Stop(), 0);  // it ends cleanly
        delete server_;
        delete dir_;
    }

    static httplib::Result Get(const std::string& target, const httplib::Headers& headers = {}) {
        return server_->Get(target, headers);
    }

    // The objects that `qz --json` writes for `words` on the same shelf.
    static std::vector<Json> JsonRun(const std::vector<std::string>& words) {
        // The shelf comes first, so book numbers in words mean the same books as in the server's
        // API.
        std::vector<std::string> arguments = shelf_;
        arguments.emplace_back("--json");
        arguments.insert(arguments.end(), words.begin(), words.end());
        RunOptions options;
        options.environment = {"LC_ALL=C.UTF-8", "XDG_CACHE_HOME=" + (dir_->path() / "cache").string(),
                               "XDG_DATA_HOME=" + (dir_->path() / "data").string()};
        RunResult run = RunProgram(QZ_PATH, arguments, options);
        std::vector<std::string> faults;
        std::vector<Json> objects = ParseJsonLines(run.out, faults);
        // A non-fatal check, since a fatal one cannot stand in a function that returns a value.
        EXPECT_TRUE(faults.empty());
        return objects;
    }

    static inline TempDir* dir_ = nullptr;
    static inline std::vector<std::string> shelf_;
    static inline Server* server_ = nullptr;
};

// The query's kind parameter corresponds to the asterisk on the command line: forward puts it
// after each keyword, backward before it. A space in q separates keywords, so the query す さ with
// kind=forward equals the words す* and さ*.
struct SearchCase {
    std::string query;  // the parameters of /api/search
    std::vector<std::string> words;  // the same search on the command line
};

TEST_F(ServeTest, ApiSearchAnswersWhatJsonOutputWrites) {
    const SearchCase cases[] = {
        {"q=" + Encoded(U8(u8"なべ")), {U8(u8"なべ")}},
        {"q=" + Encoded(U8(u8"は")) + "&kind=forward", {U8(u8"は*")}},
        {"q=" + Encoded(U8(u8"し")) + "&kind=backward&book=1", {"-b", "1", U8(u8"*し")}},
        {"q=" + Encoded(U8(u8"はし")) + "&headings=1", {"-t", U8(u8"はし")}},
        {"q=" + Encoded(U8(u8"す さ")) + "&kind=forward", {U8(u8"す*"), U8(u8"さ*")}},
        {"q=" + Encoded(U8(u8"鍋")) + "&fulltext=1", {"--fulltext", U8(u8"鍋")}},
        {"q=" + Encoded(U8(u8"ぞうすい")), {U8(u8"ぞうすい")}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.query);
        httplib::Result answer = Get("/api/search?" + c.query);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200);
        EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json; charset=utf-8");
        Json body = Json::parse(answer->body);
        std::vector<Json> expected = JsonRun(c.words);
        // Compared as arrays, so the order of the hits counts as well as their contents.
        EXPECT_EQ(body["hits"], Json(expected));
        // This holds together with the line above only while all hits of a case fit in one answer.
        EXPECT_EQ(body["total"], expected.size());
    }
}

TEST_F(ServeTest, AnEntryByPositionAndPagesOfHits) {
    Json all = Json::parse(Get("/api/search?q=" + Encoded(U8(u8"か")) + "&kind=forward&book=1")->body);
    // Three hits at least, so that the hit at index 1, fetched alone below, is neither the first
    // nor the last.
    ASSERT_GE(all["hits"].size(), 3u);
    // first counts from zero: first=1 with count=1 gives just the second hit, while total still
    // counts all matches.
    Json second = Json::parse(Get("/api/search?q=" + Encoded(U8(u8"か")) + "&kind=forward&book=1&first=1&count=1")->body);
    EXPECT_EQ(second["hits"], Json::array({all["hits"][1]}));
    EXPECT_EQ(second["total"], all["total"]);

    const Json& hit = all["hits"][0];
    // Writes a position as the API takes it, block and offset with a colon between, such as
    // 12:340.
    auto place = [](const Json& at) { return std::to_string(at["block"].get<int>()) + ":" + std::to_string(at["offset"].get<int>()); };
    Json entry = Json::parse(Get("/api/entry?book=1&text=" + place(hit["position"]["text"]) +
                                 "&heading=" + place(hit["position"]["heading"]))->body);
    EXPECT_EQ(entry, hit);

    Json completions = Json::parse(Get("/api/complete?book=1&prefix=" + Encoded(U8(u8"みそ")))->body);
    EXPECT_EQ(completions["completions"], Json::array({U8(u8"みそ【味噌】"), U8(u8"みそしる【味噌汁】")}));
}

TEST_F(ServeTest, AnEntryOpenedFromTheHitsLeadsBackToTheSameSearch) {
    std::string list = Get("/?q=" + Encoded(U8(u8"なべ")) + "&book=a")->body;
    size_t href = list.find("<a class=\"hit\" href=\"");
    ASSERT_NE(href, std::string::npos);
    href += strlen("<a class=\"hit\" href=\"");
    std::string link = list.substr(href, list.find('"', href) - href);
    // The link names the list's choice of book as from, not as book, so that the entry page can
    // tell it from the book of the entry itself.
    EXPECT_EQ(link.find("&amp;book=a"), std::string::npos);
    EXPECT_NE(link.find("&amp;from=a"), std::string::npos);
    std::string target;
    // Undoes the HTML escaping of the ampersand, the only escape handled here: the loop copies the
    // ampersand and skips the four characters after it, giving the target a browser would request.
    for (size_t at = 0; at < link.size(); ++at) {
        bool amp = link.compare(at, 5, "&amp;") == 0;
        target += link[at];
        at += amp ? 4 : 0;
    }
    std::string entry = Get(target)->body;
    EXPECT_NE(entry.find("<a rel=\"up\" href=\"/?q=" + Encoded(U8(u8"なべ")) + "&amp;book=a\">"), std::string::npos);
}

TEST_F(ServeTest, AGaijiIsItsGlyphDrawn) {
    httplib::Result image = Get("/api/gaiji?book=1&code=A122&width=full");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status, 200);
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/svg+xml");
    EXPECT_NE(image->body.find("<svg"), std::string::npos);
    httplib::Result page = Get("/?q=" + Encoded(U8(u8"ほっけ")) + "&book=1");
    EXPECT_NE(page->body.find("src=\"/api/gaiji?book=1&amp;code=A122&amp;width=full\""), std::string::npos);
    // A code of valid form gets 404 here, unlike the two zero bytes among the refused requests
    // below, which get 400.
    EXPECT_EQ(Get("/api/gaiji?book=1&code=B000&width=full")->status, 404);
}

TEST_F(ServeTest, ABooksTextIsEscaped) {
    Json hit = Json::parse(Get("/api/search?book=2&q=" + Encoded(U8(u8"なべ")))->body)["hits"][0];
    // The API returns the characters as they are in the book; parsing has already undone the JSON
    // escapes. Escaping for HTML is checked on the pages below.
    EXPECT_EQ(hit["text"], "<b>" + U8(u8"なべ") + "\n\"quoted\" & <i>tagged '\n\n");
    std::string entry = Get("/entry?book=2&text=" + std::to_string(hit["position"]["text"]["block"].get<int>()) + ":" +
                            std::to_string(hit["position"]["text"]["offset"].get<int>()))->body;
    EXPECT_NE(entry.find("&lt;b&gt;"), std::string::npos);
    EXPECT_NE(entry.find("&quot;quoted&quot; &amp; &lt;i&gt;tagged &#39;"), std::string::npos);
    std::string list = Get("/?q=" + Encoded(U8(u8"なべ")) + "&book=2")->body;
    EXPECT_NE(list.find("&lt;b&gt;" + U8(u8"なべ")), std::string::npos);
    EXPECT_EQ(list.find("<b>"), std::string::npos);
}

// A title in bytes that a QZG-mode run takes as they are shows as text on the page and in the
// API, and the page may run only its own script.
TEST(ServeTitleTest, AHostileTitleIsEscapedAndRunsNothing) {
    TempDir dir;
    mkbook::WriteDisc(mkbook::CompileSource(U8(kHostileSource)).disc, dir.path() / "hostile");
    // The title must be changed before the server starts, so that it cannot have read the old one.
    GiveHostileTitle(dir.path() / "hostile");
    Server server({"-qzg", "-d", (dir.path() / "hostile").string()}, dir.path());
    ASSERT_GT(server.Port(), 0);
    EXPECT_EQ(Json::parse(server.Get("/api/books")->body)["books"][0]["title"], kHostileTitle);
    for (const std::string& target : {std::string("/"), std::string("/about?book=1")}) {
        SCOPED_TRACE(target);
        httplib::Result page = server.Get(target);
        ASSERT_EQ(page->status, 200);
        // The quote is part of the search because a page may hold script elements of its own; only
        // the title has a quote right after the tag.
        EXPECT_EQ(page->body.find("<script>\""), std::string::npos);
        EXPECT_NE(page->body.find("&lt;script&gt;&quot;&amp;&#39;"), std::string::npos);
        EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
    }
    EXPECT_EQ(server.Stop(), 0);
}

struct HostileCase {
    std::string target;
    int status;
};

TEST_F(ServeTest, RequestsThatAreNoneOfThePagesGetA4xxAndTheServerGoesOn) {
    std::string keywords;
    // Builds a+a+a and so on: 10000 letters and 9999 plus signs, 19999 characters. Its first 1999
    // characters are 1000 keywords, which are refused with 400 instead of 414.
    for (int i = 0; i < 10000; ++i) {
        keywords += (i > 0 ? "+" : "") + std::string("a");
    }
    const HostileCase cases[] = {
        {"/../etc/passwd", 404},
        {"/%2e%2e/%2e%2e/etc/passwd", 404},
        {"/etc/passwd", 404},
        {"/api/../../etc/passwd", 404},
        {"/?q=%E3%81", 400},
        {"/?q=%ZZ", 400},
        {"/?q=%", 400},
        {"/api/search?q=" + keywords, 414},
        {"/api/search?q=" + keywords.substr(0, 1999), 400},
        {"/api/search?q=-tg+table", 400},
        {"/api/search?q=a&book=..%2F..%2Fetc", 400},
        {"/api/search?q=a&kind=shell", 400},
        {"/api/search?q=a&count=100000", 400},
        {"/api/entry?book=1&text=4000000:0", 404},
        {"/api/entry?book=1&text=1:9999", 404},
        {"/api/entry?book=9&text=1:0", 422},
        {"/api/gaiji?book=1&code=%00%00&width=full", 400},
        {"/api/nothing", 404},
    };
    for (const HostileCase& c : cases) {
        // Cut short because the longest target would fill the trace with thousands of characters.
        SCOPED_TRACE(c.target.substr(0, 80));
        httplib::Result answer = Get(c.target);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
    }
    // The request reaches the loopback address, yet a Host header naming another site is refused.
    EXPECT_EQ(Get("/", {{"Host", "attacker.example"}})->status, 403);
    httplib::Client client("127.0.0.1", server_->Port());
    EXPECT_EQ(client.Post("/api/search", "q=a", "application/x-www-form-urlencoded")->status, 405);
    // Asked last, so that it shows the server still answering after all the refused requests.
    EXPECT_EQ(Get("/api/books")->status, 200);
}

TEST(ServeCommandLineTest, AnAddressThatIsNoneIsACommandLineError) {
    // In turn: no number, too many colons, a port above 65535, no host before the colon, and a
    // bracket left open.
    for (const char* address : {"port", "1:2:3", "70000", ":80", "[::1"}) {
        SCOPED_TRACE(address);
        RunResult run = RunProgram(QZ_PATH, {"-d", ".", "--serve", address});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("--serve"), std::string::npos);
    }
}

}  // namespace
}  // namespace qztest
