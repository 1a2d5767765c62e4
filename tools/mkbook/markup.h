// markup: the readable notation of a source file for the escapes of a text stream.
//
//   {b} {/b}          emphasis          1F12 1F13
//   {sub} {/sub}      subscript         1F06 1F07
//   {sup} {/sup}      superscript       1F0E 1F0F
//   {key} {/key}      key               1F41 0000 1F61; {key XXXX} gives the two parameter bytes
//   {ref} {/ref}      reference         1F42 1F62
//   {half} {/half}    half-width run    1F04 1F05
//   {nobr} {/nobr}    no line break     1F10 1F11
//   {tab N}           tab to indent N   1F09 and "N + 1" in BCD (N from -1 to 9998)
//   {br}              line end          1F0A
//   {esc XX}          any escape        1F XX (hexadecimal)
//   {raw XX XX ...}   any bytes         (hexadecimal, blanks between bytes optional)
//   {gaiji XXXX}      gaiji code        the code's two bytes (hexadecimal)
//   {{                a "{" of the text
// Everything else is text: JIS characters, with ASCII and half-width katakana widened.
// Each opening tag must be closed, in order, within the same text.
#pragma once

#include <stdexcept>
#include <string_view>

#include "text.h"

namespace mkbook {

struct MarkupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The stream of a marked-up UTF-8 text; throws MarkupError (bad markup) or EncodingError.
TextStream ParseMarkup(std::string_view text);

}  // namespace mkbook
