// console: stands in for the DOS console, where every program wrote Shift-JIS.
//
// The console is UTF-8 or Shift-JIS. QZCONSOLE chooses ("utf-8"; "sjis", "shift_jis" or
// "cp932"; in any case); without it the locale that LC_ALL, LC_CTYPE or LANG names does: the
// codeset in its name, or for a name without one the codeset of the locale installed by that
// name (C and POSIX are not UTF-8).
//
// Each stream keeps the Shift-JIS bytes written to it until it is flushed (explicitly, at the
// program's end, or when its buffer is full). A Shift-JIS console gets the bytes unchanged. A
// UTF-8 console gets them converted by the code page 932 mapping of the C library (format/cp932,
// in tables), which turns the user-defined area F040-F9FC into the Private Use Area from U+E000.
// Codes the mapping lacks:
//   - the rule character 0x86A2 of the listings becomes two U+2500 (box drawings light
//     horizontal): it took two columns of the DOS display, U+2500 takes one;
//   - the display codes of the PC-9801 build become the Private Use Area range of that build
//     (DisplayCodeToUnicode, in the build's display file);
//   - any other byte or pair that does not convert becomes U+FFFD.
// Nothing is dropped: every byte of the stream is accounted for by one output character.
//
// A write that fails (a full disk, a closed pipe when SIGPIPE is ignored) is remembered with its
// error number, and nothing more is written to that stream; the program entry reports it.
#include "platform/console.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "format/cp932.h"
#include "format/sjis.h"
#include "format/utf8.h"
#include "platform/display.h"
#include "platform/interrupt.h"

ConsoleBuffer gConsoleBuffers[2];
ConsoleUtf8Buffer gConsoleUtf8Buffers[2];
bool gConsoleUtf8 = false;

