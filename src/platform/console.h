// console: the programs' standard output and standard error, standing in for the DOS console.
//
// Inside the programs every text is Shift-JIS. On a console whose locale is not UTF-8 (C, POSIX,
// a Shift-JIS locale) the bytes go out exactly as written. On a UTF-8 console the Shift-JIS stream
// is turned into UTF-8 by the code page 932 mapping at the moment it is flushed; codes that the
// mapping lacks are settled in console.cpp. All writes to the two streams pass through here.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

enum ConsoleStream { kStdout, kStderr };

// Decides between a Shift-JIS and a UTF-8 console, by QZCONSOLE or else by the locale. Called
// once at start.
void ConsoleOpen();
bool ConsoleIsUtf8();

// Whether `stream` goes to a terminal rather than a pipe or a file.
bool ConsoleIsTerminal(ConsoleStream stream);

// The value of QZCONSOLE when it names no console encoding (the console then follows the
// locale), for the program to refuse; null otherwise.
const char* ConsoleUnknownChoice();

// The Shift-JIS bytes a stream holds before they are converted and written. They stand here so
// that the renderers' many short writes are appended without a call.
struct ConsoleBuffer {
    static constexpr size_t kSize = 1 << 16;
    char bytes[kSize];
    size_t used = 0;
};
extern ConsoleBuffer gConsoleBuffers[2];  // by ConsoleStream

// Writes out what the stream holds, but for a lead byte at its very end, then appends `text`.
void ConsoleWriteOverflow(ConsoleStream stream, std::string_view text);

inline void ConsoleWrite(ConsoleStream stream, std::string_view text) {
    ConsoleBuffer& buffer = gConsoleBuffers[stream];
    if (text.size() < ConsoleBuffer::kSize - buffer.used) {
        memcpy(buffer.bytes + buffer.used, text.data(), text.size());
        buffer.used += text.size();
        return;
    }
    ConsoleWriteOverflow(stream, text);
}

inline void ConsolePutc(ConsoleStream stream, char byte) {
    ConsoleBuffer& buffer = gConsoleBuffers[stream];
    if (buffer.used + 1 < ConsoleBuffer::kSize) {
        buffer.bytes[buffer.used++] = byte;
        return;
    }
    ConsoleWriteOverflow(stream, std::string_view(&byte, 1));
}

// Writes out what the stream holds, but for a lead byte at its very end, so that there is room.
void ConsoleMakeRoom(ConsoleStream stream);

// Room for `size` bytes (far fewer than the buffer holds) after what the stream holds, for text
// that is written there in place and then added by ConsoleWritten: the decoders convert a text's
// characters straight into the buffer.
inline char* ConsoleRoom(ConsoleStream stream, size_t size) {
    ConsoleBuffer& buffer = gConsoleBuffers[stream];
    if (size >= ConsoleBuffer::kSize - buffer.used) {
        ConsoleMakeRoom(stream);
    }
    return buffer.bytes + buffer.used;
}

// Adds the `size` bytes written at ConsoleRoom to what the stream holds.
inline void ConsoleWritten(ConsoleStream stream, size_t size) { gConsoleBuffers[stream].used += size; }

void ConsolePrintf(ConsoleStream stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void ConsoleVprintf(ConsoleStream stream, const char* format, va_list args);

// Writes a text that is already in the console's own encoding (gaiji table texts), unconverted,
// in order with everything written before it.
void ConsoleWriteAsStored(ConsoleStream stream, std::string_view text);

// Where the bytes of a stream go, converted to the console's encoding, in place of its file
// descriptor while it is set: an answer of the prompt, kept to be paged.
class ConsoleDiversion {
public:
    virtual ~ConsoleDiversion() = default;
    virtual void Write(const char* data, size_t size) = 0;
};

// Writes out what `stream` holds, then sends what follows to `diversion` (null: to the stream's
// file descriptor again).
void ConsoleDivert(ConsoleStream stream, ConsoleDiversion* diversion);

// Thrown by a write to standard output that finds an interrupt noted (platform/interrupt): what
// was not yet written out is dropped.
struct ConsoleInterrupted {};

// Converts and writes out what the stream holds. A lone lead byte left at the end is written as
// an unknown character rather than held back.
void ConsoleFlush(ConsoleStream stream);
void ConsoleFlushAll();

// The error number of the first write to `stream` that failed, or 0. After a failed write the
// stream takes no more.
int ConsoleWriteError(ConsoleStream stream);

// Writes out both streams at the end of a program and returns ConsoleWriteError(kStdout), so that
// the program can still say on standard error that its output was lost.
int ConsoleFinish();

// Turns a UTF-8 text (a keyword as typed on a UTF-8 console, the characters of a gaiji map) into
// Shift-JIS. A text that is not valid UTF-8 is left as it is. Returns false when a character has
// no Shift-JIS code: `text` then holds the text with 〓 for each such character, and
// `unmappable` the code point of the first of them.
bool ConsoleUtf8ToSjis(std::string& text, char32_t& unmappable);

// A word of the command line as a message shows it again: on a UTF-8 console its Shift-JIS form
// when it is UTF-8 and every character has one, else the word as typed.
std::string ConsoleEcho(std::string_view typed);

// A Shift-JIS text as a UTF-8 console shows it, whatever this console is: for the strings of JSON
// output.
std::string ConsoleSjisToUtf8(std::string_view sjis);
