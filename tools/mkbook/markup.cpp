// markup: turns "{tag}" notation into escape units of a text stream (0x1F nn, with the two
// parameter bytes of the tab 0x1F09 and the key start 0x1F41) and gaiji codes; text between the
// tags becomes JIS characters.
#include "markup.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace mkbook {

namespace {

// A pair of tags around a span and their escape codes.
struct SpanTag {
    const char* name;
    uint8_t open;
    uint8_t close;
};

// A name in this table wins over the single tags that Tag tests after it. One more row is enough
// for a span without arguments, since Open and Close both work from the table.
constexpr SpanTag kSpanTags[] = {
    {"b", kEmphasisStart, kEmphasisEnd},
    {"sub", kSubscriptStart, kSubscriptEnd},
    {"sup", kSuperscriptStart, kSuperscriptEnd},
    {"key", kKeyStart, kKeyEnd},
    {"ref", kReferenceStart, kReferenceEnd},
    {"half", kHalfWidthStart, kHalfWidthEnd},
    {"nobr", kNoBreakStart, kNoBreakEnd},
};

// The result points into the static table, so it stays valid and can be compared by address, as
// Close does; null means that no span has this name.
const SpanTag* FindSpan(std::string_view name) {
    for (const SpanTag& tag : kSpanTags) {
        if (name == tag.name) {
            return &tag;
        }
    }
    return nullptr;
}

// Splits at whitespace, so "tab  2" gives "tab" and "2", and blank text gives no words.
std::vector<std::string> Words(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A hexadecimal number of exactly `digits` digits.
unsigned HexNumber(const std::string& word, size_t digits, const std::string& tag) {
    // Checked before the conversion because std::stoul would also take a sign or "0x" and would
    // stop quietly at a bad character. The exact length also keeps the value within the type the
    // caller casts it to.
    if (word.size() != digits || !std::all_of(word.begin(), word.end(), IsHex)) {
        throw MarkupError("{" + tag + "} wants " + std::to_string(digits) + " hexadecimal digits, not '" + word + "'");
    }
    return static_cast<unsigned>(std::stoul(word, nullptr, 16));
}

// The first word is the tag's name and is skipped. The rest are joined before they are paired, so
// {raw 1 F09} gives the bytes 1F 09.
std::string HexBytes(const std::vector<std::string>& words) {
    std::string digits;
    for (size_t i = 1; i < words.size(); ++i) {
        digits += words[i];
    }
    // The test for emptiness is needed because std::all_of is true of an empty string.
    if (digits.empty() || digits.size() % 2 != 0 || !std::all_of(digits.begin(), digits.end(), IsHex)) {
        throw MarkupError("{raw} wants pairs of hexadecimal digits");
    }
    std::string bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        bytes += static_cast<char>(std::stoul(digits.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

int Indent(const std::vector<std::string>& words) {
    if (words.size() != 2) {
        throw MarkupError("{tab} wants one indent, as in {tab 2}");
    }
    size_t used = 0;
    int indent = 0;
    try {
        indent = std::stoi(words[1], &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // std::stoi stops at the first character it cannot use: "2x" leaves `used` at 1 against a
    // length of 2 and is refused. After an exception `used` is 0, which no word's length equals.
    if (used != words[1].size() || indent < -1 || indent > 9998) {
        throw MarkupError("{tab} wants an indent from -1 to 9998, not '" + words[1] + "'");
    }
    return indent;
}

// Good for one text: nothing resets the output or the open spans after Parse.
class Parser {
public:
    TextStream Parse(std::string_view text) {
        size_t at = 0;
        while (at < text.size()) {
            size_t brace = text.find('{', at);
            if (brace == std::string_view::npos) {
                pending_ += text.substr(at);
                break;
            }
            pending_ += text.substr(at, brace - at);
            // "{{" stands for one brace and must be tested before the search for '}'. "a{{b}"
            // gives the text "a{b}", as a '}' outside a tag is ordinary text.
            if (brace + 1 < text.size() && text[brace + 1] == '{') {
                pending_ += '{';
                at = brace + 2;
                continue;
            }
            size_t close = text.find('}', brace);
            if (close == std::string_view::npos) {
                throw MarkupError("a tag is not closed with '}'");
            }
            // Text gathered so far goes out first, so that it stands ahead of the tag's codes in
            // the stream.
            Flush();
            Tag(text.substr(brace + 1, close - brace - 1));
            at = close + 1;
        }
        Flush();
        if (!open_.empty()) {
            throw MarkupError(std::string("{") + open_.back()->name + "} is not closed");
        }
        return out_;
    }

private:
    void Flush() {
        if (!pending_.empty()) {
            out_.Text(pending_);
            pending_.clear();
        }
    }

    void Tag(std::string_view inside) {
        std::vector<std::string> words = Words(inside);
        if (words.empty()) {
            throw MarkupError("an empty tag {}");
        }
        const std::string& name = words[0];
        if (name[0] == '/') {
            Close(name.substr(1), words);
        } else if (const SpanTag* span = FindSpan(name)) {
            Open(*span, words);
        } else if (name == "tab") {
            out_.Tab(Indent(words));
        } else if (name == "br" && words.size() == 1) {
            // With a wrong number of words, this tag and the esc and gaiji tags fall through to
            // the unknown tag error; tab and raw check their own arguments.
            out_.LineEnd();
        } else if (name == "esc" && words.size() == 2) {
            // A code given by number is not entered in `open_`, so no closing tag is asked for.
            out_.Escape(static_cast<uint8_t>(HexNumber(words[1], 2, name)));
        } else if (name == "gaiji" && words.size() == 2) {
            out_.Gaiji(static_cast<uint16_t>(HexNumber(words[1], 4, name)));
        } else if (name == "raw") {
            out_.Raw(HexBytes(words));
        } else {
            throw MarkupError("unknown tag {" + std::string(inside) + "}");
        }
    }

    void Open(const SpanTag& span, const std::vector<std::string>& words) {
        // The key start carries a parameter, 0 when the tag gives none, so it cannot go through
        // the plain Escape below.
        if (span.open == kKeyStart && words.size() <= 2) {
            out_.KeyStart(static_cast<uint16_t>(words.size() == 2 ? HexNumber(words[1], 4, "key") : 0));
        } else if (words.size() == 1) {
            out_.Escape(span.open);
        } else {
            throw MarkupError("{" + words[0] + "} takes no argument");
        }
        open_.push_back(&span);
    }

    void Close(const std::string& name, const std::vector<std::string>& words) {
        const SpanTag* span = FindSpan(name);
        if (span == nullptr || words.size() != 1) {
            throw MarkupError("unknown tag {/" + name + "}");
        }
        // Spans must nest: in {b}{sub}{/b} the innermost open span is sub, so {/b} is refused.
        if (open_.empty() || open_.back() != span) {
            throw MarkupError("{/" + name + "} closes no {" + name + "}");
        }
        open_.pop_back();
        out_.Escape(span->close);
    }

    TextStream out_;
    // Text read since the last tag, not yet handed to `out_`.
    std::string pending_;
    // Spans still open, innermost last.
    std::vector<const SpanTag*> open_;
};

}  // namespace

TextStream ParseMarkup(std::string_view text) { return Parser().Parse(text); }

}  // namespace mkbook
