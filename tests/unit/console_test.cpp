// The console: what reaches standard output of the Shift-JIS bytes the viewer writes, on a UTF-8
// console (converted when flushed) and on a Shift-JIS one (unchanged).
#include "platform/console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "capture.h"
#include "text.h"

namespace {

using mkbook::U8;

// Sets LC_ALL to `value` and lets the console read the locale again.
void OpenConsoleIn(const char* value) {
    setenv("LC_ALL", value, 1);
    ConsoleOpen();
}

// The console of the whole test program is a Shift-JIS one (gtest's main never opens it), and
// so it is left: the C locale, and LC_ALL as the test found it.
class ConsoleOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ConsoleFlushAll();
        if (const char* value = getenv("LC_ALL")) {
            savedLcAll_ = value;
        }
    }
    void TearDown() override {
        ConsoleFlushAll();
        OpenConsoleIn("C");
        if (savedLcAll_) {
            setenv("LC_ALL", savedLcAll_->c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
    }

private:
    std::optional<std::string> savedLcAll_;
};

class Utf8ConsoleOutputTest : public ConsoleOutputTest {
protected:
    void SetUp() override {
        ConsoleOutputTest::SetUp();
        OpenConsoleIn("C.UTF-8");
        ASSERT_TRUE(ConsoleIsUtf8()) << "the C.UTF-8 locale is needed";
    }
};

// What one write and a flush put on standard output.
std::string Written(const std::string& sjis) {
    return CaptureStdout([&] {
        ConsoleWrite(kStdout, sjis);
        ConsoleFlush(kStdout);
    });
}

const std::string kReplacement = U8(u8"\uFFFD");

struct Conversion {
    const char* name;
    std::string sjis;  // as written
    std::string utf8;  // what a UTF-8 console shows
};

// The unit tests link the DOS/V display, which maps nothing of its own: what does not convert
// by code page 932 is the rule character or U+FFFD.
const Conversion kConversions[] = {
    {"kanji, kana, half-width katakana", "亜漢字あア\xB1", U8(u8"亜漢字あアｱ")},
    {"ASCII, backslash and tilde included", "a\\~\t\n", "a\\~\t\n"},
    {"a trail byte 0x5C is no backslash", "表\\", U8(u8"表\\")},
    {"first user-defined code", "\xF0\x40", U8(u8"\uE000")},
    {"last user-defined code", "\xF9\xFC", U8(u8"\uE757")},
    {"first code of the second user-defined row", "\xF0\x9F", U8(u8"\uE05E")},
    // one box-drawing character for each two-byte rule character
    {"rule character: two columns wide", "\x86\xA2", U8(u8"──")},
    {"rule line", "\x86\xA2\x86\xA2\x86\xA2", U8(u8"──────")},
    {"rule among text", "a\x86\xA2" "b", U8(u8"a──b")},
    // a lead and a trail byte the code page lacks stand for one character
    {"unassigned pair", "a\x85\x40" "b", "a" + kReplacement + "b"},
    {"PC-9801 display code in the DOS/V build", "\xEB\x9F\xEC\x9E", kReplacement + kReplacement},
    {"lead byte before a byte that is no trail", "\x88 a", kReplacement + " a"},
    {"lead byte before 0x7F", "\x88\x7F", kReplacement + "\x7F"},
    {"single byte 0xA0", "a\xA0" "b", "a" + kReplacement + "b"},
    {"single byte 0xFD", "a\xFD" "b", "a" + kReplacement + "b"},
    {"single byte 0x80", "\x80", kReplacement},
    // nothing is held back at a flush: the lead byte is an unknown character of its own
    {"lone lead byte at the end", "a\x88", "a" + kReplacement},
    {"lone user-defined lead byte at the end", "\xF0", kReplacement},
    {"a character after an unconverted one", "\xFD亜", kReplacement + U8(u8"亜")},
};

TEST_F(Utf8ConsoleOutputTest, ShiftJisIsConvertedByCodePage932) {
    for (const Conversion& c : kConversions) {
        EXPECT_EQ(Written(c.sjis), c.utf8) << c.name;
    }
}

TEST_F(ConsoleOutputTest, ShiftJisConsoleGetsTheBytesUnchanged) {
    OpenConsoleIn("C");
    ASSERT_FALSE(ConsoleIsUtf8());
    for (const Conversion& c : kConversions) {
        EXPECT_EQ(Written(c.sjis), c.sjis) << c.name;
    }
}

// A buffer that fills up is written out in the middle of the writes. A lead byte that ends it
// waits for its trail byte; a full buffer that ends in a whole character (亜 ends in 0x9F, a
// byte of the lead range) keeps nothing back. The write, the one-byte and the in-place paths
// fill it.
TEST_F(Utf8ConsoleOutputTest, CharacterAcrossTheEndOfAFullBufferStaysWhole) {
    struct Case {
        const char* name;
        size_t before;      // ASCII bytes written first
        std::string sjis;   // then this two-byte character
        std::string utf8;
    };
    const size_t full = ConsoleBuffer::kSize;
    const Case cases[] = {
        {"kanji, lead byte last in the buffer", full - 1, "亜", U8(u8"亜")},
        {"user-defined code, lead byte last", full - 1, "\xF0\x40", U8(u8"\uE000")},
        {"rule character, lead byte last", full - 1, "\x86\xA2", U8(u8"──")},
        {"kanji, trail byte last in the buffer", full - 2, "亜", U8(u8"亜")},
        {"kanji, lead byte last after one drain", 2 * full - 1, "亜", U8(u8"亜")},
    };
    for (const Case& c : cases) {
        std::string expected = std::string(c.before, 'a') + c.utf8 + "z";
        EXPECT_EQ(CaptureStdout([&] {
                      ConsoleWrite(kStdout, std::string(c.before, 'a'));
                      ConsoleWrite(kStdout, c.sjis);
                      ConsoleWrite(kStdout, "z");
                      ConsoleFlush(kStdout);
                  }),
                  expected)
            << c.name << " (ConsoleWrite)";
        EXPECT_EQ(CaptureStdout([&] {
                      for (size_t i = 0; i < c.before; ++i) {
                          ConsolePutc(kStdout, 'a');
                      }
                      for (char byte : c.sjis + "z") {
                          ConsolePutc(kStdout, byte);
                      }
                      ConsoleFlush(kStdout);
                  }),
                  expected)
            << c.name << " (ConsolePutc)";
        EXPECT_EQ(CaptureStdout([&] {
                      ConsoleWrite(kStdout, std::string(c.before, 'a'));
                      for (char byte : c.sjis + "z") {
                          *ConsoleRoom(kStdout, 1) = byte;
                          ConsoleWritten(kStdout, 1);
                      }
                      ConsoleFlush(kStdout);
                  }),
                  expected)
            << c.name << " (ConsoleRoom)";
    }
}

// One write larger than the whole buffer goes through it in pieces without losing a character
// at the seams.
TEST_F(Utf8ConsoleOutputTest, WriteLargerThanTheBufferKeepsEveryCharacter) {
    std::string sjis = "a";
    std::string utf8 = "a";
    while (sjis.size() < 3 * ConsoleBuffer::kSize) {
        sjis += "亜\xF0\x40\x86\xA2";
        utf8 += U8(u8"亜\uE000──");
    }
    EXPECT_EQ(Written(sjis), utf8);
}

// Text written in UTF-8 in place (as the decoders write a text's characters) goes out in order
// with the Shift-JIS around it: after the Shift-JIS bytes written before it, which are converted
// first, however many they are; and not while they end in a lead byte whose trail byte is still
// to come. A Shift-JIS console takes no text in UTF-8.
TEST_F(Utf8ConsoleOutputTest, TextInUtf8GoesOutInOrderWithTheShiftJis) {
    auto putInUtf8 = [](const std::string& utf8) {
        char* room = ConsoleUtf8Room(kStdout, utf8.size());
        if (room != nullptr) {
            memcpy(room, utf8.data(), utf8.size());
            ConsoleUtf8Written(kStdout, utf8.size());
        }
        return room != nullptr;
    };
    EXPECT_EQ(CaptureStdout([&] {
                  ConsoleWrite(kStdout, "a亜");
                  EXPECT_TRUE(putInUtf8(U8(u8"あ")));
                  ConsolePutAscii(kStdout, '\n');
                  ConsoleWrite(kStdout, "ア");
                  EXPECT_TRUE(putInUtf8(U8(u8"イ")));
                  ConsoleFlush(kStdout);
              }),
              U8(u8"a亜あ\nアイ"));
    EXPECT_EQ(CaptureStdout([&] {
                  ConsoleWrite(kStdout, "\x88");
                  EXPECT_FALSE(putInUtf8(U8(u8"あ")));
                  ConsoleWrite(kStdout, "\x9F");
                  EXPECT_TRUE(putInUtf8(U8(u8"あ")));
                  ConsoleFlush(kStdout);
              }),
              U8(u8"亜あ"));
    std::string sjis, utf8;
    while (sjis.size() + 2 < ConsoleBuffer::kSize) {
        sjis += "亜";
        utf8 += U8(u8"亜");
    }
    EXPECT_EQ(CaptureStdout([&] {
                  ConsoleWrite(kStdout, sjis);
                  for (size_t i = 0; i < 3 * ConsoleBuffer::kSize; i += 3) {
                      EXPECT_TRUE(putInUtf8(U8(u8"あ")));
                  }
                  ConsoleFlush(kStdout);
              }),
              utf8 + [] {
                  std::string many;
                  for (size_t i = 0; i < 3 * ConsoleBuffer::kSize; i += 3) {
                      many += U8(u8"あ");
                  }
                  return many;
              }());
    OpenConsoleIn("C");
    EXPECT_EQ(CaptureStdout([&] {
                  EXPECT_FALSE(putInUtf8("a"));
                  ConsolePutAscii(kStdout, '\n');
                  ConsoleFlush(kStdout);
              }),
              "\n");
}

}  // namespace
