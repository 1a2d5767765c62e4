// banner: the first line of the usage text of each program: its name and version, padded to 32
// characters, and the notice of rights.
#pragma once

#include <string>
#include <string_view>

inline std::string BannerLine(std::string_view nameAndVersion) {
    constexpr size_t kWidth = 32;
    std::string line(nameAndVersion);
    if (line.size() < kWidth) {
        line.resize(kWidth, ' ');
    }
    return line + "Copyright (C) the qz developers; free to use and share\n";
}
