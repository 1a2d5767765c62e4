// console: the programs' standard output and standard error, standing in for the DOS console.
//
// Inside the programs every text is Shift-JIS. On a console whose locale is not UTF-8 (C, POSIX,
// a Shift-JIS locale) the bytes go out exactly as written. On a UTF-8 console the Shift-JIS stream
// is turned into UTF-8 by the code page 932 mapping at the moment it is flushed; codes that the
// mapping lacks are settled in console.cpp. The decoders may write a text's characters in UTF-8
// at once (ConsoleUtf8Room), in order with the rest. All writes to the two streams pass through
// here.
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

// A UTF-8 console's bytes of a stream that are in UTF-8 already, ahead of its Shift-JIS bytes:
// what those became when they were converted, and text converted straight into UTF-8 (most of a
// text's characters), which then needs no round through Shift-JIS. Written out with the
// Shift-JIS bytes when those fill their buffer, and before text written into it goes past
// kWriteSize bytes, so that a run of texts is written 64 KiB at a time as on a Shift-JIS console.
struct ConsoleUtf8Buffer {
    static constexpr size_t kWriteSize = ConsoleBuffer::kSize;
    // Room for what a full Shift-JIS buffer becomes, at most three bytes for each, after nearly
    // kWriteSize bytes.
    static constexpr size_t kSize = kWriteSize + 3 * ConsoleBuffer::kSize;
    char bytes[kSize];
    size_t used = 0;
};
extern ConsoleUtf8Buffer gConsoleUtf8Buffers[2];  // by ConsoleStream, used on a UTF-8 console
extern bool gConsoleUtf8;                         // ConsoleIsUtf8()

// ConsoleUtf8Room where the stream holds Shift-JIS bytes or has no room left.
char* ConsoleMakeUtf8Room(ConsoleStream stream, size_t size);

// Room for `size` UTF-8 bytes (at most kWriteSize) after what the stream holds, for text that is
// converted straight into it and then added by ConsoleUtf8Written; null on a Shift-JIS console,
// and where the stream ends in the first byte of a character whose second byte is still to come.
inline char* ConsoleUtf8Room(ConsoleStream stream, size_t size) {
    if (!gConsoleUtf8) {
        return nullptr;
    }
    ConsoleUtf8Buffer& buffer = gConsoleUtf8Buffers[stream];
    if (gConsoleBuffers[stream].used != 0 || buffer.used + size > ConsoleUtf8Buffer::kWriteSize) {
        return ConsoleMakeUtf8Room(stream, size);
    }
    return buffer.bytes + buffer.used;
}

// Adds the `size` bytes written at ConsoleUtf8Room to what the stream holds.
inline void ConsoleUtf8Written(ConsoleStream stream, size_t size) { gConsoleUtf8Buffers[stream].used += size; }

// Writes the ASCII byte `byte`, the same in both encodings: on a UTF-8 console among the bytes in
// UTF-8 where no Shift-JIS byte waits, so that the characters after it go there too.
inline void ConsolePutAscii(ConsoleStream stream, char byte) {
    ConsoleUtf8Buffer& buffer = gConsoleUtf8Buffers[stream];
    if (gConsoleUtf8 && gConsoleBuffers[stream].used == 0 && buffer.used < ConsoleUtf8Buffer::kWriteSize) {
        buffer.bytes[buffer.used++] = byte;
        return;
    }
    ConsolePutc(stream, byte);
}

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
