// programinfo: what the programs of the project say about themselves: the notice of rights, the
// first line of their usage texts, their --version line, and the messages they share: a console
// choice that QZCONSOLE does not name, where the usage is, output that could not be written.
#pragma once

#include <string>
#include <string_view>

#include "platform/language.h"

inline constexpr char kNotice[] = "Copyright (C) 2026 the qz developers; MIT License";

inline constexpr char kUnknownConsoleChoice[] =
    N_("環境変数QZCONSOLEの値'%s'は使えません．utf-8かsjisを指定してください．\n");

// What a command-line error says after its message in a language other than Japanese, in place
// of the usage text of the DOS programs: where the usage is.
inline constexpr char kHelpPointer[] = N_("詳しくは'%s --help'を見てください．\n");

// Standard output could not be written, with the system's error number.
inline constexpr char kOutputLost[] = N_("標準出力に書き込めません(%d)．\n");

// The banner: the program's name and version as the DOS programs showed them, padded to 32
// characters, then the notice.
inline std::string BannerLine(std::string_view nameAndVersion) {
    constexpr size_t kWidth = 32;
    std::string line(nameAndVersion);
    if (line.size() < kWidth) {
        line.resize(kWidth, ' ');
    }
    return line + kNotice + "\n";
}

// The line of --version: "qz 3.11 (for DOS/V) -- " and the notice.
inline std::string VersionLine(std::string_view name, std::string_view version) {
    return std::string(name) + " " + std::string(version) + " -- " + kNotice + "\n";
}
