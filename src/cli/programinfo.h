// programinfo: what the programs of the project say about themselves: the notice of rights, the
// first line of their usage texts, their --version line, and the message for a console choice
// that QZCONSOLE does not name.
#pragma once

#include <string>
#include <string_view>

inline constexpr char kNotice[] = "Copyright (C) 2026 the qz developers; MIT License";

inline constexpr char kUnknownConsoleChoice[] =
    "環境変数QZCONSOLEの値'%s'は使えません．utf-8かsjisを指定してください．\n";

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
