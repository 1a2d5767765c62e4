// language: the language of the programs' usage texts and messages.
//
// The programs' texts are the Japanese ones of the DOS programs, in Shift-JIS as every text
// inside them. When the locale names another language, each message is looked up by its Japanese
// text in the message catalogs of gettext (the C library's), and its translation is handed back
// in Shift-JIS too, so that the console writes it as it writes everything. Only messages are
// translated: entries, headings, listings, dumps and the trace are the books' and the DOS
// programs' own output and stay as they are.
#pragma once

// Chooses the language from the locale that LC_ALL, LC_MESSAGES or LANG names (the first that is
// set), by its name alone: no name, C, POSIX, C.UTF-8 and the names of Japanese (ja, ja_JP...)
// keep the Japanese texts byte for byte and no catalog is looked at; any other language gets its
// own catalog where there is one, else English. Called once at start.
void LanguageOpen();

// Whether the texts are the Japanese ones, which show a command-line error inside the DOS
// program's usage text: the language is Japanese, or no catalog of the language is there.
bool LanguageIsJapanese();

// The message `japanese` (Shift-JIS) in the chosen language, also in Shift-JIS: `japanese` itself
// when the language is Japanese or no catalog translates it. What it returns lasts as long as
// the process.
const char* Tr(const char* japanese) __attribute__((format_arg(1)));

// Marks a text for the catalogs where it stands as a constant; it is translated (Tr) where it is
// written.
#define N_(japanese) japanese
