// jis: the book writer's text encodings. Books store Japanese text as two-byte JIS X 0208 codes;
// the writer takes its texts as UTF-8.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace mkbook {

// A text that a book cannot hold (a character without a JIS X 0208 code, bad UTF-8).
struct EncodingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// UTF-8 to Shift-JIS by the code page 932 mapping; throws EncodingError.
std::string SjisFromUtf8(std::string_view utf8);

// Shift-JIS back to UTF-8; throws EncodingError.
std::string Utf8FromSjis(std::string_view sjis);

// Shift-JIS text to JIS X 0208 codes. Every character must be a two-byte one whose JIS code has
// both bytes in 0x21-0x7E; throws EncodingError otherwise.
std::string JisFromSjis(std::string_view sjis);

// UTF-8 to JIS X 0208 codes by way of Shift-JIS, under the same rule (ASCII letters are given in
// their full-width forms).
std::string JisFromUtf8(std::string_view utf8);

}  // namespace mkbook