namespace {

constexpr char32_t kRuleCharacter = 0x2500;
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char kGetaMark[] = "〓";  // stands for a character that cannot be shown

struct Stream {
    int fd;
    ConsoleBuffer& pending;  // Shift-JIS bytes not yet converted and written
    ConsoleUtf8Buffer& converted;  // on a UTF-8 console, the bytes before them, in UTF-8
    int writeError = 0;      // error number of the first write that failed
    ConsoleDiversion* diversion = nullptr;  // where the written bytes go instead of fd, if set
};

Stream gStreams[] = {{STDOUT_FILENO, gConsoleBuffers[kStdout], gConsoleUtf8Buffers[kStdout]},
                     {STDERR_FILENO, gConsoleBuffers[kStderr], gConsoleUtf8Buffers[kStderr]}};
const char* gUnknownChoice = nullptr;  // a value of QZCONSOLE that names no encoding

// The character written for a code that code page 932 does not convert, at `out`; returns the
// end of what was written and moves `in` past the one or two bytes it stands for.
char* PutUnconverted(const unsigned char*& in, const unsigned char* end, char* out) {
    if (end - in >= 2 && IsSjisLeadByte(in[0]) && IsSjisTrailByte(in[1])) {
        uint16_t code = static_cast<uint16_t>(in[0] << 8 | in[1]);
        in += 2;
        if (code == 0x86A2) {
            return PutUtf8(PutUtf8(out, kRuleCharacter), kRuleCharacter);
        }
        char32_t display = DisplayCodeToUnicode(code);
        return PutUtf8(out, display != 0 ? display : kReplacementCharacter);
    }
    ++in;
    return PutUtf8(out, kReplacementCharacter);
}

// Converts the complete characters from `in` up to `end` to UTF-8 at `out`, three bytes of room
// for each byte, and returns the end of what was written; `in` is left after what was converted.
// When `whole` is false, a lead byte at the very end is left for the next write; otherwise it too
// is converted.
char* PutUtf8Of(const unsigned char*& in, const unsigned char* end, char* out, bool whole) {
    while (true) {
        Cp932ToUtf8(in, end, out);
        if (in == end || (!whole && end - in == 1 && IsSjisLeadByte(*in))) {
            return out;
        }
        out = PutUnconverted(in, end, out);
    }
}

// Writes everything, waiting where a stream that does not block is full for the moment.
void WriteAll(Stream& s, const char* data, size_t size) {
    if (s.diversion != nullptr) {
        s.diversion->Write(data, size);
        return;
    }
    while (size > 0 && s.writeError == 0) {
        ssize_t written = write(s.fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready = {s.fd, POLLOUT, 0};
            poll(&ready, 1, -1);
            continue;
        }
        if (written <= 0) {
            s.writeError = written < 0 ? errno : EIO;
            return;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void WriteConverted(Stream& s) {
    if (s.converted.used > 0) {
        WriteAll(s, s.converted.bytes, s.converted.used);
        s.converted.used = 0;
    }
}

// Converts the stream's Shift-JIS bytes to UTF-8 after the bytes converted before them, but for
// a lead byte at the very end unless `whole`; what was converted is written out first where the
// new bytes might not fit.
void Convert(Stream& s, bool whole) {
    if (s.pending.used == 0) {
        return;
    }
    if (3 * s.pending.used > ConsoleUtf8Buffer::kSize - s.converted.used) {
        WriteConverted(s);
    }
    const auto* begin = reinterpret_cast<const unsigned char*>(s.pending.bytes);
    const unsigned char* rest = begin;
    char* end = PutUtf8Of(rest, begin + s.pending.used, s.converted.bytes + s.converted.used, whole);
    s.converted.used = static_cast<size_t>(end - s.converted.bytes);
    s.pending.used -= rest - begin;
    memmove(s.pending.bytes, rest, s.pending.used);
}

void Drain(Stream& s, bool whole) {
    if (!gConsoleUtf8) {
        if (s.pending.used > 0) {
            WriteAll(s, s.pending.bytes, s.pending.used);
            s.pending.used = 0;
        }
        return;
    }
    Convert(s, whole);
    WriteConverted(s);
}

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return tolower(static_cast<unsigned char>(x)) == tolower(static_cast<unsigned char>(y));
           });
}

bool IsUtf8Codeset(std::string_view codeset) { return SameLetters(codeset, "UTF-8") || SameLetters(codeset, "utf8"); }

// The codeset that a locale name such as ja_JP.UTF-8@euro gives: after its ".", before its "@".
std::string_view CodesetOfName(std::string_view name) {
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    std::string_view codeset = name.substr(dot + 1);
    return codeset.substr(0, codeset.find('@'));
}

// The name of the locale that decides the character type: the first of LC_ALL, LC_CTYPE and
// LANG that is set.
std::string_view LocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* name = getenv(variable); name != nullptr && *name != '\0') {
            return name;
        }
    }
    return {};
}

// Whether the locale asks for UTF-8: by the codeset its name gives, which is the locale's own, so
// that it need not be loaded; by the installed locale's codeset for a name without one (an alias,
// or a name such as ja_JP whose codeset is the locale's default); never for C and POSIX.
bool LocaleIsUtf8() {
    std::string_view name = LocaleName();
    if (std::string_view codeset = CodesetOfName(name); !codeset.empty()) {
        return IsUtf8Codeset(codeset);
    }
    if (name.empty() || name == "C" || name == "POSIX" || setlocale(LC_CTYPE, "") == nullptr) {
        return false;
    }
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && IsUtf8Codeset(codeset);
}

}  // namespace

void ConsoleOpen() {
    gUnknownChoice = nullptr;
    std::optional<bool> chosen;
    if (const char* choice = getenv("QZCONSOLE"); choice != nullptr && *choice != '\0') {
        if (IsUtf8Codeset(choice)) {
            chosen = true;
        } else if (SameLetters(choice, "sjis") || SameLetters(choice, "shift_jis") || SameLetters(choice, "cp932")) {
            chosen = false;
        } else {
            gUnknownChoice = choice;
        }
    }
    gConsoleUtf8 = chosen ? *chosen : LocaleIsUtf8();
}

const char* ConsoleUnknownChoice() { return gUnknownChoice; }

bool ConsoleIsUtf8() { return gConsoleUtf8; }

bool ConsoleIsTerminal(ConsoleStream stream) { return isatty(gStreams[stream].fd) == 1; }

namespace {

// An interrupt at a prompt stops an answer where the buffer is full, what it had not written yet
// dropped.
void StopWhenInterrupted(ConsoleStream stream) {
    if (stream == kStdout && InterruptRequested()) {
        gStreams[stream].pending.used = 0;
        gStreams[stream].converted.used = 0;
        throw ConsoleInterrupted();
    }
}

}  // namespace

// A full buffer is drained but for a lead byte at its very end, so there is room again.
void ConsoleWriteOverflow(ConsoleStream stream, std::string_view text) {
    Stream& s = gStreams[stream];
    StopWhenInterrupted(stream);
    while (!text.empty()) {
        size_t n = std::min(text.size(), ConsoleBuffer::kSize - s.pending.used);
        memcpy(s.pending.bytes + s.pending.used, text.data(), n);
        s.pending.used += n;
        text.remove_prefix(n);
        if (s.pending.used == ConsoleBuffer::kSize) {
            Drain(s, false);
        }
    }
}

void ConsoleMakeRoom(ConsoleStream stream) {
    StopWhenInterrupted(stream);
    Drain(gStreams[stream], false);
}

char* ConsoleMakeUtf8Room(ConsoleStream stream, size_t size) {
    Stream& s = gStreams[stream];
    StopWhenInterrupted(stream);
    Convert(s, false);
    if (s.pending.used != 0) {
        return nullptr;  // the lead byte of a character whose second byte is still to come
    }
    if (s.converted.used + size > ConsoleUtf8Buffer::kWriteSize) {
        WriteConverted(s);
    }
    return s.converted.bytes + s.converted.used;
}

void ConsoleVprintf(ConsoleStream stream, const char* format, va_list args) {
    char small[512];
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) {
        return;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        ConsoleWrite(stream, std::string_view(small, length));
        return;
    }
    std::string large(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(large.data(), large.size(), format, args);
    large.pop_back();
    ConsoleWrite(stream, large);
}

void ConsolePrintf(ConsoleStream stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ConsoleVprintf(stream, format, args);
    va_end(args);
}

void ConsoleWriteAsStored(ConsoleStream stream, std::string_view text) {
    Stream& s = gStreams[stream];
    Drain(s, true);
    WriteAll(s, text.data(), text.size());
}

void ConsoleDivert(ConsoleStream stream, ConsoleDiversion* diversion) {
    Drain(gStreams[stream], true);
    gStreams[stream].diversion = diversion;
}

int ConsoleWriteError(ConsoleStream stream) { return gStreams[stream].writeError; }

void ConsoleFlush(ConsoleStream stream) { Drain(gStreams[stream], true); }

void ConsoleFlushAll() {
    ConsoleFlush(kStdout);
    ConsoleFlush(kStderr);
}

std::string ConsoleEcho(std::string_view typed) {
    std::string word(typed);
    char32_t unmappable;
    if (ConsoleIsUtf8() && !ConsoleUtf8ToSjis(word, unmappable)) {
        return std::string(typed);
    }
    return word;
}

int ConsoleFinish() {
    ConsoleFlushAll();
    return ConsoleWriteError(kStdout);
}

bool ConsoleUtf8ToSjis(std::string& word, char32_t& unmappable) {
    const auto* begin = reinterpret_cast<const unsigned char*>(word.data());
    const auto* end = begin + word.size();
    char32_t c;
    for (const unsigned char* p = begin; p < end;) {
        size_t length = DecodeUtf8(p, end - p, c);
        if (length == 0) {
            return true;  // not UTF-8: taken as typed
        }
        p += length;
    }
    std::string sjis;
    bool mapped = true;
    for (const unsigned char* p = begin; p < end;) {
        p += DecodeUtf8(p, end - p, c);
        if (!AppendCp932(sjis, c)) {
            if (mapped) {
                unmappable = c;
            }
            mapped = false;
            sjis += kGetaMark;
        }
    }
    word = sjis;
    return mapped;
}

std::string ConsoleSjisToUtf8(std::string_view sjis) {
    std::string out(3 * sjis.size(), '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(sjis.data());
    out.resize(PutUtf8Of(in, in + sjis.size(), out.data(), true) - out.data());
    return out;
}
